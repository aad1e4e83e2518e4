/*
 * Serves album lists from two kinds of source. The two remote lists are fetched from the
 * album-JSON base in GlobalCdnConfig and kept in function-local static vectors. The shipped lists
 * are read through readShippedList with parseAlbum. fetchCachedRemote returns a copy of a filled
 * cache; otherwise it fetches, stores a non-empty result through keepInCache, and returns a copy.
 * An empty reply is returned but not kept, so the next call fetches again.
 */
#include "album_data_provider.h"

#include "config/global_cdn_config.h"
#include "platform/console.h"
#include "repositories/list_source.h"

namespace orvel {

namespace {

std::vector<Album> &cachedDlmAlbums()
{
    // Created at first use and shared by every AlbumDataProvider in the process.
    static std::vector<Album> cache;
    return cache;
}

std::vector<Album> &cachedQyotgAlbums()
{
    static std::vector<Album> cache;
    return cache;
}

// Serves the cache once filled; otherwise fetches, and a non-empty reply
// becomes the cache. Concurrent first calls each fetch; the last non-empty wins.
QCoro::Task<std::vector<Album>> fetchCachedRemote(std::vector<Album> &cache, QString label, QString path)
{
    if (!cache.empty()) {
        console(label + QStringLiteral(": ") + QString::number(cache.size()));
        // A copy: QCoro's co_return of a non-const lvalue moves from it.
        std::vector<Album> copy = cache;
        co_return copy;
    }
    // The base is read at each fetch, so a changed CDN value takes effect until a cache is filled.
    const QString base = GlobalCdnConfig::values().albumJson;
    auto fetch = fetchRemoteList<Album>(base, path, &Album::fromJson);
    std::vector<Album> result = co_await std::move(fetch);
    if (result.empty())
        co_return result;
    // cache refers to a static vector, so it stays valid across this suspension.
    auto keeping = keepInCache(cache, std::move(result));
    std::vector<Album> copy = co_await std::move(keeping);
    co_return copy;
}

} // namespace

std::vector<Album> parseAlbum(const QByteArray &text)
{
    return decodeObjectList<Album>(std::string_view(text.constData(), size_t(text.size())), &Album::fromJson);
}

QCoro::Task<std::vector<Album>> AlbumDataProvider::fetchDlmAlbumsRemote()
{
    return fetchCachedRemote(cachedDlmAlbums(), QStringLiteral("cachedDlmAlbums"),
                             QStringLiteral("/albums_dlm_otg.json"));
}

QCoro::Task<std::vector<Album>> AlbumDataProvider::fetchQyotgAlbumsRemote()
{
    return fetchCachedRemote(cachedQyotgAlbums(), QStringLiteral("cachedQyotgAlbums"),
                             QStringLiteral("/albums_qy_otg.json"));
}

QCoro::Task<std::vector<Album>> AlbumDataProvider::fetchKeshAlbums()
{
    return readShippedList<Album>(QStringLiteral("assets/albums_kesh.json"), &parseAlbum);
}

QCoro::Task<std::vector<Album>> AlbumDataProvider::fetchOtherAlbums()
{
    return readShippedList<Album>(QStringLiteral("assets/albums_other.json"), &parseAlbum);
}

QCoro::Task<std::vector<Album>> AlbumDataProvider::fetchBibleDlmAlbums()
{
    return readShippedList<Album>(QStringLiteral("assets/bible_delmar_albums.json"), &parseAlbum);
}

QCoro::Task<std::vector<Album>> AlbumDataProvider::fetchBibleEsvAlbums()
{
    return readShippedList<Album>(QStringLiteral("assets/bible_esv_albums.json"), &parseAlbum);
}

QCoro::Task<std::vector<Album>> AlbumDataProvider::fetchBibleXijuAlbums()
{
    return readShippedList<Album>(QStringLiteral("assets/bible_xiju_albums.json"), &parseAlbum);
}

void AlbumDataProvider::resetCachesForTesting()
{
    // After clearing, the next remote call fetches from the network again.
    cachedDlmAlbums().clear();
    cachedQyotgAlbums().clear();
}

} // namespace orvel
