// Album and album-category lists, shipped and remote, and the filters and
// stable sort that screens run over them.

#include "fuzz_support.h"

#include "models/album.h"
#include "models/album_category.h"
#include "repositories/album_category_data_provider.h"
#include "repositories/album_data_provider.h"
#include "repositories/list_source.h"
#include "utils/album_category_util.h"
#include "utils/album_util.h"

using namespace orvel;

namespace {

// For each album, lists the albums of its category and looks the album up by its own id; a hidden
// album in a category list, or a lookup that yields a different id, aborts the run.
void filterAlbums(const std::vector<Album> &albums)
{
    for (const Album &a : albums) {
        // An album without a category is filtered as category 0.
        const auto kept = filterAlbumByCategoryId(albums, a.albumCategoryId.value_or(0));
        for (const Album &k : kept) {
            if (k.hidden)
                fuzz::broken("a hidden album was listed");
        }
        // Only the id is compared, so when ids repeat, any record with that id passes.
        if (filterAlbumById(albums, a.id).id != a.id)
            fuzz::broken("album lookup returned another id");
    }
}

void filterCategories(const std::vector<AlbumCategory> &categories)
{
    // Each category must be found by its own id, and then the whole id list is filtered at once,
    // including repeats if the input repeats ids.
    std::vector<int64_t> ids;
    for (const AlbumCategory &c : categories) {
        ids.push_back(c.id);
        if (filterAlbumCategoryByCategoryId(categories, c.id).id != c.id)
            fuzz::broken("category lookup returned another id");
    }
    (void)filterAlbumCategoryByCategoryIds(categories, ids);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    // Each decoder has its own guard, so a JSON failure in one still lets the others run on the
    // same bytes; any other exception ends the run.
    fuzz::allowing<JsonError>([&] { filterAlbums(parseAlbum(text)); });
    fuzz::allowing<JsonError>([&] { filterAlbums(decodeRemoteList<Album>(text, &Album::fromJson)); });
    fuzz::allowing<JsonError>([&] { filterCategories(parseAlbumCategory(text)); });
    fuzz::allowing<JsonError>([&] { filterCategories(decodeRemoteList<AlbumCategory>(text, &AlbumCategory::fromJson)); });
    return 0;
}
