/*
 * Converts the model records into QVariantMaps for QML, and converts one such map back into an
 * Artist. Writing goes through two put overloads. The std::optional overload is the more
 * specialized one, so it is picked for optional fields and leaves their keys out when they are
 * empty. The plain overload always inserts its value. Reading goes through optionalInt,
 * optionalText and optionalFlag, which turn a missing or null entry into nullopt. ArtistPast nests
 * other records: its albums go through the header's toVariantList, and its category becomes a
 * nested map.
 */
#include "record_maps.h"

namespace orvel {

namespace {

// Picked over the plain overload whenever the argument is a std::optional, so an empty optional
// adds no key at all rather than a null entry.
template <typename T>
void put(QVariantMap &map, const char *key, const std::optional<T> &value)
{
    if (value)
        map.insert(QString::fromLatin1(key), QVariant::fromValue(*value));
}

// Always inserts, even an empty QString, so the key is present for every non-optional field.
template <typename T>
void put(QVariantMap &map, const char *key, const T &value)
{
    map.insert(QString::fromLatin1(key), QVariant::fromValue(value));
}

// Returns nullopt when the key is missing (map.value gives an invalid QVariant), when the value is
// null, or when it does not convert. A QString "12" converts to 12, while "abc" sets ok to false
// and gives nullopt.
std::optional<int64_t> optionalInt(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!value.isValid() || value.isNull() || !ok)
        return std::nullopt;
    return n;
}

// Any present, non-null value is converted with toString, so a number stored under the key comes
// back as its text rather than as nullopt.
std::optional<QString> optionalText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Like optionalText, any present, non-null value is coerced with toBool. A mistyped entry
// therefore yields a flag, not nullopt.
std::optional<bool> optionalFlag(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toBool();
}

} // namespace

QVariantMap toVariantMap(const Song &song)
{
    QVariantMap map;
    put(map, "time", song.time);
    put(map, "title", song.title);
    put(map, "artistId", song.artistId);
    put(map, "artistName", song.artistName);
    put(map, "albumId", song.albumId);
    put(map, "albumName", song.albumName);
    put(map, "albumtitle", song.albumtitle);
    put(map, "path", song.path);
    put(map, "textContent", song.textContent);
    put(map, "id", song.id);
    put(map, "chapterId", song.chapterId);
    put(map, "bookId", song.bookId);
    put(map, "wx", song.wx);
    put(map, "html", song.html);
    put(map, "avatar_sq", song.avatar_sq);
    put(map, "hasArtistHtml", song.hasArtistHtml);
    put(map, "hasAlbumHtml", song.hasAlbumHtml);
    return map;
}

QVariantMap toVariantMap(const Album &album)
{
    QVariantMap map;
    // The id is stored as qint64, as are the other ids and counts cast below, so QML receives a
    // 64-bit integer.
    put(map, "id", qint64(album.id));
    put(map, "name", album.name);
    put(map, "hidden", album.hidden);
    put(map, "albumCategoryId", album.albumCategoryId);
    put(map, "artistId", album.artistId);
    put(map, "artistName", album.artistName);
    put(map, "shortName", album.shortName);
    put(map, "sort", album.sort);
    put(map, "songCount", qint64(album.songCount));
    return map;
}

QVariantMap toVariantMap(const AlbumCategory &category)
{
    QVariantMap map;
    put(map, "id", qint64(category.id));
    put(map, "name", category.name);
    put(map, "image", category.image);
    // Besides the raw image field, the map also carries the URL that the record's own imageUrl()
    // method derives from it.
    put(map, "imageUrl", category.imageUrl());
    return map;
}

QVariantMap toVariantMap(const Artist &artist)
{
    QVariantMap map;
    put(map, "id", qint64(artist.id));
    put(map, "sort", qint64(artist.sort));
    put(map, "artistCategoryId", artist.artistCategoryId);
    put(map, "name", artist.name);
    put(map, "oneword", artist.oneword);
    put(map, "shortName", artist.shortName);
    put(map, "artMedium", artist.artMedium);
    put(map, "hidden", artist.hidden);
    put(map, "past", artist.past);
    put(map, "cbox", artist.cbox);
    return map;
}

QVariantMap toVariantMap(const ArtistCategory &category)
{
    QVariantMap map;
    put(map, "id", qint64(category.id));
    put(map, "sort", category.sort);
    put(map, "hidden", category.hidden);
    put(map, "name", category.name);
    return map;
}

QVariantMap toVariantMap(const ArtistPast &past)
{
    QVariantMap map;
    put(map, "title", past.title);
    // "albums" is always present, as an empty list when there are no albums. "albumCategory" is
    // added only when the category is set.
    map.insert(QStringLiteral("albums"), toVariantList(past.albums));
    if (past.albumCategory)
        map.insert(QStringLiteral("albumCategory"), toVariantMap(*past.albumCategory));
    return map;
}

QVariantMap toVariantMap(const BibleBook &book)
{
    QVariantMap map;
    put(map, "_id", qint64(book._id));
    put(map, "name", book.name);
    put(map, "abbr", book.abbr);
    return map;
}

QVariantMap toVariantMap(const BibleChapter &chapter)
{
    QVariantMap map;
    // The capitalised keys are kept exactly as the record names them.
    put(map, "ZBOOKID", qint64(chapter.ZBOOKID));
    put(map, "ZCHAPTERID", qint64(chapter.ZCHAPTERID));
    return map;
}

QVariantMap toVariantMap(const BibleVerse &verse)
{
    QVariantMap map;
    put(map, "book", verse.book);
    put(map, "chapter", verse.chapter);
    put(map, "verse", verse.verse);
    put(map, "con", verse.con);
    put(map, "conEsv", verse.conEsv);
    return map;
}

// Missing or non-numeric "id" and "sort" become 0, and missing texts become empty strings. The
// optional fields keep nullopt, so keys that toVariantMap left out stay absent.
Artist artistFromVariantMap(const QVariantMap &map)
{
    Artist artist;
    artist.id = optionalInt(map, "id").value_or(0);
    artist.sort = optionalInt(map, "sort").value_or(0);
    artist.artistCategoryId = optionalInt(map, "artistCategoryId");
    artist.name = optionalText(map, "name").value_or(QString());
    artist.oneword = optionalText(map, "oneword").value_or(QString());
    artist.shortName = optionalText(map, "shortName").value_or(QString());
    artist.artMedium = optionalText(map, "artMedium");
    artist.hidden = optionalFlag(map, "hidden");
    artist.past = optionalFlag(map, "past");
    artist.cbox = optionalText(map, "cbox");
    return artist;
}

} // namespace orvel
