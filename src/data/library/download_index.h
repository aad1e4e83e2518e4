#pragma once

#include "listening_record.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvel {

class LibraryStore;

// One stored download: the file and the item it holds.
struct DownloadEntry {
    ListeningKey key;    // as the item's listening record has it
    ListenedItem item;   // the song (with its network address) and where it was listed
    QString path;        // the stored file, absolute
    qint64 size = 0;     // its length when it was stored
    qint64 downloadedMs = 0;
    // The song's place in the list it was downloaded from (its album's or
    // presenter's order), when known.
    std::optional<qint64> listIndex;

    bool operator==(const DownloadEntry &) const = default;
};

// The downloads index, a table of the listener's library file: every
// completed download, kept while its file may come back. Whether a row counts
// is decided when it is read: its file must be a file at its path with the
// size it was stored with. So a file removed outside the application drops
// out of the list the next time it is read, and the same file moved back to
// the same path reappears.
//
// Works over the store's one connection, on its thread; while the store is
// closed every write does nothing and returns false, every read returns nothing.
class DownloadIndex {
public:
    explicit DownloadIndex(const LibraryStore &store);

    // Keeps a stored download; a file stored again under the same path
    // replaces its row. Refused (false) when the key does not name the song
    // or a text is too long to read back.
    bool add(const DownloadEntry &entry);

    // The rows whose file is there, newest first.
    [[nodiscard]] std::vector<DownloadEntry> present() const;

    // The rows of these paths go, and with each its file when it is still the
    // one stored (there, with its size). Returns the paths whose rows went; a
    // file that cannot be removed keeps its row.
    QStringList remove(const QStringList &paths);

    // The newest complete local copy of a song: a row stored from the same
    // address, or one of the same song id whose address has the same file
    // name (the catalogue moved to another host), so no other song's file is
    // ever taken for it.
    [[nodiscard]] std::optional<DownloadEntry> localCopy(const Song &song) const;

    // Whether `path` is a file of `size` bytes.
    [[nodiscard]] static bool isPresent(const QString &path, qint64 size);

private:
    const LibraryStore &m_store;
};

} // namespace orvel
