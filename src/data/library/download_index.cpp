/*
 * Keeps the downloads index as rows of a `download` table in the library store's database, with
 * one row per file path, and decides which rows count only when they are read. add upserts a row
 * after checking that the key names the song, that the texts fit and that the path is absolute.
 * present and localCopy read rows back through entryAt and keep only those whose file isPresent
 * with its stored size. remove deletes the file only while it is still the stored one, then
 * deletes the row. Each method first checks that the store is open.
 */
#include "download_index.h"

#include "library_sql.h"
#include "library_store.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace orvel {

using namespace library_sql;

namespace {

// An entry from the columns key, song, context, path, size, downloaded_ms,
// list_index; nullopt (with a console line) for a row that no longer reads.
std::optional<DownloadEntry> entryAt(const QSqlQuery &query)
{
    // The path is read before parsing so that the console line can name the row even when its key
    // or its JSON fails.
    const QString path = query.value(3).toString();
    try {
        const auto key = ListeningKey::parse(query.value(0).toString());
        // An unparsable key becomes a JsonError so that it takes the same log-and-skip path as an
        // unreadable song or context.
        if (!key)
            throw JsonError("not a listening key");
        DownloadEntry entry{*key, readItem(query.value(1).toString(), query.value(2).toString()), path,
                            query.value(4).toLongLong(), query.value(5).toLongLong(), std::nullopt};
        // A NULL list_index stays nullopt instead of becoming the 0 that toLongLong would give.
        if (!query.value(6).isNull())
            entry.listIndex = query.value(6).toLongLong();
        return entry;
    } catch (const JsonError &e) {
        console(QStringLiteral("downloads index: ") + path.left(200) + QStringLiteral(" not read: ") +
                QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QString fileNameOf(const QString &address)
{
    return QUrl(address).fileName(QUrl::FullyDecoded);
}

// Every key a copy of the song may have been stored under.
nlohmann::json candidateKeys(const Song &song)
{
    // Built as a JSON array so that localCopy can bind it as one parameter and expand it with
    // json_each.
    nlohmann::json keys = nlohmann::json::array();
    if (song.id != 0)
        keys.push_back(ListeningKey::forSongId(song.id).text().toStdString());
    // A chapter adds one key per edition, three in all. localCopy's address and file-name test
    // then narrows the rows these keys select.
    if (song.bookId && song.chapterId) {
        for (BibleEdition edition : {BibleEdition::Delmar, BibleEdition::Esv, BibleEdition::Drama})
            keys.push_back(ListeningKey::forBibleChapter(edition, *song.bookId, *song.chapterId).text().toStdString());
    }
    return keys;
}

} // namespace

DownloadIndex::DownloadIndex(const LibraryStore &store) : m_store(store) {}

bool DownloadIndex::isPresent(const QString &path, qint64 size)
{
    const QFileInfo info(path);
    // A relative path never counts. A size mismatch, such as 1200 bytes on disk against 1000
    // stored, also counts as absent.
    return info.isAbsolute() && info.isFile() && info.size() == size;
}

bool DownloadIndex::add(const DownloadEntry &entry)
{
    if (!m_store.isOpen())
        return false;
    if (!entry.key.names(entry.item.song) || !recordTextsFit(entry.item.song) || !entry.item.context.textsFit() ||
        !QFileInfo(entry.path).isAbsolute()) {
        console(QStringLiteral("downloads index: not kept: ") + entry.path.left(200) +
                QStringLiteral(": the key does not name the song, a text is too long or the path is not absolute"));
        return false;
    }
    // ON CONFLICT(path) makes the path the row's identity, so storing again at the same path
    // replaces every other column, including key and address.
    Statement upsert(m_store.database(),
                     "INSERT INTO download (path, key, address, song, context, size, downloaded_ms, list_index) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(path) DO UPDATE SET key = excluded.key, "
                     "address = excluded.address, song = excluded.song, context = excluded.context, "
                     "size = excluded.size, downloaded_ms = excluded.downloaded_ms, list_index = excluded.list_index");
    // A missing listIndex is bound as a null qint64 variant, which is stored as SQL NULL.
    return upsert.run(entry.path, entry.key.text(), entry.item.song.path, jsonText(recordToJson(entry.item.song)),
                      jsonText(entry.item.context.toJson()), entry.size, entry.downloadedMs,
                      entry.listIndex ? QVariant(*entry.listIndex) : QVariant(QMetaType::fromType<qint64>()));
}

std::vector<DownloadEntry> DownloadIndex::present() const
{
    std::vector<DownloadEntry> out;
    if (!m_store.isOpen())
        return out;
    Statement select(m_store.database(), "SELECT key, song, context, path, size, downloaded_ms, list_index "
                                         "FROM download ORDER BY downloaded_ms DESC, path");
    if (!select.run())
        return out;
    // Rows skipped here, whether unreadable or with a missing file, stay in the table, so a file
    // that returns reappears on the next read.
    while (select.query().next()) {
        auto entry = entryAt(select.query());
        if (entry && isPresent(entry->path, entry->size))
            out.push_back(std::move(*entry));
    }
    return out;
}

QStringList DownloadIndex::remove(const QStringList &paths)
{
    QStringList removed;
    if (!m_store.isOpen() || paths.isEmpty())
        return removed;
    Statement size(m_store.database(), "SELECT size FROM download WHERE path = ?");
    Statement drop(m_store.database(), "DELETE FROM download WHERE path = ?");
    for (const QString &path : paths) {
        // A path with no row is skipped and is left out of the result.
        if (!size.run(path) || !size.query().next())
            continue;
        const qint64 stored = size.query().value(0).toLongLong();
        // Releases the SELECT's result before the DELETE runs on the same connection and before
        // the statement is reused.
        size.query().finish();
        // Only the file that was stored: one of another size put there since is not ours.
        if (isPresent(path, stored) && !QFile::remove(path)) {
            console(QStringLiteral("downloads index: cannot remove ") + path);
            continue;
        }
        // A file that is already gone or has changed size is left alone, but its row is still
        // dropped.
        if (drop.run(path))
            removed << path;
    }
    return removed;
}

std::optional<DownloadEntry> DownloadIndex::localCopy(const Song &song) const
{
    if (!m_store.isOpen() || song.path.isEmpty())
        return std::nullopt;
    Statement select(m_store.database(),
                     "SELECT key, song, context, path, size, downloaded_ms, list_index FROM download "
                     "WHERE address = ? OR key IN (SELECT value FROM json_each(?)) ORDER BY downloaded_ms DESC, path");
    if (!select.run(song.path, QString::fromStdString(candidateKeys(song).dump())))
        return std::nullopt;
    const QString fileName = fileNameOf(song.path);
    while (select.query().next()) {
        auto entry = entryAt(select.query());
        if (!entry)
            continue;
        // Another host's address of the same song keeps its copy; a Bible
        // chapter's song ids differ by edition, so no edition plays another's file.
        const Song &stored = entry->item.song;
        const bool same = stored.path == song.path || (song.id != 0 && stored.id == song.id &&
                                                       !fileName.isEmpty() && fileNameOf(stored.path) == fileName);
        // Rows come newest first, so the first present match is the newest. When a matched row's
        // file is gone, older rows are tried.
        if (same && isPresent(entry->path, entry->size))
            return entry;
    }
    return std::nullopt;
}

} // namespace orvel
