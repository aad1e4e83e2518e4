/*
 * Picks artists for a category. Category 99 is answered from the date artists without a request;
 * any other id filters the fetched artist list by category id.
 */
#include "artist_repository.h"

#include "utils/artist_util.h"

namespace orvel {

QCoro::Task<std::vector<Artist>> ArtistRepository::getArtistsByCategoryId(int64_t categoryId)
{
    // The one-argument form uses the current time as now; only category 99 reads it.
    return getArtistsByCategoryId(categoryId, QDateTime::currentDateTime());
}

QCoro::Task<std::vector<Artist>> ArtistRepository::getArtistsByCategoryId(int64_t categoryId, QDateTime now)
{
    ArtistDataProvider provider = m_provider;
    if (categoryId == 99)
        co_return provider.get90DayArtists(now);
    auto task = provider.fetchArtistsRemote();
    const std::vector<Artist> artists = co_await std::move(task);
    co_return filterArtistByCategoryId(artists, categoryId);
}

QCoro::Task<std::vector<Artist>> ArtistRepository::fetchArtistByNameRemote(QString shortName)
{
    return m_provider.fetchArtistByNameRemote(std::move(shortName));
}

} // namespace orvel
