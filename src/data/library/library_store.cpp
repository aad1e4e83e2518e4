/*
 * Keeps the listener's library in one SQLite file through Qt SQL. The constructor opens the file,
 * moving a damaged one aside and opening again, then brings its schema up to the current version
 * before reading the history setting. Writes such as recordProgress and importArchive each run in
 * one IMMEDIATE write transaction built from bound Statements, so an early return rolls back
 * everything. Reads turn rows back into records through recordAt and entryAt, which skip rows
 * whose key or JSON no longer parses. Export goes through snapshot, which leaves out whatever an
 * import would refuse, and import merges by each record's last change.
 */
#include "library_store.h"

#include "library_schema.h"
#include "library_sql.h"
#include "platform/console.h"
#include "record_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <atomic>
#include <limits>

namespace orvel {

using library_sql::describe;
using library_sql::jsonText;
using library_sql::readItem;
using library_sql::Statement;
using library_sql::WriteTransaction;

namespace {

// SQLite's primary result codes that mean the file itself is bad.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

const QString kHistorySetting = QStringLiteral("history");

// Qt gives SQLite's extended result code, whose low byte is the primary code. For example, 267 &
// 0xff is 11, which counts as corrupt. A code that is not a number is never damage.
bool isDamage(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

// An update, never INSERT OR REPLACE: a replaced row would take its plays
// with it (the history refers to the item).
constexpr const char *kUpsertItem =
    "INSERT INTO item (key, song, context, position_ms, duration_ms, played, last_played_ms, updated_ms, "
    "play_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(key) DO UPDATE SET song = excluded.song, "
    "context = excluded.context, position_ms = excluded.position_ms, duration_ms = excluded.duration_ms, "
    "played = excluded.played, last_played_ms = excluded.last_played_ms, updated_ms = excluded.updated_ms, "
    "play_count = excluded.play_count";

// Binds in the column order of kUpsertItem. A missing last play is bound as a typed null, so the
// column stays NULL rather than 0, and played is stored as 0 or 1.
bool upsertItem(Statement &upsert, const LibraryEntry &entry)
{
    const ListeningRecord &r = entry.record;
    return upsert.run(entry.key.text(), jsonText(recordToJson(entry.item.song)), jsonText(entry.item.context.toJson()),
                      r.state.positionMs, r.state.durationMs, qint64(r.state.played),
                      r.lastPlayedMs ? QVariant(*r.lastPlayedMs) : QVariant(QMetaType::fromType<qint64>()),
                      r.updatedMs, r.playCount);
}

// The record from the six columns that start at `first`.
ListeningRecord recordAt(const QSqlQuery &query, int first)
{
    // Column offsets must match the order in every SELECT that calls this: position, duration,
    // played, last play, last change, play count.
    ListeningRecord r;
    r.state.positionMs = query.value(first).toLongLong();
    r.state.durationMs = query.value(first + 1).toLongLong();
    r.state.played = query.value(first + 2).toLongLong() != 0;
    // A NULL last play leaves lastPlayedMs empty instead of reading it as 0.
    if (!query.value(first + 3).isNull())
        r.lastPlayedMs = query.value(first + 3).toLongLong();
    r.updatedMs = query.value(first + 4).toLongLong();
    r.playCount = query.value(first + 5).toLongLong();
    return r;
}

// An entry from key, song, context and the record's columns; nullopt (with a
// console line) for a row whose stored JSON no longer reads.
std::optional<LibraryEntry> entryAt(const QSqlQuery &query, int first)
{
    const QString keyText = query.value(first).toString();
    try {
        // A key that fails to parse takes the same path as bad JSON, so the row is skipped with
        // one console line instead of ending the whole read.
        const auto key = ListeningKey::parse(keyText);
        if (!key)
            throw JsonError("not a listening key");
        ListenedItem item = readItem(query.value(first + 1).toString(), query.value(first + 2).toString());
        return LibraryEntry{*key, std::move(item), recordAt(query, first + 3)};
    } catch (const JsonError &e) {
        console(QStringLiteral("library: item ") + keyText.left(200) + QStringLiteral(" not read: ") +
                QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QString connectionName()
{
    // Each store needs its own Qt connection name, since a name shared with another live store
    // would make addDatabase replace that connection. The counter is atomic, so stores made on
    // different threads still get distinct names.
    static std::atomic<int> next{0};
    return QStringLiteral("orvel-library-%1").arg(next++);
}

} // namespace

QString LibraryImportResult::message() const
{
    // A refusal wins over any counts, and an import that neither took an item nor added a play
    // says so instead of reporting zeros.
    if (refusal)
        return *refusal;
    if (itemsTaken == 0 && playsAdded == 0)
        return QStringLiteral("没有新的收听记录可导入");
    return QStringLiteral("已导入 %1 条收听进度、%2 条收听历史").arg(itemsTaken).arg(playsAdded);
}

QString LibraryExportResult::message() const
{
    if (failure)
        return *failure;
    return QStringLiteral("已导出 %1 条收听进度、%2 条收听历史").arg(items).arg(plays);
}

QString LibraryStore::defaultFolder()
{
    // The environment variable comes first, then the platform data location, then a folder under
    // home if both are empty.
    QString folder = qEnvironmentVariable("ORVEL_DATA_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/orvel");
    return folder;
}

LibraryStore::LibraryStore(const QString &folder)
    : m_folder(folder), m_path(QDir(folder).filePath(kFileName)), m_connection(connectionName()),
      m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        console(QStringLiteral("library not kept: the SQLite driver of Qt SQL is not installed"));
        return;
    }
    if (!QDir().mkpath(m_folder)) {
        console(QStringLiteral("library not kept: cannot make the folder ") + m_folder);
        return;
    }
    // A Damaged result means the bad file was already moved aside, so the second open makes a
    // fresh file. If that one is damaged too, or a second open fails, the store stays closed.
    OpenResult result = openFile();
    if (result == OpenResult::Damaged)
        result = openFile();
    m_open = result == OpenResult::Ready;
}

LibraryStore::~LibraryStore()
{
    close();
}

void LibraryStore::close()
{
    m_open = false;
    // The handle is dropped before removeDatabase because Qt expects no live QSqlDatabase on a
    // connection it removes. Calling close again does nothing.
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

LibraryStore::OpenResult LibraryStore::openFile()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_path);
    // The busy timeout lets this connection wait for another writer's lock instead of failing at
    // once.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open()) {
        console(QStringLiteral("library not kept: ") + m_path + QStringLiteral(": ") + describe(m_db.lastError()));
        close();
        return OpenResult::Failed;
    }

    // A damaged file shows itself at the first read, or in the quick check.
    // Only damage moves the file aside; a busy or unreadable one is left be.
    {
        QSqlQuery check(m_db);
        QStringList problems;
        const bool ran = check.exec(QStringLiteral("PRAGMA quick_check"));
        // A sound file yields exactly one row, "ok". Any other list of rows is taken as damage.
        while (ran && check.next())
            problems << check.value(0).toString();
        const QSqlError error = check.lastError();
        // The query is released before close or moveAside, so no statement keeps the file open.
        check = QSqlQuery();
        // An error that is not corruption, such as a busy or unreadable file, closes the store and
        // leaves the file where it is.
        if (error.type() != QSqlError::NoError && !isDamage(error)) {
            console(QStringLiteral("library not kept: ") + m_path + QStringLiteral(": ") + describe(error));
            close();
            return OpenResult::Failed;
        }
        if (error.type() != QSqlError::NoError || problems != QStringList{QStringLiteral("ok")}) {
            moveAside(error.type() != QSqlError::NoError ? describe(error)
                                                         : problems.join(QStringLiteral("; ")).left(300));
            return OpenResult::Damaged;
        }
    }

    // Pragmas take no bound values; these are fixed texts.
    QSqlQuery pragma(m_db);
    if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !pragma.next() ||
        pragma.value(0).toString() != QLatin1String("wal"))
        console(QStringLiteral("library: WAL journal not available, writes are slower: ") + m_path);
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Foreign keys are enforced per connection. Without this, deleting an item would leave its
    // history rows behind instead of cascading.
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    pragma = QSqlQuery();

    if (!migrate()) {
        close();
        return OpenResult::Failed;
    }

    Statement setting(m_db, "SELECT value FROM setting WHERE name = ?");
    // A missing row or a failed read keeps the default, recording on. Any stored value other than
    // "off" counts as on.
    if (setting.run(kHistorySetting) && setting.query().next())
        m_historyRecording = setting.query().value(0).toString() != QLatin1String("off");
    return OpenResult::Ready;
}

void LibraryStore::moveAside(const QString &reason)
{
    close();
    // The millisecond timestamp in the name keeps two moves in one run from landing on the same
    // file.
    const QString aside =
        m_path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    bool moved = QFile::rename(m_path, aside);
    // The journal belongs to the damaged file; the shared-memory index is rebuilt.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString from = m_path + QLatin1String(suffix);
        // A journal that cannot follow the damaged file is deleted, so the new file never replays
        // it.
        if (QFile::exists(from) && !QFile::rename(from, aside + QLatin1String(suffix)))
            QFile::remove(from);
    }
    console(QStringLiteral("library ") + m_path + QStringLiteral(" is damaged (") + reason.simplified() +
            (moved ? QStringLiteral("), moved aside to ") + QFileInfo(aside).fileName()
                   : QStringLiteral("), could not be moved aside and was removed")) +
            QStringLiteral("; a new library is started"));
    // If the rename failed, the damaged file is deleted so the next open starts an empty one.
    if (!moved)
        QFile::remove(m_path);
}

bool LibraryStore::migrate()
{
    // The version is read inside the write lock: another process may have
    // migrated the file meanwhile.
    WriteTransaction tx(m_db);
    if (!tx.active())
        return false;
    QSqlQuery query(m_db);
    // Every early return here rolls back through the transaction's destructor, so a failed
    // migration leaves the file as it was.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        console(QStringLiteral("library: version not read: ") + describe(query.lastError()));
        return false;
    }
    const int version = query.value(0).toInt();
    const int current = currentLibraryVersion();
    // A newer file is left untouched rather than migrated down. The store just stays closed for
    // this run.
    if (version > current) {
        console(QStringLiteral("library not kept this run: ") + m_path +
                QStringLiteral(" is of version %1, newer than this Orvel's %2").arg(version).arg(current));
        return false;
    }
    if (version == current)
        return true;
    for (const LibraryMigration &migration : libraryMigrations()) {
        // Only migrations past the file's version run, in table order. For example, a file at
        // version 2 runs 3 and then 4 and is stamped 4.
        if (migration.version <= version)
            continue;
        for (const char *sql : migration.statements) {
            if (!query.exec(QString::fromLatin1(sql))) {
                console(QStringLiteral("library: migration to version %1 failed: ").arg(migration.version) +
                        describe(query.lastError()));
                return false;
            }
        }
    }
    // The new version is stamped inside the same transaction, so the statements and the version
    // commit together or not at all.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(current)))
        return false;
    query = QSqlQuery();
    return tx.commit();
}

void LibraryStore::setClock(std::function<qint64()> nowMs)
{
    m_nowMs = std::move(nowMs);
}

qint64 LibraryStore::nowMs() const
{
    return m_nowMs();
}

bool LibraryStore::recordProgress(const ListeningKey &key, const ListenedItem &item, qint64 positionMs,
                                  qint64 durationMs, ListeningEvent event)
{
    if (!m_open)
        return false;
    // The record is refused before any lock is taken if the key does not name the song or a text
    // is too long.
    if (!key.names(item.song) || !recordTextsFit(item.song) || !item.context.textsFit()) {
        console(QStringLiteral("library: not recorded under ") + key.text().left(200) +
                QStringLiteral(": the key does not name the song, or a text is too long"));
        return false;
    }
    WriteTransaction tx(m_db);
    if (!tx.active())
        return false;

    std::optional<ListeningRecord> before;
    {
        Statement select(m_db, "SELECT position_ms, duration_ms, played, last_played_ms, updated_ms, play_count "
                               "FROM item WHERE key = ?");
        // The read of the earlier record happens under the write lock, so no other writer can
        // change it between this read and the write.
        if (!select.run(key.text()))
            return false;
        if (select.query().next())
            before = recordAt(select.query(), 0);
    }
    const auto state = nextListeningState(before ? before->state : ListeningState{}, event, positionMs, durationMs);
    if (!state)
        return true; // nothing to keep yet: the duration is not known
    const qint64 now = nowMs();
    // A new item starts from a default record, so its first Start gives a play count of 1.
    ListeningRecord after = before.value_or(ListeningRecord{});
    after.state = *state;
    after.updatedMs = now;
    if (isListeningEvent(event))
        after.lastPlayedMs = now;
    if (event == ListeningEvent::Start)
        ++after.playCount;

    // The song and context are rewritten when the item is new, at Start, and at marks. Other
    // listening events only move the progress columns.
    const bool withItem = !before || event == ListeningEvent::Start || !isListeningEvent(event);
    if (withItem) {
        Statement upsert(m_db, kUpsertItem);
        if (!upsertItem(upsert, LibraryEntry{key, item, after}))
            return false;
    } else {
        Statement update(m_db, "UPDATE item SET position_ms = ?, duration_ms = ?, played = ?, last_played_ms = ?, "
                               "updated_ms = ? WHERE key = ?");
        // This branch is only taken for a listening event, which always set lastPlayedMs to now
        // above, so the dereference has a value.
        if (!update.run(after.state.positionMs, after.state.durationMs, qint64(after.state.played),
                        *after.lastPlayedMs, after.updatedMs, key.text()))
            return false;
    }
    if (event == ListeningEvent::Start && m_historyRecording) {
        // The unique index on (played_ms, key) makes a second Start of the same item in the same
        // millisecond a no-op.
        Statement play(m_db, "INSERT OR IGNORE INTO history (played_ms, key) VALUES (?, ?)");
        if (!play.run(now, key.text()))
            return false;
    }
    return tx.commit();
}

bool LibraryStore::setPlayed(const ListeningKey &key, const ListenedItem &item, bool played)
{
    return recordProgress(key, item, 0, 0, played ? ListeningEvent::MarkPlayed : ListeningEvent::MarkUnplayed);
}

bool LibraryStore::setHistoryRecording(bool on)
{
    if (!m_open)
        return false;
    // A single statement needs no explicit transaction. The in-memory flag changes only once the
    // value is stored, so a failure leaves both unchanged.
    Statement set(m_db, "INSERT INTO setting (name, value) VALUES (?, ?) "
                        "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    if (!set.run(kHistorySetting, on ? QStringLiteral("on") : QStringLiteral("off")))
        return false;
    m_historyRecording = on;
    return true;
}

bool LibraryStore::clearHistory()
{
    if (!m_open)
        return false;
    // Only plays are removed. Item records, progress and play counts stay.
    Statement clear(m_db, "DELETE FROM history");
    return clear.run();
}

std::optional<ListeningRecord> LibraryStore::record(const ListeningKey &key) const
{
    // A lookup of one key reuses the batch query.
    const auto found = records({key});
    const auto it = found.find(key);
    if (it == found.end())
        return std::nullopt;
    return *it;
}

QHash<ListeningKey, ListeningRecord> LibraryStore::records(const QList<ListeningKey> &keys) const
{
    QHash<ListeningKey, ListeningRecord> out;
    // An empty list returns at once, with no query run.
    if (!m_open || keys.isEmpty())
        return out;
    // All keys as one bound JSON array, whatever their number.
    nlohmann::json list = nlohmann::json::array();
    for (const ListeningKey &key : keys)
        list.push_back(key.text().toStdString());
    Statement select(m_db, "SELECT key, position_ms, duration_ms, played, last_played_ms, updated_ms, play_count "
                           "FROM item WHERE key IN (SELECT value FROM json_each(?))");
    if (!select.run(QString::fromStdString(list.dump())))
        return out;
    while (select.query().next()) {
        // Rows whose stored key no longer parses are left out of the result.
        if (const auto key = ListeningKey::parse(select.query().value(0).toString()))
            out.insert(*key, recordAt(select.query(), 1));
    }
    return out;
}

std::vector<LibraryEntry> LibraryStore::continueListening(int limit) const
{
    std::vector<LibraryEntry> out;
    if (!m_open)
        return out;
    // The filter matches the partial index item_started. Ties in last play are broken by key, so
    // the order is stable.
    Statement select(m_db, "SELECT key, song, context, position_ms, duration_ms, played, last_played_ms, "
                           "updated_ms, play_count FROM item WHERE played = 0 AND position_ms > 0 "
                           "ORDER BY last_played_ms DESC, key LIMIT ?");
    if (!select.run(qint64(limit)))
        return out;
    while (select.query().next()) {
        if (auto entry = entryAt(select.query(), 0))
            out.push_back(std::move(*entry));
    }
    return out;
}

std::vector<HistoryEntry> LibraryStore::history(int limit, std::optional<qint64> beforeMs) const
{
    std::vector<HistoryEntry> out;
    if (!m_open)
        return out;
    Statement select(m_db, "SELECT h.played_ms, i.key, i.song, i.context, i.position_ms, i.duration_ms, i.played, "
                           "i.last_played_ms, i.updated_ms, i.play_count FROM history h JOIN item i ON i.key = h.key "
                           "WHERE h.played_ms < ? ORDER BY h.played_ms DESC, h.id DESC LIMIT ?");
    // With no beforeMs the bound is the largest qint64, so paging starts from the newest play.
    if (!select.run(beforeMs.value_or(std::numeric_limits<qint64>::max()), qint64(limit)))
        return out;
    while (select.query().next()) {
        // The history columns start at offset 1, because column 0 is the play's own time.
        if (auto entry = entryAt(select.query(), 1))
            out.push_back(HistoryEntry{select.query().value(0).toLongLong(), std::move(*entry)});
    }
    return out;
}

std::optional<LibraryArchive> LibraryStore::snapshot() const
{
    if (!m_open)
        return std::nullopt;
    LibraryArchive archive;
    // One read transaction: the items and plays of one moment.
    QSqlQuery begin(m_db);
    // Without this, items and plays would be read in separate implicit transactions, and a write
    // in between could pair plays with items of another moment.
    if (!begin.exec(QStringLiteral("BEGIN")))
        return std::nullopt;
    bool ok = true;
    {
        Statement items(m_db, "SELECT key, song, context, position_ms, duration_ms, played, last_played_ms, "
                              "updated_ms, play_count FROM item ORDER BY key");
        ok = items.run();
        while (ok && items.query().next()) {
            if (auto entry = entryAt(items.query(), 0))
                archive.items.push_back(std::move(*entry));
        }
        Statement plays(m_db, "SELECT played_ms, key FROM history ORDER BY played_ms, id");
        ok = ok && plays.run();
        while (ok && plays.query().next()) {
            if (const auto key = ListeningKey::parse(plays.query().value(1).toString()))
                archive.history.push_back(ArchivedPlay{plays.query().value(0).toLongLong(), *key});
        }
    }
    // The transaction only read, so ending it here changes nothing in the file.
    begin.exec(QStringLiteral("COMMIT"));
    if (!ok)
        return std::nullopt;
    // Never a file that an import refuses: items it would not take (an
    // address that is no web address, say) stay out, and so do their plays.
    const qint64 latest = LibraryArchive::latestTime(nowMs());
    // The count of removed items goes only into the console line. The export result counts what is
    // left.
    const auto left = std::erase_if(archive.items, [&](const LibraryEntry &entry) {
        return LibraryArchive::fault(entry, latest).has_value();
    });
    if (left > 0)
        console(QStringLiteral("library export leaves out %1 items an import would not take").arg(left));
    QSet<QString> listed;
    for (const LibraryEntry &entry : archive.items)
        listed.insert(entry.key.text());
    // Plays of items that were left out go too, so every exported play refers to an exported item.
    std::erase_if(archive.history, [&](const ArchivedPlay &play) { return !listed.contains(play.key.text()); });
    return archive;
}

LibraryExportResult LibraryStore::exportTo(const QString &filePath) const
{
    LibraryExportResult result;
    const auto archive = snapshot();
    if (!archive) {
        result.failure = QStringLiteral("收听记录不可用，无法导出");
        return result;
    }
    // The encoded size can only be checked after encoding, so every limit is tested before
    // anything is written.
    const QByteArray bytes = archive->encode(nowMs());
    // Never a file that an import would refuse.
    if (bytes.size() > LibraryArchive::kMaxBytes || archive->items.size() > LibraryArchive::kMaxItems ||
        archive->history.size() > LibraryArchive::kMaxPlays) {
        result.failure = QStringLiteral("收听记录太多，无法导出为一个文件");
        return result;
    }
    QSaveFile file(filePath);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        console(QStringLiteral("library export to ") + filePath + QStringLiteral(" failed: ") + file.errorString());
        result.failure = QStringLiteral("无法写入这个文件：") + file.errorString();
        return result;
    }
    result.items = int(archive->items.size());
    result.plays = int(archive->history.size());
    return result;
}

LibraryImportResult LibraryStore::importFrom(const QString &filePath)
{
    LibraryImportResult result;
    if (!m_open) {
        result.refusal = QStringLiteral("收听记录不可用，没有导入任何记录");
        return result;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        console(QStringLiteral("library import from ") + filePath + QStringLiteral(": ") + file.errorString());
        result.refusal = QStringLiteral("无法读取这个文件");
        return result;
    }
    // The size first: a huge file is refused before it is read.
    if (file.size() > LibraryArchive::kMaxBytes) {
        console(QStringLiteral("library import refused: %1 bytes").arg(file.size()));
        result.refusal = QStringLiteral("文件太大，不是 Orvel 的收听记录文件");
        return result;
    }
    // The read is capped just past the limit, so even a file that grew after the size check stays
    // bounded.
    const QByteArray bytes = file.read(LibraryArchive::kMaxBytes + 1);
    try {
        // Decoding errors arrive as LibraryImportError, and its message becomes the listener's
        // refusal.
        return importArchive(LibraryArchive::decode(bytes, nowMs()));
    } catch (const LibraryImportError &e) {
        console(QStringLiteral("library import refused: ") + QString::fromUtf8(e.what()));
        result.refusal = e.message();
        return result;
    }
}

LibraryImportResult LibraryStore::importArchive(const LibraryArchive &archive)
{
    LibraryImportResult result;
    const QString unavailable = QStringLiteral("收听记录不可用，没有导入任何记录");
    if (!m_open) {
        result.refusal = unavailable;
        return result;
    }
    WriteTransaction tx(m_db);
    if (!tx.active()) {
        result.refusal = unavailable;
        return result;
    }
    Statement select(m_db, "SELECT updated_ms FROM item WHERE key = ?");
    Statement upsert(m_db, kUpsertItem);
    Statement play(m_db, "INSERT OR IGNORE INTO history (played_ms, key) VALUES (?, ?)");
    for (const LibraryEntry &entry : archive.items) {
        if (!select.run(entry.key.text())) {
            result.refusal = unavailable;
            // Any failure inside the transaction returns a refusal, and the destructor rolls back
            // whatever was already taken.
            return result;
        }
        // A tie keeps the local record. For example, a local last change of 500 against an
        // archived 500 counts the item as kept.
        if (select.query().next() && select.query().value(0).toLongLong() >= entry.record.updatedMs) {
            // The SELECT is finished before the same prepared statement is run again for the next
            // item.
            select.query().finish();
            ++result.itemsKept;
            continue;
        }
        select.query().finish();
        if (!upsertItem(upsert, entry)) {
            result.refusal = unavailable;
            return result;
        }
        ++result.itemsTaken;
    }
    for (const ArchivedPlay &p : archive.history) {
        if (!play.run(p.playedAtMs, p.key.text())) {
            result.refusal = unavailable;
            return result;
        }
        // A play already here is ignored by the unique index and affects no rows, so it is not
        // counted.
        result.playsAdded += play.query().numRowsAffected() > 0 ? 1 : 0;
    }
    if (!tx.commit()) {
        // When the commit fails, nothing was stored, so the counts are cleared and only the
        // refusal stays.
        result = LibraryImportResult{};
        result.refusal = unavailable;
    }
    return result;
}

} // namespace orvel
