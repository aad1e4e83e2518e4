#include "library_schema.h"

namespace orvel {

namespace {

// 1: one row per item (its song and context as JSON, where the listener got
// to), one row per play, and the library's own settings.
constexpr const char *kVersion1[] = {
    "CREATE TABLE item ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " song TEXT NOT NULL,"
    " context TEXT NOT NULL,"
    " position_ms INTEGER NOT NULL DEFAULT 0,"
    " duration_ms INTEGER NOT NULL DEFAULT 0,"
    " played INTEGER NOT NULL DEFAULT 0,"
    " last_played_ms INTEGER,"
    " play_count INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE history ("
    " id INTEGER PRIMARY KEY,"
    " played_ms INTEGER NOT NULL,"
    " key TEXT NOT NULL REFERENCES item(key) ON DELETE CASCADE)",
    "CREATE UNIQUE INDEX history_by_time ON history(played_ms, key)",
    "CREATE TABLE setting (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
};

// 2: the time of a record's last change, so a merge can tell the newer of two
// records also when one was only marked (filled from the last play for the
// records already there); an index for the started items.
constexpr const char *kVersion2[] = {
    "ALTER TABLE item ADD COLUMN updated_ms INTEGER NOT NULL DEFAULT 0",
    "UPDATE item SET updated_ms = COALESCE(last_played_ms, 0)",
    "CREATE INDEX item_started ON item(last_played_ms) WHERE played = 0 AND position_ms > 0",
};

// 3: followed presenters and albums (the record as JSON, to list and open
// it; when its list was last read, NULL until the first read, which only takes
// note of what is there), and the episodes known of each: `seen` when they
// were in the list the listener last opened, so the rest count as new.
constexpr const char *kVersion3[] = {
    "CREATE TABLE follow ("
    " kind TEXT NOT NULL,"
    " id INTEGER NOT NULL,"
    " record TEXT NOT NULL,"
    " followed_ms INTEGER NOT NULL,"
    " checked_ms INTEGER,"
    " PRIMARY KEY (kind, id))",
    "CREATE TABLE follow_episode ("
    " kind TEXT NOT NULL,"
    " id INTEGER NOT NULL,"
    " episode TEXT NOT NULL,"
    " seen INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (kind, id, episode),"
    " FOREIGN KEY (kind, id) REFERENCES follow(kind, id) ON DELETE CASCADE)",
};

// 4: the downloads index: one row per stored file, with the item it holds
// (its key and its song and context, as the listening records have them), its
// size and when it arrived. list_index is the song's place in the list it was
// downloaded from (its album's order), when known.
constexpr const char *kVersion4[] = {
    "CREATE TABLE download ("
    " path TEXT PRIMARY KEY NOT NULL,"
    " key TEXT NOT NULL,"
    " address TEXT NOT NULL,"
    " song TEXT NOT NULL,"
    " context TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " downloaded_ms INTEGER NOT NULL,"
    " list_index INTEGER)",
    "CREATE INDEX download_by_key ON download(key)",
    "CREATE INDEX download_by_address ON download(address)",
};

constexpr LibraryMigration kMigrations[] = {
    {1, kVersion1},
    {2, kVersion2},
    {3, kVersion3},
    {4, kVersion4},
};

} // namespace

std::span<const LibraryMigration> libraryMigrations()
{
    return kMigrations;
}

int currentLibraryVersion()
{
    return kMigrations[std::size(kMigrations) - 1].version;
}

} // namespace orvel
