#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace orvel {

namespace search_api {
struct Album;
}

// One programme album inside an album category.
struct Album {
    int64_t id = 0;
    QString name;
    std::optional<bool> hidden; // presence hides the album from category lists, whatever the value
    std::optional<int64_t> albumCategoryId;
    std::optional<int64_t> artistId;
    std::optional<QString> artistName;
    std::optional<QString> shortName;
    std::optional<int64_t> sort;
    int64_t songCount = 0;

    // "pdf" (text) and "stared" (boolean) are type-checked but not kept.
    // Throws JsonError on a missing required key or a wrong type.
    static Album fromJson(const JsonObject &json);

    // A search result as the catalogue opens it; hidden, albumCategoryId and
    // sort stay absent.
    static Album fromApiModel(const search_api::Album &album);

    bool operator==(const Album &) const = default;
};

} // namespace orvel
