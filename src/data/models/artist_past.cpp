/*
 * Builds an ArtistPast from JSON: the integer "id" is checked first, then the title and every
 * album are read, and the category is read only when present.
 */
#include "artist_past.h"

namespace orvel {

ArtistPast ArtistPast::fromJson(const JsonObject &json)
{
    (void)json.requiredInt("id");
    ArtistPast p;
    p.title = json.requiredText("title");
    for (const auto &album : json.requiredArray("albums").objects())
        p.albums.push_back(Album::fromJson(album));
    if (const auto category = json.optionalObject("albumCategory"))
        p.albumCategory = AlbumCategory::fromJson(*category);
    return p;
}

} // namespace orvel
