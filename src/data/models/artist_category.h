#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvel {

// A tab of the artist screen. Ids 0 and 99 are built in.
struct ArtistCategory {
    int64_t id = 0;
    std::optional<int64_t> sort;
    std::optional<bool> hidden; // presence hides the category, whatever the value
    QString name;

    static ArtistCategory fromJson(const JsonObject &json);

    // 0 "当日节目" then 99 "每日更新", both sort 0: they lead every category list.
    static std::vector<ArtistCategory> builtIns();

    bool operator==(const ArtistCategory &) const = default;
};

} // namespace orvel
