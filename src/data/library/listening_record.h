#pragma once

#include "listening_context.h"
#include "listening_key.h"
#include "listening_rules.h"
#include "models/song.h"

#include <optional>

namespace orvel {

// What was played: the song as the queue held it and where it came from.
struct ListenedItem {
    Song song;
    ListeningContext context;

    bool operator==(const ListenedItem &) const = default;
};

// The stored record of one item. Times are milliseconds since the epoch (UTC).
struct ListeningRecord {
    ListeningState state;
    std::optional<qint64> lastPlayedMs; // absent: never heard, only marked
    qint64 updatedMs = 0;               // last change of any kind; the newer record wins a merge
    qint64 playCount = 0;               // plays started

    bool operator==(const ListeningRecord &) const = default;
};

// One row of a shelf.
struct LibraryEntry {
    ListeningKey key;
    ListenedItem item;
    ListeningRecord record;
};

// One play in the history, with the item's record as it stands now.
struct HistoryEntry {
    qint64 playedAtMs = 0;
    LibraryEntry entry;
};

} // namespace orvel
