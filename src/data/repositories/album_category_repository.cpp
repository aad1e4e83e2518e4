/*
 * Loads the whole category list for every query, then filters it by the requested ids or single
 * id.
 */
#include "album_category_repository.h"

#include "utils/album_category_util.h"

namespace orvel {

QCoro::Task<std::vector<AlbumCategory>> AlbumCategoryRepository::getAlbumCategoriesByCategoryIds(
    std::vector<int64_t> ids)
{
    // The provider is copied into the coroutine frame, so nothing after the first suspension reads
    // through this.
    AlbumCategoryDataProvider provider = m_provider;
    auto task = provider.fetchAlbumCategories();
    const std::vector<AlbumCategory> categories = co_await std::move(task);
    co_return filterAlbumCategoryByCategoryIds(categories, ids);
}

QCoro::Task<AlbumCategory> AlbumCategoryRepository::getAlbumCategoriesById(int64_t id)
{
    AlbumCategoryDataProvider provider = m_provider;
    auto task = provider.fetchAlbumCategories();
    const std::vector<AlbumCategory> categories = co_await std::move(task);
    co_return filterAlbumCategoryByCategoryId(categories, id);
}

} // namespace orvel
