#pragma once

#include "repositories/album_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

// Which album list serves a category.
enum class AlbumSource { Kesh, QyotgRemote, Other, DlmRemote };

// 401-499 shipped series list, 3000-3008 remote on-the-go list, 997-999 the
// other shipped list, anything else the remote partner-brand list.
[[nodiscard]] AlbumSource albumSourceForCategory(int64_t categoryId);

// Picks the album source and filters. Holds no state beyond its provider.
class AlbumRepository {
public:
    explicit AlbumRepository(AlbumDataProvider provider = {}) : m_provider(provider) {}

    // The category's visible albums by sort; see filterAlbumByCategoryId.
    QCoro::Task<std::vector<Album>> getAlbumsByCategoryId(int64_t categoryId);

    QCoro::Task<std::vector<Album>> getBibleDlmAlbums();
    QCoro::Task<std::vector<Album>> getBibleEsvAlbums();
    QCoro::Task<std::vector<Album>> getBibleXijuAlbums();

    // Throw AlbumNotFoundError when the edition has no album with that id.
    QCoro::Task<Album> getBibleDlmAlbumById(int64_t albumId);
    QCoro::Task<Album> getBibleEsvAlbumById(int64_t albumId);
    QCoro::Task<Album> getBibleXijuAlbumById(int64_t albumId);

private:
    AlbumDataProvider m_provider;
};

} // namespace orvel
