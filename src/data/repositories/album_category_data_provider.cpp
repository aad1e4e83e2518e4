/*
 * Reads the shipped album-category list. parseAlbumCategory is the decoder readShippedList applies
 * to the file's bytes, turning each element into a category with AlbumCategory::fromJson.
 */
#include "album_category_data_provider.h"

#include "repositories/list_source.h"

namespace orvel {

std::vector<AlbumCategory> parseAlbumCategory(const QByteArray &text)
{
    return decodeObjectList<AlbumCategory>(std::string_view(text.constData(), size_t(text.size())),
                                           &AlbumCategory::fromJson);
}

QCoro::Task<std::vector<AlbumCategory>> AlbumCategoryDataProvider::fetchAlbumCategories()
{
    return readShippedList<AlbumCategory>(QStringLiteral("assets/albumCategory.json"), &parseAlbumCategory);
}

} // namespace orvel
