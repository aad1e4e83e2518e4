/*
 * Builds the keys that listening records are stored under and reads them back from their text.
 * Each factory writes a prefixed text, and equality, ordering and hashing go by that text alone.
 * forSong picks the kind from a song and its context, parse accepts only texts within the same
 * bounds forSong keeps, and names checks whether a key could belong to a given song.
 */
#include "listening_key.h"

#include "listening_context.h"
#include "models/song.h"

#include <QStringList>

namespace orvel {

namespace {

// Bounds a real key never reaches; a stored or imported key beyond them is not one.
constexpr int64_t kMaxBookId = 1000;
constexpr int64_t kMaxChapterId = 1000;
constexpr qsizetype kMaxAddressLength = 8192;

// Reads a signed decimal with one spelling per number: "07" and "-07" fail the zero check, while
// "0" passes it because it is a single character.
std::optional<int64_t> number(const QString &text)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    const auto digits = Song::parseDecimalId(negative ? text.mid(1) : text);
    if (!digits || (text.size() > 1 && text.at(negative ? 1 : 0) == QLatin1Char('0')))
        return std::nullopt; // one spelling per number: no leading zeros
    return negative ? -*digits : *digits;
}

} // namespace

ListeningKey ListeningKey::forSongId(int64_t id)
{
    return ListeningKey(Kind::Song, QStringLiteral("song:") + QString::number(id));
}

ListeningKey ListeningKey::forAddress(const QString &address)
{
    return ListeningKey(Kind::Address, QStringLiteral("url:") + address);
}

ListeningKey ListeningKey::forBibleChapter(BibleEdition edition, int64_t bookId, int64_t chapterId)
{
    // The edition is written as its enum's integer, so an edition whose value is 2, with book 40
    // and chapter 5, gives "bible:2:40:5".
    ListeningKey key(Kind::BibleChapter, QStringLiteral("bible:%1:%2:%3").arg(int(edition)).arg(bookId).arg(chapterId));
    // This is set only on Bible keys, so names can rebuild the same text from a song. It takes no
    // part in equality or hashing.
    key.m_edition = edition;
    return key;
}

bool ListeningKey::names(const Song &song) const
{
    switch (m_kind) {
    case Kind::Song:
        // Id 0 never counts, so a song without an id is not named by a "song:0" key.
        return song.id != 0 && *this == forSongId(song.id);
    case Kind::Address:
        return *this == forAddress(song.path);
    case Kind::BibleChapter:
        // The comparison uses the key's own edition, so the song matches in any context as long as
        // its book and chapter agree.
        return song.bookId && song.chapterId && *this == forBibleChapter(*m_edition, *song.bookId, *song.chapterId);
    }
    return false;
}

std::optional<ListeningKey> ListeningKey::forSong(const Song &song, const ListeningContext &context)
{
    return forSong(song, context.bibleEdition());
}

std::optional<ListeningKey> ListeningKey::forSong(const Song &song, std::optional<BibleEdition> edition)
{
    // The live channel's items are never keyed, whatever the context.
    if (song.artistId == kLiveStreamArtistId)
        return std::nullopt;
    // The Bible key takes precedence over the id only when the context names an edition and both
    // numbers lie in 1..1000, the same range that parse accepts.
    if (edition && song.bookId && song.chapterId && *song.bookId > 0 && *song.bookId <= kMaxBookId &&
        *song.chapterId > 0 && *song.chapterId <= kMaxChapterId)
        return forBibleChapter(*edition, *song.bookId, *song.chapterId);
    // Next comes the id. After that comes the address, but only while it is non-empty and at most
    // 8192 characters, matching parse.
    if (song.id != 0)
        return forSongId(song.id);
    if (!song.path.isEmpty() && song.path.size() <= kMaxAddressLength)
        return forAddress(song.path);
    return std::nullopt;
}

std::optional<ListeningKey> ListeningKey::parse(const QString &text)
{
    // Each prefix is tried in turn; text with none of them gives nullopt.
    if (text.startsWith(QLatin1String("url:"))) {
        const QString address = text.mid(4);
        if (address.isEmpty() || address.size() > kMaxAddressLength)
            return std::nullopt;
        return forAddress(address);
    }
    if (text.startsWith(QLatin1String("song:"))) {
        // Zero is refused because forSong never keys a song by id 0.
        const auto id = number(text.mid(5));
        if (!id || *id == 0)
            return std::nullopt;
        return forSongId(*id);
    }
    if (text.startsWith(QLatin1String("bible:"))) {
        // Split keeps empty parts, so any extra colon makes a fourth part and the text is refused.
        const QStringList parts = text.mid(6).split(QLatin1Char(':'));
        if (parts.size() != 3)
            return std::nullopt;
        const auto type = number(parts[0]);
        const auto book = number(parts[1]);
        const auto chapter = number(parts[2]);
        // The first part must map through bibleEditionOfBookType to an edition; otherwise the key
        // is refused.
        const auto edition = type ? bibleEditionOfBookType(*type) : std::nullopt;
        if (!edition || !book || !chapter || *book <= 0 || *book > kMaxBookId || *chapter <= 0 ||
            *chapter > kMaxChapterId)
            return std::nullopt;
        return forBibleChapter(*edition, *book, *chapter);
    }
    return std::nullopt;
}

} // namespace orvel
