/*
 * Serves the artist list from artist.json on the album-JSON base and caches the first non-empty
 * reply process-wide. Name lookups filter that same list. The 90-day artists come from dayArtists
 * and make no request.
 */
#include "artist_data_provider.h"

#include "config/global_cdn_config.h"
#include "repositories/list_source.h"
#include "utils/artist_util.h"

namespace orvel {

namespace {

std::vector<Artist> &cachedArtists()
{
    static std::vector<Artist> cache;
    return cache;
}

QCoro::Task<std::vector<Artist>> fetchArtists()
{
    if (!cachedArtists().empty()) {
        // A copy: QCoro's co_return of a non-const lvalue moves from it.
        std::vector<Artist> copy = cachedArtists();
        co_return copy;
    }
    const QString base = GlobalCdnConfig::values().albumJson;
    const QString path = QStringLiteral("/artist.json");
    auto fetch = fetchRemoteList<Artist>(base, path, &Artist::fromJson);
    std::vector<Artist> result = co_await std::move(fetch);
    // An empty reply is not cached, so the next call asks again.
    if (result.empty())
        co_return result;
    // The fetched list is handed to keepInCache along with the cache, and the result of that task
    // is what callers get.
    auto keeping = keepInCache(cachedArtists(), std::move(result));
    std::vector<Artist> copy = co_await std::move(keeping);
    co_return copy;
}

QCoro::Task<std::vector<Artist>> fetchArtistsNamed(QString shortName)
{
    // Name lookups reuse fetchArtists, so once the list is cached they make no request of their
    // own.
    auto fetch = fetchArtists();
    const std::vector<Artist> artists = co_await std::move(fetch);
    co_return filterArtistByArtistShortName(artists, shortName);
}

} // namespace

QCoro::Task<std::vector<Artist>> ArtistDataProvider::fetchArtistsRemote()
{
    return fetchArtists();
}

QCoro::Task<std::vector<Artist>> ArtistDataProvider::fetchArtistByNameRemote(QString shortName)
{
    return fetchArtistsNamed(std::move(shortName));
}

std::vector<Artist> ArtistDataProvider::get90DayArtists(const QDateTime &now) const
{
    return dayArtists(now);
}

void ArtistDataProvider::resetCacheForTesting()
{
    cachedArtists().clear();
}

} // namespace orvel
