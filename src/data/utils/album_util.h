#pragma once

#include "models/album.h"

#include <stdexcept>
#include <vector>

namespace orvel {

// No album with the asked id.
class AlbumNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The albums of one category that carry no "hidden" key (any value hides),
// by ascending `sort`; albums without `sort` follow, and ties keep list order.
[[nodiscard]] std::vector<Album> filterAlbumByCategoryId(const std::vector<Album> &albums, int64_t categoryId);

// The first album with that id, hidden or not; throws AlbumNotFoundError when none.
[[nodiscard]] Album filterAlbumById(const std::vector<Album> &albums, int64_t albumId);

} // namespace orvel
