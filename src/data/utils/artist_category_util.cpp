/*
 * Keeps the artist categories that are not hidden and orders them by their optional sort key, with
 * unsorted ones last in list order.
 */
#include "artist_category_util.h"

#include <algorithm>

namespace orvel {

std::vector<ArtistCategory> filterArtistCategoriesNotHidden(const std::vector<ArtistCategory> &categories)
{
    std::vector<ArtistCategory> kept;
    for (const ArtistCategory &category : categories) {
        if (!category.hidden)
            kept.push_back(category);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ArtistCategory &a, const ArtistCategory &b) {
        if (a.sort && b.sort)
            return *a.sort < *b.sort;
        return a.sort.has_value() && !b.sort.has_value();
    });
    return kept;
}

} // namespace orvel
