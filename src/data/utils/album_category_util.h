#pragma once

#include "models/album_category.h"

#include <stdexcept>
#include <vector>

namespace orvel {

// No album category with the asked id.
class AlbumCategoryNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The categories whose id is in `ids`, in the categories' own order;
// ids without a category are skipped.
[[nodiscard]] std::vector<AlbumCategory> filterAlbumCategoryByCategoryIds(const std::vector<AlbumCategory> &categories,
                                                                          const std::vector<int64_t> &ids);

// The first category with that id; throws AlbumCategoryNotFoundError when none.
[[nodiscard]] AlbumCategory filterAlbumCategoryByCategoryId(const std::vector<AlbumCategory> &categories, int64_t id);

} // namespace orvel
