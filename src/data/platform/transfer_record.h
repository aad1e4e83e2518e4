#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace orvel {

// What a download in flight needs to go on at the next start: where from,
// under which name into which folder, the hidden staging file holding the
// bytes so far, and what the server's first answer said about the file.
struct TransferRecord {
    QUrl url;
    QString name;         // the plain file name it gets when complete
    QString folder;       // the download folder (canonical once started)
    QString stagingPath;  // empty until the transfer has made its staging file
    qint64 held = 0;      // bytes in the staging file when the record was taken
    qint64 total = -1;    // the announced whole length, -1 while unknown
    QByteArray etag;         // strong validator of the first answer, sent as If-Range
    QByteArray lastModified; // its Last-Modified, sent as If-Range without an ETag

    [[nodiscard]] QJsonObject toJson() const;
    // nullopt unless it names an https address and a name.
    [[nodiscard]] static std::optional<TransferRecord> fromJson(const QJsonObject &json);

    bool operator==(const TransferRecord &) const = default;
};

} // namespace orvel
