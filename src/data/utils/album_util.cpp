/*
 * Selects the albums of one category that are not hidden, ordered by their optional sort key. Also
 * finds a single album by id, throwing when it is absent.
 */
#include "album_util.h"

#include <algorithm>
#include <string>

namespace orvel {

std::vector<Album> filterAlbumByCategoryId(const std::vector<Album> &albums, int64_t categoryId)
{
    std::vector<Album> kept;
    for (const Album &album : albums) {
        if (album.albumCategoryId == categoryId && !album.hidden)
            kept.push_back(album);
    }
    // A strict weak order: a missing sort ranks after every present one.
    std::stable_sort(kept.begin(), kept.end(), [](const Album &a, const Album &b) {
        // Example: sort keys 3, none, 1 come out as 1, 3, none. Two albums without a sort key
        // compare equal and keep their list order.
        if (a.sort && b.sort)
            return *a.sort < *b.sort;
        return a.sort.has_value() && !b.sort.has_value();
    });
    return kept;
}

Album filterAlbumById(const std::vector<Album> &albums, int64_t albumId)
{
    const auto it = std::find_if(albums.begin(), albums.end(), [albumId](const Album &a) { return a.id == albumId; });
    if (it == albums.end())
        throw AlbumNotFoundError("no album with id " + std::to_string(albumId));
    return *it;
}

} // namespace orvel
