#pragma once

#include "repositories/album_category_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

class AlbumCategoryRepository {
public:
    explicit AlbumCategoryRepository(AlbumCategoryDataProvider provider = {}) : m_provider(provider) {}

    // The listed categories in file order; unknown ids are skipped.
    QCoro::Task<std::vector<AlbumCategory>> getAlbumCategoriesByCategoryIds(std::vector<int64_t> ids);
    // Throws AlbumCategoryNotFoundError when the file has no such category.
    QCoro::Task<AlbumCategory> getAlbumCategoriesById(int64_t id);

private:
    AlbumCategoryDataProvider m_provider;
};

} // namespace orvel
