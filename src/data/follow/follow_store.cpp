/*
 * Keeps follows in two library tables. follow holds each item's record JSON, when it was followed
 * and when its list was last checked. follow_episode holds the episode keys known for each item,
 * with a seen flag. follow and markOpened record a list as already seen, while newEpisodes takes a
 * first list as a seen baseline and later returns only keys never stored before, marking them
 * unseen. follows and followed read rows back with a count of unseen episodes.
 */
#include "follow_store.h"

#include "library/library_sql.h"
#include "library/library_store.h"
#include "library/record_json.h"
#include "platform/console.h"


namespace orvel {

using library_sql::Statement;
using library_sql::WriteTransaction;

namespace {

// The record's JSON as text, the form stored in follow.record and read back by itemAt.
template <typename R>
QString recordText(const R &record)
{
    return QString::fromStdString(recordToJson(record).dump());
}

std::optional<FollowKind> kindFromName(const QString &name)
{
    if (name == FollowStore::kindName(FollowKind::Presenter))
        return FollowKind::Presenter;
    if (name == FollowStore::kindName(FollowKind::Album))
        return FollowKind::Album;
    return std::nullopt;
}

// A row of kind, record, followed_ms and the new count; nullopt (with a
// console line) for one whose stored record no longer reads.
std::optional<FollowedItem> itemAt(const QSqlQuery &query)
{
    const auto kind = kindFromName(query.value(0).toString());
    const QByteArray json = query.value(1).toString().toUtf8();
    try {
        // An unknown kind is thrown as JsonError, so one catch skips both kinds of unreadable row.
        if (!kind)
            throw JsonError("unknown kind");
        const auto doc = JsonDocument::parse(std::string_view(json.constData(), size_t(json.size())));
        FollowedItem item;
        if (*kind == FollowKind::Presenter)
            item.record = recordFromJson<Artist>(doc->object());
        else
            item.record = recordFromJson<Album>(doc->object());
        item.followedMs = query.value(2).toLongLong();
        item.newEpisodes = query.value(3).toInt();
        return item;
    } catch (const JsonError &e) {
        console(QStringLiteral("follows: an item not read: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// The subquery counts each item's unseen episodes; callers append their own WHERE or ORDER BY.
constexpr const char *kSelectFollows =
    "SELECT f.kind, f.record, f.followed_ms, "
    "(SELECT COUNT(*) FROM follow_episode e WHERE e.kind = f.kind AND e.id = f.id AND e.seen = 0) "
    "FROM follow f";

} // namespace

qint64 FollowedItem::id() const
{
    // Artist and Album both have id and name, so one generic lambda serves each alternative.
    return std::visit([](const auto &r) { return qint64(r.id); }, record);
}

QString FollowedItem::name() const
{
    return std::visit([](const auto &r) { return r.name; }, record);
}

FollowStore::FollowStore(LibraryStore &library) : m_library(library) {}

QString FollowStore::kindName(FollowKind kind)
{
    return kind == FollowKind::Presenter ? QStringLiteral("presenter") : QStringLiteral("album");
}

QString FollowStore::episodeKey(const Song &song)
{
    // A song without an id (0) is keyed by its path: id 12 gives "12", and id 0 with path
    // "a/b.mp3" gives "path:a/b.mp3".
    return song.id != 0 ? QString::number(song.id) : QStringLiteral("path:") + song.path;
}

bool FollowStore::follow(const Artist &artist, const std::optional<std::vector<Song>> &listNow)
{
    // A record that does not fit is refused before the database is touched.
    if (!recordTextsFit(artist))
        return false;
    return store(FollowKind::Presenter, artist.id, recordText(artist), listNow);
}

bool FollowStore::follow(const Album &album, const std::optional<std::vector<Song>> &listNow)
{
    if (!recordTextsFit(album))
        return false;
    return store(FollowKind::Album, album.id, recordText(album), listNow);
}

bool FollowStore::store(FollowKind kind, qint64 id, const QString &record,
                        const std::optional<std::vector<Song>> &listNow)
{
    const QSqlDatabase db = m_library.database();
    if (!db.isValid())
        return false;
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    // now becomes followed_ms only on the first insert, since the conflict branch updates the
    // record alone.
    const qint64 now = m_library.nowMs();
    // Following again keeps what is known and when it was first followed.
    Statement upsert(db, "INSERT INTO follow (kind, id, record, followed_ms) VALUES (?, ?, ?, ?) "
                         "ON CONFLICT(kind, id) DO UPDATE SET record = excluded.record");
    if (!upsert.run(kindName(kind), id, record, now))
        return false;
    // With the list at hand, every current episode is marked seen and checked_ms is set if still
    // null, so newEpisodes reports none of them. Without the list, checked_ms stays as it was
    // (null for a new follow), and the first check takes the baseline instead.
    if (listNow) {
        Statement known(db, "INSERT INTO follow_episode (kind, id, episode, seen) VALUES (?, ?, ?, 1) "
                            "ON CONFLICT(kind, id, episode) DO UPDATE SET seen = 1");
        for (const Song &song : *listNow)
            if (!known.run(kindName(kind), id, episodeKey(song)))
                return false;
        Statement checked(db, "UPDATE follow SET checked_ms = COALESCE(checked_ms, ?) WHERE kind = ? AND id = ?");
        if (!checked.run(now, kindName(kind), id))
            return false;
    }
    return tx.commit();
}

bool FollowStore::unfollow(FollowKind kind, qint64 id)
{
    const QSqlDatabase db = m_library.database();
    if (!db.isValid())
        return false;
    // Its episodes go with it (foreign key, on delete cascade).
    Statement remove(db, "DELETE FROM follow WHERE kind = ? AND id = ?");
    return remove.run(kindName(kind), id);
}

bool FollowStore::isFollowing(FollowKind kind, qint64 id) const
{
    const QSqlDatabase db = m_library.database();
    if (!db.isValid())
        return false;
    Statement select(db, "SELECT 1 FROM follow WHERE kind = ? AND id = ?");
    // True only when the statement runs and returns a row.
    return select.run(kindName(kind), id) && select.query().next();
}

std::vector<FollowedItem> FollowStore::follows() const
{
    std::vector<FollowedItem> out;
    const QSqlDatabase db = m_library.database();
    if (!db.isValid())
        return out;
    // Newest follow first; ties are ordered by kind, then id, so the order is stable.
    const QByteArray sql = QByteArray(kSelectFollows) + " ORDER BY f.followed_ms DESC, f.kind, f.id";
    Statement select(db, sql.constData());
    if (!select.run())
        return out;
    while (select.query().next())
        if (auto item = itemAt(select.query()))
            out.push_back(std::move(*item));
    return out;
}

std::optional<FollowedItem> FollowStore::followed(FollowKind kind, qint64 id) const
{
    const QSqlDatabase db = m_library.database();
    if (!db.isValid())
        return std::nullopt;
    const QByteArray sql = QByteArray(kSelectFollows) + " WHERE f.kind = ? AND f.id = ?";
    Statement select(db, sql.constData());
    if (!select.run(kindName(kind), id) || !select.query().next())
        return std::nullopt;
    return itemAt(select.query());
}

bool FollowStore::markOpened(FollowKind kind, qint64 id, const std::vector<Song> &list)
{
    if (!isFollowing(kind, id))
        return false;
    const QSqlDatabase db = m_library.database();
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    // Clears the item's unseen count before the list's keys are added.
    Statement seenAll(db, "UPDATE follow_episode SET seen = 1 WHERE kind = ? AND id = ? AND seen = 0");
    if (!seenAll.run(kindName(kind), id))
        return false;
    // New keys go in already seen; existing keys are left alone, since the step before has marked
    // them seen.
    Statement known(db, "INSERT OR IGNORE INTO follow_episode (kind, id, episode, seen) VALUES (?, ?, ?, 1)");
    for (const Song &song : list)
        if (!known.run(kindName(kind), id, episodeKey(song)))
            return false;
    // COALESCE keeps an earlier check time and sets one only when none exists, so a first opening
    // also sets the baseline.
    Statement checked(db, "UPDATE follow SET checked_ms = COALESCE(checked_ms, ?) WHERE kind = ? AND id = ?");
    if (!checked.run(m_library.nowMs(), kindName(kind), id))
        return false;
    return tx.commit();
}

std::vector<Song> FollowStore::newEpisodes(FollowKind kind, qint64 id, const std::vector<Song> &list)
{
    std::vector<Song> fresh;
    const QSqlDatabase db = m_library.database();
    if (!db.isValid())
        return fresh;
    WriteTransaction tx(db);
    if (!tx.active())
        return fresh;
    Statement select(db, "SELECT checked_ms FROM follow WHERE kind = ? AND id = ?");
    if (!select.run(kindName(kind), id) || !select.query().next())
        return fresh; // not followed (any more)
    // A null checked_ms means no list was ever read, so this list becomes the baseline.
    const bool firstRead = select.query().value(0).isNull();
    // Ends the select's result set before the insert and update run on the same connection.
    select.query().finish();

    Statement insert(db, "INSERT OR IGNORE INTO follow_episode (kind, id, episode, seen) VALUES (?, ?, ?, ?)");
    for (const Song &song : list) {
        // Example: a first read of [A, B] stores both as seen and returns nothing; a later read of
        // [C, A, B] inserts only C, as unseen, and returns it.
        if (!insert.run(kindName(kind), id, episodeKey(song), firstRead ? 1 : 0))
            return {};
        // Only a key never known is inserted (a repeat in the list is not).
        if (!firstRead && insert.query().numRowsAffected() > 0)
            fresh.push_back(song);
    }
    // Unlike follow and markOpened, this overwrites checked_ms with the time of this read.
    Statement checked(db, "UPDATE follow SET checked_ms = ? WHERE kind = ? AND id = ?");
    if (!checked.run(m_library.nowMs(), kindName(kind), id))
        return {};
    // A failed commit returns nothing, so no episode is reported that was not stored.
    if (!tx.commit())
        return {};
    return fresh;
}

} // namespace orvel
