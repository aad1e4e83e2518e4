#pragma once

#include "models/song.h"

#include <stdexcept>
#include <vector>

namespace orvel {

// No song of the asked Bible book and chapter.
class SongNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pure filters over a song list; each keeps the list's order.
[[nodiscard]] std::vector<Song> filterSongByAlbumId(const std::vector<Song> &songs, qint64 albumId);
[[nodiscard]] std::vector<Song> filterBibleSongsByBookId(const std::vector<Song> &songs, qint64 bookId);
// The first song of that book and chapter; throws SongNotFoundError when none.
[[nodiscard]] Song filterBibleSongByBookIdAndChapterId(const std::vector<Song> &songs, qint64 bookId,
                                                       qint64 chapterId);

} // namespace orvel
