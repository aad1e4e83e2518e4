#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <cstdint>
#include <optional>

// Records of the search API share names with the catalogue records but are
// their own; the search screen converts them.
namespace orvel::search_api {

struct Album {
    int64_t id = 0;
    QString name;
    std::optional<QString> shortName;
    std::optional<int64_t> artistId;
    std::optional<QString> artistName;
    int64_t songCount = 0;

    // "oneWord", "description", "img" and "pdf" are type-checked, not kept.
    static Album fromJson(const JsonObject &json);
    bool operator==(const Album &) const = default;
};

} // namespace orvel::search_api
