#pragma once

#include "models/album.h"
#include "models/artist.h"
#include "models/song.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace orvel {

class LibraryStore;

enum class FollowKind { Presenter, Album };

// A followed presenter or album: its record as it was when followed (to list
// it and open its page), and how many episodes came since the listener last
// opened it.
struct FollowedItem {
    std::variant<Artist, Album> record;
    qint64 followedMs = 0;
    int newEpisodes = 0;

    [[nodiscard]] FollowKind kind() const
    {
        return std::holds_alternative<Artist>(record) ? FollowKind::Presenter : FollowKind::Album;
    }
    [[nodiscard]] qint64 id() const;
    [[nodiscard]] QString name() const;
};

// "关注": the presenters and albums the listener follows and the episodes known
// of each, in the library file (tables `follow` and `follow_episode`).
//
// An episode is known by its id (its address when it has none). The first
// list read for an item (when followed from its page, or the first check)
// only takes note of what is there: those episodes are neither new nor
// announced. Later lists add what they hold that was never known; each such
// episode is handed out once, by newEpisodes(), and counts as new until the
// listener opens the item again. Episodes that leave the list stay known, so
// one that comes back is not new a second time.
//
// Used on the thread of the library store; while the store is closed every
// write does nothing and returns false, every read returns nothing.
class FollowStore {
public:
    explicit FollowStore(LibraryStore &library);

    // Follows (or updates the record of) a presenter or album. `listNow`, the
    // list its page shows, when there is one, is what is known of it from now.
    bool follow(const Artist &artist, const std::optional<std::vector<Song>> &listNow = std::nullopt);
    bool follow(const Album &album, const std::optional<std::vector<Song>> &listNow = std::nullopt);
    bool unfollow(FollowKind kind, qint64 id);
    [[nodiscard]] bool isFollowing(FollowKind kind, qint64 id) const;

    // Every followed item, the most recently followed first.
    [[nodiscard]] std::vector<FollowedItem> follows() const;
    [[nodiscard]] std::optional<FollowedItem> followed(FollowKind kind, qint64 id) const;

    // The listener opened the item and saw `list`: nothing of it is new any more.
    bool markOpened(FollowKind kind, qint64 id, const std::vector<Song> &list);

    // A newly read list of a followed item: the episodes in it never known
    // before, in list order (none for the first list read, or when the item
    // is not followed). Each is handed out once.
    [[nodiscard]] std::vector<Song> newEpisodes(FollowKind kind, qint64 id, const std::vector<Song> &list);

    // How an episode is known: its id, or its address when it has none.
    [[nodiscard]] static QString episodeKey(const Song &song);
    [[nodiscard]] static QString kindName(FollowKind kind);

private:
    bool store(FollowKind kind, qint64 id, const QString &record, const std::optional<std::vector<Song>> &listNow);

    LibraryStore &m_library;
};

} // namespace orvel
