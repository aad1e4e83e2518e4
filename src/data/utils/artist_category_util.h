#pragma once

#include "models/artist_category.h"

#include <vector>

namespace orvel {

// The categories that carry no "hidden" key (any value hides), by ascending
// `sort`; categories without `sort` follow, and ties keep list order.
[[nodiscard]] std::vector<ArtistCategory> filterArtistCategoriesNotHidden(const std::vector<ArtistCategory> &categories);

} // namespace orvel
