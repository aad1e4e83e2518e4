#pragma once

#include "models/album_category.h"

#include <QByteArray>
#include <vector>

#include <QCoroTask>

namespace orvel {

// Category list text → categories in element order; throws JsonError on any bad element.
[[nodiscard]] std::vector<AlbumCategory> parseAlbumCategory(const QByteArray &text);

class AlbumCategoryDataProvider {
public:
    // The shipped "albumCategory.json", parsed on the background worker; no cache.
    QCoro::Task<std::vector<AlbumCategory>> fetchAlbumCategories();
};

} // namespace orvel
