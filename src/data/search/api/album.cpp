/*
 * Decodes one search-API album object, keeping six fields. Four others are only type-checked, so a
 * wrongly typed unused key still fails the whole decode.
 */
#include "album.h"

namespace orvel::search_api {

using simdjson::dom::element_type;

Album Album::fromJson(const JsonObject &json)
{
    Album a;
    a.id = json.requiredInt("id");
    a.name = json.requiredText("name");
    json.expectOptional("oneWord", element_type::STRING);
    json.expectOptional("description", element_type::STRING);
    a.shortName = json.optionalText("shortName");
    a.artistId = json.optionalInt("artistId");
    a.artistName = json.optionalText("artistName");
    json.expectOptional("img", element_type::STRING);
    // Unlike the optional fields, songCount is required, so an album without it is rejected.
    a.songCount = json.requiredInt("songCount");
    json.expectOptional("pdf", element_type::STRING);
    return a;
}

} // namespace orvel::search_api
