#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>

#include <QCoroTask>

namespace orvel {

// A download that did not end in a stored file; the text says why.
class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DownloadCancelled : public DownloadError {
public:
    DownloadCancelled() : DownloadError("download cancelled") {}
};

// Watches and steers one save: progress and the outcome come out, cancel goes in.
// Shared between the saver and whoever shows the download.
class DownloadHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The save then fails with DownloadCancelled and leaves no file. Does
    // nothing once the save has ended.
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] bool isFinished() const { return m_finished; }

signals:
    // total is -1 while the length is not announced.
    void progress(qint64 received, qint64 total);
    void done(const QString &path);
    void failed(const QString &message);
    void cancelled();
    void cancelRequested();

private:
    friend class FileSaver;
    bool m_cancelled = false;
    bool m_finished = false;
};

// Stores fetched content in the download folder. The content is streamed into
// a temporary file in that folder and renamed to its name only when the whole
// of it has arrived, so no partial file is ever left or shown, and nothing is
// ever written outside the folder.
class FileSaver {
public:
    // A download that receives nothing for this long fails; there is no limit
    // on the whole transfer (an episode may take long on a slow line).
    static constexpr std::chrono::milliseconds kStallTimeout{60000};

    // ORVEL_DOWNLOAD_DIR when set, otherwise the platform's download folder.
    [[nodiscard]] static QString downloadFolder();

    // The name reduced to a plain file name: path separators, ".." and control
    // characters removed, white space trimmed, at most 200 bytes of UTF-8 (the
    // extension kept); an empty result (or ".") becomes "audio.mp3".
    [[nodiscard]] static QString plainFileName(const QString &name);

    // "name (n).ext" for n > 0, the name itself for 0.
    [[nodiscard]] static QString numberedName(const QString &name, int n);

    // Fetches an https address over the shared network access and stores it in
    // folder (downloadFolder() when empty) under plainFileName(fileName), or
    // " (1)", " (2)" … when that name is taken. Returns the stored file's full
    // path. Throws DownloadError (DownloadCancelled after a cancel) and then
    // leaves no file behind. The handle, when given, reports progress and the outcome.
    static QCoro::Task<QString> save(QUrl url, QString fileName, std::shared_ptr<DownloadHandle> handle = {},
                                     QString folder = {}, std::chrono::milliseconds stallTimeout = kStallTimeout);
};

} // namespace orvel
