#pragma once

#include "listening_record.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

namespace orvel {

// A file that is not a library export, or not one this version can take. The
// message is for the listener; what() says for the console what was wrong.
class LibraryImportError : public std::runtime_error {
public:
    LibraryImportError(QString message, const std::string &detail)
        : std::runtime_error(detail), m_message(std::move(message))
    {
    }
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// One play of the history, by its item.
struct ArchivedPlay {
    qint64 playedAtMs = 0;
    ListeningKey key;
};

// The listener's library as one JSON file, to take it to another computer:
//
//   {"format": "orvel-library", "version": 1, "exportedAtMs": ...,
//    "items": [{"key": "song:12", "song": {...}, "context": {...},
//               "positionMs": ..., "durationMs": ..., "played": ...,
//               "lastPlayedMs": ... (absent when only marked), "updatedMs": ...,
//               "playCount": ...}, ...],
//    "history": [{"key": "song:12", "playedAtMs": ...}, ...]}
//
// Later sections (follows, reading plans) are further top-level arrays: a
// reader ignores the sections and keys it does not know, and "version" grows
// only when the meaning of an existing one changes.
struct LibraryArchive {
    static constexpr const char *kFormat = "orvel-library";
    static constexpr int kVersion = 1;
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    static constexpr size_t kMaxItems = 200000;
    static constexpr size_t kMaxPlays = 1000000;

    std::vector<LibraryEntry> items;
    std::vector<ArchivedPlay> history;

    [[nodiscard]] QByteArray encode(qint64 exportedAtMs) const;

    // Why decode would refuse this entry (its key does not name its song, its
    // address is not a web address, a value out of range, a time later than
    // `latestMs`), or nullopt when it takes it.
    [[nodiscard]] static std::optional<std::string> fault(const LibraryEntry &entry, qint64 latestMs);
    // The latest time an archive decoded at `nowMs` may hold: other computers'
    // clocks may run a little ahead.
    [[nodiscard]] static qint64 latestTime(qint64 nowMs);

    // Takes a file only when all of it is sound: the format and a version this
    // reader knows, every record as the store could have written it (types,
    // ranges, a key that matches its song, playable addresses, times no later
    // than a day after `nowMs`), no key given twice, every play of a listed
    // item. Throws LibraryImportError otherwise.
    [[nodiscard]] static LibraryArchive decode(const QByteArray &bytes, qint64 nowMs);
};

} // namespace orvel
