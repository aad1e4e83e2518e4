#pragma once

#include "bible_edition.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace orvel {

struct Song;
struct ListeningContext;

// What a listening record belongs to: a song by its id, a song without an id
// by its resolved address, or a Bible chapter in one edition (the same chapter
// in two editions is two items; the chapter's song ids do not matter).
// Written as text: "song:<id>", "url:<address>", "bible:<edition>:<book>:<chapter>".
class ListeningKey {
public:
    enum class Kind { Song, Address, BibleChapter };

    [[nodiscard]] static ListeningKey forSongId(int64_t id);
    [[nodiscard]] static ListeningKey forAddress(const QString &address);
    [[nodiscard]] static ListeningKey forBibleChapter(BibleEdition edition, int64_t bookId, int64_t chapterId);

    // The key of a song played in a context: a Bible chapter when the context
    // is an edition's book and the song names its book and chapter, otherwise
    // its id, otherwise its address. None for the live channel (a stream has
    // no progress) or a song with neither id nor address.
    [[nodiscard]] static std::optional<ListeningKey> forSong(const Song &song, const ListeningContext &context);
    [[nodiscard]] static std::optional<ListeningKey> forSong(const Song &song, std::optional<BibleEdition> edition);

    // The text form back; nullopt for anything forSong could not have made.
    [[nodiscard]] static std::optional<ListeningKey> parse(const QString &text);

    // Whether the key can be this song's: its id, its address, or its book and
    // chapter (in any context). An item is only ever stored under a key that
    // names its song, so no record can show one song and play another.
    [[nodiscard]] bool names(const Song &song) const;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &text() const { return m_text; }

    bool operator==(const ListeningKey &other) const { return m_text == other.m_text; }
    bool operator<(const ListeningKey &other) const { return m_text < other.m_text; }

private:
    ListeningKey(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
    std::optional<BibleEdition> m_edition;
};

inline size_t qHash(const ListeningKey &key, size_t seed = 0)
{
    return qHash(key.text(), seed);
}

} // namespace orvel
