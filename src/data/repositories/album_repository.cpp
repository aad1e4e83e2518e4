/*
 * Picks the album list that serves a request, then filters it. albumSourceForCategory maps
 * category-id ranges to a source. getAlbumsByCategoryId calls the matching provider member through
 * a member pointer. The Bible-edition lookups by id share albumById, which loads one edition's
 * list and finds the album in it.
 */
#include "album_repository.h"

#include "utils/album_util.h"

namespace orvel {

namespace {

using Fetch = QCoro::Task<std::vector<Album>> (AlbumDataProvider::*)();

// The provider is copied into the frame so the repository may go first.
QCoro::Task<Album> albumById(AlbumDataProvider provider, Fetch fetch, int64_t albumId)
{
    auto task = (provider.*fetch)();
    const std::vector<Album> albums = co_await std::move(task);
    co_return filterAlbumById(albums, albumId);
}

} // namespace

AlbumSource albumSourceForCategory(int64_t categoryId)
{
    // The ranges do not overlap. For example, 450 gives Kesh, 3005 QyotgRemote and 998 Other,
    // while 500, 1000 or a negative id fall through to DlmRemote.
    if (categoryId >= 401 && categoryId <= 499)
        return AlbumSource::Kesh;
    if (categoryId >= 3000 && categoryId <= 3008)
        return AlbumSource::QyotgRemote;
    if (categoryId >= 997 && categoryId <= 999)
        return AlbumSource::Other;
    return AlbumSource::DlmRemote;
}

QCoro::Task<std::vector<Album>> AlbumRepository::getAlbumsByCategoryId(int64_t categoryId)
{
    AlbumDataProvider provider = m_provider;
    // The default is the DLM remote fetch, so the DlmRemote case leaves it unchanged.
    Fetch fetch = &AlbumDataProvider::fetchDlmAlbumsRemote;
    switch (albumSourceForCategory(categoryId)) {
    case AlbumSource::Kesh: fetch = &AlbumDataProvider::fetchKeshAlbums; break;
    case AlbumSource::QyotgRemote: fetch = &AlbumDataProvider::fetchQyotgAlbumsRemote; break;
    case AlbumSource::Other: fetch = &AlbumDataProvider::fetchOtherAlbums; break;
    case AlbumSource::DlmRemote: break;
    }
    // Calls the chosen member on the frame's own copy of the provider.
    auto task = (provider.*fetch)();
    const std::vector<Album> albums = co_await std::move(task);
    co_return filterAlbumByCategoryId(albums, categoryId);
}

// Plain forwards: the edition lists come back unfiltered.
QCoro::Task<std::vector<Album>> AlbumRepository::getBibleDlmAlbums() { return m_provider.fetchBibleDlmAlbums(); }
QCoro::Task<std::vector<Album>> AlbumRepository::getBibleEsvAlbums() { return m_provider.fetchBibleEsvAlbums(); }
QCoro::Task<std::vector<Album>> AlbumRepository::getBibleXijuAlbums() { return m_provider.fetchBibleXijuAlbums(); }

QCoro::Task<Album> AlbumRepository::getBibleDlmAlbumById(int64_t albumId)
{
    return albumById(m_provider, &AlbumDataProvider::fetchBibleDlmAlbums, albumId);
}

QCoro::Task<Album> AlbumRepository::getBibleEsvAlbumById(int64_t albumId)
{
    return albumById(m_provider, &AlbumDataProvider::fetchBibleEsvAlbums, albumId);
}

QCoro::Task<Album> AlbumRepository::getBibleXijuAlbumById(int64_t albumId)
{
    return albumById(m_provider, &AlbumDataProvider::fetchBibleXijuAlbums, albumId);
}

} // namespace orvel
