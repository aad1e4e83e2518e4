/*
 * Reads and writes a listening context as the library's JSON, and answers two questions about it:
 * which Bible edition it points at, and whether its texts survive a round trip. Each of the three
 * parts goes through the record_json helpers on its own, so a context with none set writes an
 * empty object and reads back empty.
 */
#include "listening_context.h"

#include "record_json.h"

namespace orvel {

std::optional<BibleEdition> ListeningContext::bibleEdition() const
{
    // A category alone names an edition; once a presenter is also set, no edition is taken, even
    // when a category is present.
    if (!albumCategory || artist)
        return std::nullopt;
    return bibleEditionOfCategory(albumCategory->id);
}

bool ListeningContext::textsFit() const
{
    return (!album || recordTextsFit(*album)) && (!albumCategory || recordTextsFit(*albumCategory)) &&
           (!artist || recordTextsFit(*artist));
}

nlohmann::ordered_json ListeningContext::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (album)
        out["album"] = recordToJson(*album);
    if (albumCategory)
        out["albumCategory"] = recordToJson(*albumCategory);
    if (artist)
        out["artist"] = recordToJson(*artist);
    return out;
}

ListeningContext ListeningContext::fromJson(const JsonObject &json)
{
    ListeningContext context;
    if (auto o = json.optionalObject("album"))
        context.album = recordFromJson<Album>(*o);
    if (auto o = json.optionalObject("albumCategory"))
        context.albumCategory = recordFromJson<AlbumCategory>(*o);
    if (auto o = json.optionalObject("artist"))
        context.artist = recordFromJson<Artist>(*o);
    // This is checked only after all three parts are read, so a wrong type in any part throws
    // before this check does.
    if (context.album && context.artist)
        throw JsonError("an album and a presenter are both set");
    return context;
}

} // namespace orvel
