/*
 * Two lookups over an album-category list: keep the categories whose id is in a given set, or
 * return the first category with one id and throw when there is none.
 */
#include "album_category_util.h"

#include <algorithm>
#include <string>

namespace orvel {

std::vector<AlbumCategory> filterAlbumCategoryByCategoryIds(const std::vector<AlbumCategory> &categories,
                                                            const std::vector<int64_t> &ids)
{
    std::vector<AlbumCategory> kept;
    for (const AlbumCategory &category : categories) {
        // Each category is checked against `ids` with a linear search, so duplicate ids never
        // duplicate a category.
        if (std::find(ids.begin(), ids.end(), category.id) != ids.end())
            kept.push_back(category);
    }
    return kept;
}

AlbumCategory filterAlbumCategoryByCategoryId(const std::vector<AlbumCategory> &categories, int64_t id)
{
    const auto it = std::find_if(categories.begin(), categories.end(),
                                 [id](const AlbumCategory &c) { return c.id == id; });
    if (it == categories.end())
        throw AlbumCategoryNotFoundError("no album category with id " + std::to_string(id));
    return *it;
}

} // namespace orvel
