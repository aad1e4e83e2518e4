/*
 * Describes each record type's fields once, as a constexpr tuple of Field and Derived entries, and
 * builds from that table both the list-model roles and the QVariantMap that QML reads. Field reads
 * a member through a member pointer, while Derived computes a value from the whole record.
 * fieldValue turns a runtime index into a call on the matching tuple entry, so role
 * kFirstRecordRole + i, map key i and value i all come from entry i. toVariant stores 64-bit
 * integers as qint64 and an empty optional as an invalid QVariant, which toVariantMap then drops.
 */
#pragma once

#include "album.h"
#include "album_category.h"
#include "artist.h"
#include "artist_category.h"
#include "artist_past.h"
#include "bible_book.h"
#include "bible_chapter.h"
#include "bible_verse.h"
#include "song.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>


namespace orvel {

// One field of a record: its JSON key and how to read it. The same table gives
// the list roles and the map form, so a field is named once. (The page links'
// JSON forms list their own keys, nulls included, as the web pages read them.)
template <typename R, typename T>
struct Field {
    // The member's JSON key, also used unchanged as the role name and the map key.
    const char *name;
    T R::*member;
    [[nodiscard]] const T &get(const R &record) const { return record.*member; }
};

// Spelled out for compilers without deduction for aggregates (clang 14, the
// sanitizer build's).
template <typename R, typename T>
Field(const char *, T R::*) -> Field<R, T>;

// A value derived from the record (not a JSON key of its own).
template <typename R, typename F>
struct Derived {
    const char *name;
    // In both tables here F is given explicitly as a function pointer type, and a captureless
    // lambda converts to it.
    F fn;
    [[nodiscard]] auto get(const R &record) const { return fn(record); }
};

template <typename R>
struct RecordFields; // specialised below: static constexpr auto all = std::tuple{...}

template <>
struct RecordFields<Song> {
    // Entry order is role order: entry i gets role kFirstRecordRole + i, so inserting or
    // reordering an entry renumbers every later role.
    static constexpr auto all = std::tuple{
        Field{"time", &Song::time},
        Field{"title", &Song::title},
        Field{"artistId", &Song::artistId},
        Field{"artistName", &Song::artistName},
        Field{"albumId", &Song::albumId},
        Field{"albumName", &Song::albumName},
        Field{"albumtitle", &Song::albumtitle},
        Field{"path", &Song::path},
        Field{"textContent", &Song::textContent},
        Field{"id", &Song::id},
        Field{"chapterId", &Song::chapterId},
        Field{"bookId", &Song::bookId},
        Field{"wx", &Song::wx},
        Field{"html", &Song::html},
        Field{"avatar_sq", &Song::avatar_sq},
        Field{"hasArtistHtml", &Song::hasArtistHtml},
        Field{"hasAlbumHtml", &Song::hasAlbumHtml},
    };
};

template <>
struct RecordFields<Album> {
    static constexpr auto all = std::tuple{
        Field{"id", &Album::id},
        Field{"name", &Album::name},
        Field{"hidden", &Album::hidden},
        Field{"albumCategoryId", &Album::albumCategoryId},
        Field{"artistId", &Album::artistId},
        Field{"artistName", &Album::artistName},
        Field{"shortName", &Album::shortName},
        Field{"sort", &Album::sort},
        Field{"songCount", &Album::songCount},
    };
};

template <>
struct RecordFields<AlbumCategory> {
    static constexpr auto all = std::tuple{
        Field{"id", &AlbumCategory::id},
        Field{"name", &AlbumCategory::name},
        Field{"image", &AlbumCategory::image},
        Derived<AlbumCategory, QString (*)(const AlbumCategory &)>{
            "imageUrl", [](const AlbumCategory &c) { return c.imageUrl(); }},
    };
};

template <>
struct RecordFields<Artist> {
    static constexpr auto all = std::tuple{
        Field{"id", &Artist::id},
        Field{"sort", &Artist::sort},
        Field{"artistCategoryId", &Artist::artistCategoryId},
        Field{"name", &Artist::name},
        Field{"oneword", &Artist::oneword},
        Field{"shortName", &Artist::shortName},
        Field{"artMedium", &Artist::artMedium},
        Field{"hidden", &Artist::hidden},
        Field{"past", &Artist::past},
        Field{"cbox", &Artist::cbox},
    };
};

template <>
struct RecordFields<ArtistCategory> {
    static constexpr auto all = std::tuple{
        Field{"id", &ArtistCategory::id},
        Field{"sort", &ArtistCategory::sort},
        Field{"hidden", &ArtistCategory::hidden},
        Field{"name", &ArtistCategory::name},
    };
};

template <>
struct RecordFields<ArtistPast> {
    static constexpr auto all = std::tuple{
        Field{"title", &ArtistPast::title},
        Derived<ArtistPast, qint64 (*)(const ArtistPast &)>{
            "albumCount", [](const ArtistPast &p) { return qint64(p.albums.size()); }},
    };
};

template <>
struct RecordFields<BibleBook> {
    static constexpr auto all = std::tuple{
        Field{"_id", &BibleBook::_id},
        Field{"name", &BibleBook::name},
        Field{"abbr", &BibleBook::abbr},
    };
};

template <>
struct RecordFields<BibleChapter> {
    static constexpr auto all = std::tuple{
        Field{"ZBOOKID", &BibleChapter::ZBOOKID},
        Field{"ZCHAPTERID", &BibleChapter::ZCHAPTERID},
    };
};

template <>
struct RecordFields<BibleVerse> {
    static constexpr auto all = std::tuple{
        Field{"book", &BibleVerse::book},
        Field{"chapter", &BibleVerse::chapter},
        Field{"verse", &BibleVerse::verse},
        Field{"con", &BibleVerse::con},
        Field{"conEsv", &BibleVerse::conEsv},
    };
};

namespace fields_detail {

// int64_t and qint64 may be distinct types (long versus long long), so both are stored as qint64
// and QML sees one integer type.
template <typename T>
QVariant toVariant(const T &value)
{
    if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, qint64>)
        return QVariant::fromValue(qint64(value));
    else
        return QVariant::fromValue(value);
}

// Preferred over the plain template for optional members: a present value is unwrapped and
// converted as above, and an empty one becomes the invalid QVariant that marks it absent.
template <typename T>
QVariant toVariant(const std::optional<T> &value)
{
    return value ? toVariant(*value) : QVariant();
}

} // namespace fields_detail

inline constexpr int kFirstRecordRole = Qt::UserRole + 1;

template <typename R>
constexpr size_t fieldCount()
{
    // Number of table entries, e.g. 17 for Song and 2 for BibleChapter.
    return std::tuple_size_v<std::decay_t<decltype(RecordFields<R>::all)>>;
}

// Field `index` of the table as a QVariant (invalid when absent).
template <typename R>
QVariant fieldValue(const R &record, size_t index)
{
    using Getter = QVariant (*)(const R &);
    // Built once per record type, with one getter per entry, each bound to its compile-time index
    // I, so a runtime index can pick a tuple element.
    static constexpr auto getters = []<size_t... I>(std::index_sequence<I...>) {
        // The unary + turns each captureless lambda into a plain function pointer, so all getters
        // share one array element type.
        return std::array<Getter, sizeof...(I)>{+[](const R &r) {
            return fields_detail::toVariant(std::get<I>(RecordFields<R>::all).get(r));
        }...};
    }(std::make_index_sequence<fieldCount<R>()>{});
    // An index past the table gives an invalid QVariant instead of reading past the array.
    return index < getters.size() ? getters[index](record) : QVariant();
}

// Roles for a list of R: kFirstRecordRole + field index → field name.
template <typename R>
QHash<int, QByteArray> recordRoleNames()
{
    QHash<int, QByteArray> names;
    int role = kFirstRecordRole;
    // The comma fold runs left to right, so role++ follows table order: Song's "time" gets
    // kFirstRecordRole and "title" gets kFirstRecordRole + 1.
    std::apply([&](const auto &...field) { ((names.insert(role++, QByteArray(field.name))), ...); },
               RecordFields<R>::all);
    return names;
}

// The map form QML reads: absent optional fields are left out.
template <typename R>
QVariantMap toVariantMap(const R &record)
{
    QVariantMap map;
    size_t i = 0;
    // i++ in the fold also follows table order, so each key is paired with the value at its own
    // index.
    std::apply(
        [&](const auto &...field) {
            ((map.insert(QString::fromLatin1(field.name), fieldValue(record, i++))), ...);
        },
        RecordFields<R>::all);
    // This second pass drops invalid values; erase returns the following iterator, so the loop
    // advances on its own only past kept entries.
    for (auto it = map.begin(); it != map.end();)
        it = it->isValid() ? std::next(it) : map.erase(it);
    return map;
}

} // namespace orvel

// Records travel through QML as opaque values and come back to C++ whole.
Q_DECLARE_METATYPE(orvel::Song)
Q_DECLARE_METATYPE(orvel::Album)
Q_DECLARE_METATYPE(orvel::AlbumCategory)
Q_DECLARE_METATYPE(orvel::Artist)
Q_DECLARE_METATYPE(orvel::ArtistCategory)
Q_DECLARE_METATYPE(orvel::ArtistPast)
Q_DECLARE_METATYPE(orvel::BibleBook)
Q_DECLARE_METATYPE(orvel::BibleChapter)
Q_DECLARE_METATYPE(orvel::BibleVerse)
