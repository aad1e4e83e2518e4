#pragma once

#include "models/album.h"
#include "models/album_category.h"
#include "platform/json_reader.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvel {

// One group of an artist's past albums (a tab of the past-albums screen).
struct ArtistPast {
    QString title;
    std::vector<Album> albums;
    std::optional<AlbumCategory> albumCategory;

    // "id" must be an integer but is not kept.
    static ArtistPast fromJson(const JsonObject &json);

    bool operator==(const ArtistPast &) const = default;
};

} // namespace orvel
