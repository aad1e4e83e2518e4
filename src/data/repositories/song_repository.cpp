/*
 * Chooses which provider call serves each query, awaits it, then filters or reorders the result
 * with the song_util helpers. Every call makes the provider read and decode its whole list again;
 * nothing is kept between calls. Album ids are mapped to a shipped list by fixed inclusive ranges,
 * and the Bible queries filter a whole edition by book, or by book and chapter.
 */
#include "song_repository.h"

#include "utils/song_util.h"

#include <algorithm>

namespace orvel {

SongRepository::AlbumSource SongRepository::albumSource(qint64 albumId)
{
    // Both bounds are inclusive: 401 and 504 are Exposition, 505 falls through to Partner.
    // Likewise 9000 through 9144 are OnTheGo.
    if (albumId >= 401 && albumId <= 504)
        return AlbumSource::Exposition;
    if (albumId >= 9000 && albumId <= 9144)
        return AlbumSource::OnTheGo;
    return AlbumSource::Partner;
}

QCoro::Task<std::vector<Song>> SongRepository::getSongsByAlbumId(qint64 albumId)
{
    // An immediately invoked lambda picks the task. Partner breaks out to the shared fetchSongs
    // return, which also serves any value the switch does not name.
    QCoro::Task<std::vector<Song>> source = [this, albumId] {
        switch (albumSource(albumId)) {
        case AlbumSource::Exposition: return m_provider.fetchKeshSongs();
        case AlbumSource::OnTheGo: return m_provider.fetchQyotgSongs();
        case AlbumSource::Partner: break;
        }
        return m_provider.fetchSongs();
    }();
    const std::vector<Song> songs = co_await std::move(source);
    // The whole shipped list is decoded first, then narrowed to this album.
    co_return filterSongByAlbumId(songs, albumId);
}

QCoro::Task<std::vector<Song>> SongRepository::fetchAlbumSongsRemote(qint64 albumId)
{
    return m_provider.fetchAlbumSongsRemote(albumId);
}

QCoro::Task<std::vector<Song>> SongRepository::fetchDpSongsFromAssets()
{
    return m_provider.fetchDpSongsFromAssets();
}

QCoro::Task<std::vector<Song>> SongRepository::fetchSongsRemote(qint64 artistId, QString shortName, bool reversed)
{
    auto request = m_provider.fetchSongsRemote(artistId, shortName);
    std::vector<Song> songs = co_await std::move(request);
    // This applies on top of the provider's order. A catalogue artist already arrives reversed, so
    // passing true restores file order, while a sermon-feed artist (id above 2000) is turned from
    // file order into reverse order.
    if (reversed)
        std::reverse(songs.begin(), songs.end());
    co_return songs;
}

QCoro::Task<std::vector<Song>> SongRepository::fetchSongsRemote(const Artist &artist, bool reversed)
{
    return fetchSongsRemote(artist.id, artist.shortName, reversed);
}

QCoro::Task<std::vector<Song>> SongRepository::getBibleDlmSongsByBookId(qint64 bookId)
{
    auto request = m_provider.fetchBibleDlmSongs();
    const std::vector<Song> songs = co_await std::move(request);
    co_return filterBibleSongsByBookId(songs, bookId);
}

QCoro::Task<std::vector<Song>> SongRepository::getBibleEsvSongsByBookId(qint64 bookId)
{
    auto request = m_provider.fetchBibleEsvSongs();
    const std::vector<Song> songs = co_await std::move(request);
    co_return filterBibleSongsByBookId(songs, bookId);
}

QCoro::Task<std::vector<Song>> SongRepository::getBibleXijuSongsByBookId(qint64 bookId)
{
    auto request = m_provider.fetchBibleXijuSongs();
    const std::vector<Song> songs = co_await std::move(request);
    co_return filterBibleSongsByBookId(songs, bookId);
}

QCoro::Task<Song> SongRepository::getBibleDlmSongsByBookIdChapterId(qint64 bookId, qint64 chapterId)
{
    // The whole edition is decoded on each call before the single book-and-chapter match is picked
    // out.
    auto request = m_provider.fetchBibleDlmSongs();
    const std::vector<Song> songs = co_await std::move(request);
    co_return filterBibleSongByBookIdAndChapterId(songs, bookId, chapterId);
}

QCoro::Task<Song> SongRepository::getBibleEsvSongsByBookIdChapterId(qint64 bookId, qint64 chapterId)
{
    auto request = m_provider.fetchBibleEsvSongs();
    const std::vector<Song> songs = co_await std::move(request);
    co_return filterBibleSongByBookIdAndChapterId(songs, bookId, chapterId);
}

QCoro::Task<Song> SongRepository::getBibleXijuSongsByBookIdChapterId(qint64 bookId, qint64 chapterId)
{
    auto request = m_provider.fetchBibleXijuSongs();
    const std::vector<Song> songs = co_await std::move(request);
    co_return filterBibleSongByBookIdAndChapterId(songs, bookId, chapterId);
}

} // namespace orvel
