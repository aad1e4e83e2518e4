/*
 * Fetches the artist categories through the provider, cached or remote, then removes the hidden
 * ones with filterArtistCategoriesNotHidden before returning them.
 */
#include "artist_category_repository.h"

#include "utils/artist_category_util.h"

namespace orvel {

QCoro::Task<std::vector<ArtistCategory>> ArtistCategoryRepository::getArtistCategories()
{
    ArtistCategoryDataProvider provider = m_provider;
    auto task = provider.fetchArtistCategoriesRemote();
    const std::vector<ArtistCategory> categories = co_await std::move(task);
    co_return filterArtistCategoriesNotHidden(categories);
}

} // namespace orvel
