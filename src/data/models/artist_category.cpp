/*
 * Reads an artist category from catalogue JSON and supplies the two built-in tabs.
 */
#include "artist_category.h"

namespace orvel {

ArtistCategory ArtistCategory::fromJson(const JsonObject &json)
{
    ArtistCategory c;
    c.id = json.requiredInt("id");
    c.sort = json.optionalInt("sort");
    c.name = json.requiredText("name");
    c.hidden = json.optionalBool("hidden");
    return c;
}

std::vector<ArtistCategory> ArtistCategory::builtIns()
{
    // The values are braced in member order: id, sort, hidden, name.
    return {
        ArtistCategory{0, 0, std::nullopt, QStringLiteral("当日节目")},
        ArtistCategory{99, 0, std::nullopt, QStringLiteral("每日更新")},
    };
}

} // namespace orvel
