// Artist, artist-category and past-album-group lists (remote), the filters
// that screens run over them, and the artist's share-link form.

#include "fuzz_support.h"

#include "models/artist.h"
#include "models/artist_category.h"
#include "models/artist_past.h"
#include "repositories/list_source.h"
#include "utils/album_util.h"
#include "utils/artist_category_util.h"
#include "utils/artist_util.h"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    fuzz::allowing<JsonError>([&] {
        // Each remote artist is filtered by its category (0 when absent) and must be found again
        // by its own short name; its link form is also serialised.
        const auto artists = decodeRemoteList<Artist>(text, &Artist::fromJson);
        for (const Artist &a : artists) {
            (void)filterArtistByCategoryId(artists, a.artistCategoryId.value_or(0));
            if (filterArtistByArtistShortName(artists, a.shortName).empty())
                fuzz::broken("an artist is not found by its own short name");
            (void)a.toLinkJson().dump();
        }
    });
    fuzz::allowing<JsonError>([&] {
        const auto categories = decodeRemoteList<ArtistCategory>(text, &ArtistCategory::fromJson);
        // Only what the not-hidden filter returns is checked, and a hidden entry there aborts.
        for (const ArtistCategory &c : filterArtistCategoriesNotHidden(categories)) {
            if (c.hidden)
                fuzz::broken("a hidden category was listed");
        }
    });
    fuzz::allowing<JsonError>([&] {
        // A third reading of the same bytes. Groups without an album category are skipped, and
        // each other group filters its own albums by that category's id.
        for (const ArtistPast &group : decodeRemoteList<ArtistPast>(text, &ArtistPast::fromJson)) {
            if (group.albumCategory)
                (void)filterAlbumByCategoryId(group.albums, group.albumCategory->id);
        }
    });
    return 0;
}
