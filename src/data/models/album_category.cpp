/*
 * Reads an album category from catalogue JSON and builds its image address from an image base.
 */
#include "album_category.h"

#include "config/global_cdn_config.h"

namespace orvel {

AlbumCategory AlbumCategory::fromJson(const JsonObject &json)
{
    AlbumCategory c;
    c.id = json.requiredInt("id");
    c.name = json.requiredText("name");
    c.image = json.requiredText("image");
    json.expectOptional("desc", simdjson::dom::element_type::STRING);
    return c;
}

QString AlbumCategory::imageUrl() const
{
    // This reads the global bases at the time of the call, so the result follows the current
    // configuration.
    return imageUrl(GlobalCdnConfig::values());
}

QString AlbumCategory::imageUrl(const CdnBases &bases) const
{
    // The image text is appended as it is, with no escaping.
    return QStringLiteral("https://") + bases.img + QLatin1Char('/') + image;
}

} // namespace orvel
