#pragma once

#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"
#include "models/artist_category.h"
#include "models/artist_past.h"
#include "models/bible_book.h"
#include "models/bible_chapter.h"
#include "models/bible_verse.h"
#include "models/song.h"

#include <QVariantList>
#include <QVariantMap>
#include <vector>

namespace orvel {

// Records as QML reads them: keys are the record's field names, absent
// optional fields are left out of the map.
[[nodiscard]] QVariantMap toVariantMap(const Song &song);
[[nodiscard]] QVariantMap toVariantMap(const Album &album);
[[nodiscard]] QVariantMap toVariantMap(const AlbumCategory &category); // plus "imageUrl"
[[nodiscard]] QVariantMap toVariantMap(const Artist &artist);
[[nodiscard]] QVariantMap toVariantMap(const ArtistCategory &category);
[[nodiscard]] QVariantMap toVariantMap(const ArtistPast &past);
[[nodiscard]] QVariantMap toVariantMap(const BibleBook &book);
[[nodiscard]] QVariantMap toVariantMap(const BibleChapter &chapter);
[[nodiscard]] QVariantMap toVariantMap(const BibleVerse &verse);

template <typename T>
[[nodiscard]] QVariantList toVariantList(const std::vector<T> &records)
{
    QVariantList list;
    list.reserve(qsizetype(records.size()));
    for (const auto &record : records)
        list.append(toVariantMap(record));
    return list;
}

// The artist a QML page hands back (a map made by toVariantMap). Missing or
// mistyped required fields are left at their defaults.
[[nodiscard]] Artist artistFromVariantMap(const QVariantMap &map);

} // namespace orvel
