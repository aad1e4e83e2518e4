/*
 * Builds an album either from catalogue JSON or from a search result, filling only the fields each
 * source carries.
 */
#include "album.h"

#include "search/api/album.h"

namespace orvel {

using simdjson::dom::element_type;

Album Album::fromJson(const JsonObject &json)
{
    Album a;
    a.id = json.requiredInt("id");
    a.name = json.requiredText("name");
    a.hidden = json.optionalBool("hidden");
    a.albumCategoryId = json.optionalInt("albumCategoryId");
    a.artistId = json.optionalInt("artistId");
    a.artistName = json.optionalText("artistName");
    a.shortName = json.optionalText("shortName");
    a.sort = json.optionalInt("sort");
    a.songCount = json.requiredInt("songCount");
    // These two keys are only type-checked: a wrong type still throws even though the values are
    // dropped.
    json.expectOptional("pdf", element_type::STRING);
    json.expectOptional("stared", element_type::BOOL);
    return a;
}

Album Album::fromApiModel(const search_api::Album &album)
{
    Album a;
    a.id = album.id;
    a.name = album.name;
    a.artistId = album.artistId;
    a.artistName = album.artistName;
    a.shortName = album.shortName;
    a.songCount = album.songCount;
    return a;
}

} // namespace orvel
