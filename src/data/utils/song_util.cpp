/*
 * Order-keeping filters that pick songs by album id or by Bible book. A lookup returns the song
 * for one book and chapter and throws SongNotFoundError when the list has none.
 */
#include "song_util.h"

#include <algorithm>
#include <string>

namespace orvel {

std::vector<Song> filterSongByAlbumId(const std::vector<Song> &songs, qint64 albumId)
{
    std::vector<Song> out;
    // An albumId that holds no value never equals the asked id.
    std::copy_if(songs.begin(), songs.end(), std::back_inserter(out),
                 [albumId](const Song &s) { return s.albumId == albumId; });
    return out;
}

std::vector<Song> filterBibleSongsByBookId(const std::vector<Song> &songs, qint64 bookId)
{
    std::vector<Song> out;
    std::copy_if(songs.begin(), songs.end(), std::back_inserter(out),
                 [bookId](const Song &s) { return s.bookId == bookId; });
    return out;
}

Song filterBibleSongByBookIdAndChapterId(const std::vector<Song> &songs, qint64 bookId, qint64 chapterId)
{
    // Only the first match is returned; later songs with the same book and chapter are ignored.
    const auto it = std::find_if(songs.begin(), songs.end(), [&](const Song &s) {
        return s.bookId == bookId && s.chapterId == chapterId;
    });
    if (it == songs.end())
        throw SongNotFoundError("no song for book " + std::to_string(bookId) + ", chapter " +
                                std::to_string(chapterId));
    return *it;
}

} // namespace orvel
