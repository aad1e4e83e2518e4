#pragma once

#include "models/artist.h"
#include "models/song.h"
#include "song_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

// Chooses the source of a song list, filters and orders it.
// Stateless; a failure of the source reaches the caller as an exception.
class SongRepository {
public:
    // Songs of one album from the shipped lists: 401-504 the exposition list,
    // 9000-9144 the on-the-go list, any other id the partner list.
    QCoro::Task<std::vector<Song>> getSongsByAlbumId(qint64 albumId);
    QCoro::Task<std::vector<Song>> fetchAlbumSongsRemote(qint64 albumId);
    QCoro::Task<std::vector<Song>> fetchDpSongsFromAssets();

    // The provider's list, reversed when `reversed` is true.
    QCoro::Task<std::vector<Song>> fetchSongsRemote(qint64 artistId, QString shortName, bool reversed = false);
    QCoro::Task<std::vector<Song>> fetchSongsRemote(const Artist &artist, bool reversed = false);

    // The songs of one book of an edition, in file order.
    QCoro::Task<std::vector<Song>> getBibleDlmSongsByBookId(qint64 bookId);
    QCoro::Task<std::vector<Song>> getBibleEsvSongsByBookId(qint64 bookId);
    QCoro::Task<std::vector<Song>> getBibleXijuSongsByBookId(qint64 bookId);

    // The one song of a book and chapter; fails (SongNotFoundError) when the
    // edition has none.
    QCoro::Task<Song> getBibleDlmSongsByBookIdChapterId(qint64 bookId, qint64 chapterId);
    QCoro::Task<Song> getBibleEsvSongsByBookIdChapterId(qint64 bookId, qint64 chapterId);
    QCoro::Task<Song> getBibleXijuSongsByBookIdChapterId(qint64 bookId, qint64 chapterId);

    // Which shipped list holds an album.
    enum class AlbumSource { Partner, Exposition, OnTheGo };
    [[nodiscard]] static AlbumSource albumSource(qint64 albumId);

private:
    SongDataProvider m_provider;
};

} // namespace orvel
