/*
 * Turns the downloads that have not ended into a versioned JSON document and back. save() writes
 * each PendingDownload the model reports as an object holding its transfer record, its song and
 * context in the library's JSON form, its file name and its list place, and replaces the file
 * through QSaveFile. resume() reads that document, hands each readable entry back to the model,
 * clears staging files no entry goes on with, then saves what is pending now. watch() ties save()
 * to every pendingChanged; finish() writes once more and cuts that tie.
 */
#include "download_keeper.h"

#include "downloads/downloads.h"
#include "library/library_sql.h"
#include "library/library_store.h"
#include "platform/console.h"
#include "platform/file_saver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace orvel {

namespace {

// The document's "version": a file with any other number is not read, and it is logged only when
// it holds something.
constexpr int kVersion = 1;

// Round-trips the ordered JSON through its text so it can sit inside a QJsonObject; text that is
// not a JSON object gives an empty object.
QJsonObject objectOf(const nlohmann::ordered_json &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).object();
}

QString textOf(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Song and context go in the library's own JSON form so that library_sql::readItem in fromJson can
// read them back.
QJsonObject toJson(const PendingDownload &pending)
{
    const SongDownload &d = pending.download;
    QJsonObject json{{"record", pending.record.toJson()},
                     {"song", objectOf(recordToJson(d.song))},
                     {"context", objectOf(d.context.toJson())},
                     {"fileName", d.fileName}};
    // A missing listIndex is left out rather than written as null; fromJson restores it only when
    // the value is a number.
    if (d.listIndex)
        json.insert("listIndex", *d.listIndex);
    return json;
}

// An entry whose record does not parse, or whose song or context readItem rejects with JsonError,
// gives nullopt and resume() skips it; a missing fileName falls back to the record's name.
std::optional<PendingDownload> fromJson(const QJsonObject &json)
{
    const auto record = TransferRecord::fromJson(json.value("record").toObject());
    if (!record)
        return std::nullopt;
    try {
        ListenedItem item =
            library_sql::readItem(textOf(json.value("song").toObject()), textOf(json.value("context").toObject()));
        SongDownload download{std::move(item.song), json.value("fileName").toString(record->name),
                              std::move(item.context), std::nullopt};
        if (json.value("listIndex").isDouble())
            download.listIndex = json.value("listIndex").toInteger();
        return PendingDownload{std::move(download), *record};
    } catch (const JsonError &e) {
        console(QStringLiteral("kept download not read: ") + record->name + QStringLiteral(": ") +
                QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace

DownloadKeeper::DownloadKeeper(Downloads *downloads, QString filePath, QObject *parent)
    : QObject(parent), m_downloads(downloads), m_path(std::move(filePath))
{
}

QString DownloadKeeper::defaultPath()
{
    return QDir(LibraryStore::defaultFolder()).filePath(kFileName);
}

void DownloadKeeper::watch()
{
    // exchange sets the flag and returns its old value, so a second call connects nothing.
    if (!m_downloads || std::exchange(m_watching, true))
        return;
    connect(m_downloads, &Downloads::pendingChanged, this, &DownloadKeeper::save);
}

void DownloadKeeper::finish()
{
    // Before resume() has run, the file still holds the last run's list.
    if (m_watching)
        save();
    if (m_downloads)
        disconnect(m_downloads, nullptr, this, nullptr);
    m_watching = false;
}

bool DownloadKeeper::save() const
{
    if (!m_downloads)
        return false;
    QJsonArray list;
    for (const PendingDownload &pending : m_downloads->pending())
        list.append(toJson(pending));
    // mkpath lets the first save work before the library folder exists; QSaveFile only replaces
    // the old file on commit(), so a failed write leaves the last list whole.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"version", kVersion}, {"downloads", list}}).toJson()) < 0 ||
        !file.commit()) {
        console(QStringLiteral("downloads in flight not kept: ") + file.errorString());
        return false;
    }
    return true;
}

int DownloadKeeper::resume()
{
    if (!m_downloads)
        return 0;
    QFile file(m_path);
    QJsonArray list;
    if (file.open(QIODevice::ReadOnly)) {
        // A missing file leaves the list empty; unparsable text gives an empty root, which is read
        // as no downloads with no message.
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        if (root.value("version").toInt() == kVersion)
            list = root.value("downloads").toArray();
        else if (!root.isEmpty())
            console(QStringLiteral("downloads in flight: ") + m_path + QStringLiteral(" not read"));
    }
    // Every folder a kept download or a new one uses loses the staging files
    // nobody goes on with (a crash, a record lost).
    QSet<QString> folders{m_downloads->folder().isEmpty() ? FileSaver::downloadFolder() : m_downloads->folder()};
    // The staging paths of the entries that go on; removeStaleStaging gets them so it spares those
    // files.
    QStringList keep;
    int resumed = 0;
    for (const QJsonValue &value : list) {
        const auto pending = fromJson(value.toObject());
        if (!pending)
            continue;
        folders.insert(pending->record.folder);
        if (!pending->record.stagingPath.isEmpty())
            keep << pending->record.stagingPath;
        // Each entry goes through Downloads::resume, into its record's folder, without toasts.
        m_downloads->resume(*pending);
        ++resumed;
    }
    for (const QString &folder : folders)
        FileSaver::removeStaleStaging(folder, keep);
    // The rewrite holds what pending() now reports, so entries fromJson refused are dropped from
    // the file.
    save();
    return resumed;
}

} // namespace orvel
