/*
 * Decodes the search reply in two stages, so a body that is not JSON is told apart from valid JSON
 * of the wrong shape. Albums and artists are kept; song lists are only validated.
 */
#include "search.h"

namespace orvel::search_api {

namespace {

template <typename F>
void forEachListed(const JsonObject &json, std::string_view key, F &&visit)
{
    // An absent list skips the visitor entirely, leaving the matching vector empty.
    if (const auto list = json.optionalArray(key)) {
        for (const JsonObject &item : list->objects())
            visit(item);
    }
}

} // namespace

Search Search::fromJson(const JsonObject &json)
{
    Search s;
    forEachListed(json, "albums", [&](const JsonObject &o) { s.albums.push_back(Album::fromJson(o)); });
    forEachListed(json, "artists", [&](const JsonObject &o) { s.artists.push_back(Artist::fromJson(o)); });
    // Songs are checked one by one, so a single malformed song fails the whole reply even though
    // none are kept.
    forEachListed(json, "songs", &Song::validate);
    forEachListed(json, "albumSongs", &Song::validate);
    return s;
}

Search decodeSearchReply(std::string_view body)
{
    std::shared_ptr<JsonDocument> doc;
    try {
        doc = JsonDocument::parse(body);
    } catch (const JsonError &e) {
        throw JsonDecodeException(e.what());
    }
    // Any reader error from this point on means the shape is wrong, not the syntax, hence a
    // separate exception.
    try {
        return Search::fromJson(doc->object());
    } catch (const JsonError &e) {
        throw JsonDeserializationException(e.what());
    }
}

} // namespace orvel::search_api
