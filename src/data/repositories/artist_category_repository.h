#pragma once

#include "repositories/artist_category_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

class ArtistCategoryRepository {
public:
    explicit ArtistCategoryRepository(ArtistCategoryDataProvider provider = {}) : m_provider(provider) {}

    // The categories without "hidden", built-ins first, by sort.
    QCoro::Task<std::vector<ArtistCategory>> getArtistCategories();

private:
    ArtistCategoryDataProvider m_provider;
};

} // namespace orvel
