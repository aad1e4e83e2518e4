#pragma once

#include "models/artist_category.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

// Reads "artistCategory.json" from the album-JSON base. Stateless apart from
// the process-wide cachedArtistCategories, filled by the first non-empty reply.
class ArtistCategoryDataProvider {
public:
    // The two built-ins, then the remote categories in document order. A failed
    // fetch fails the whole list, built-ins included.
    QCoro::Task<std::vector<ArtistCategory>> fetchArtistCategoriesRemote();

    // Test use only: empties cachedArtistCategories.
    static void resetCacheForTesting();
};

} // namespace orvel
