/*
 * Decodes one search-API artist object. A required key that is missing or wrongly typed throws
 * from the reader, and the discarded keys are type-checked too.
 */
#include "artist.h"

namespace orvel::search_api {

using simdjson::dom::element_type;

Artist Artist::fromJson(const JsonObject &json)
{
    Artist a;
    a.id = json.requiredInt("id");
    a.name = json.requiredText("name");
    a.onWord = json.optionalText("onWord");
    a.artMedium = json.requiredText("artMedium");
    (void)json.requiredInt("artistCategoryId");
    a.shortName = json.requiredText("shortName");
    a.cbox = json.optionalText("cbox");
    json.expectOptional("stoped", element_type::BOOL);
    json.expectOptional("past", element_type::BOOL);
    return a;
}

} // namespace orvel::search_api
