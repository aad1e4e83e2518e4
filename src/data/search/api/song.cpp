/*
 * Checks the key types of one search-API song object without keeping anything. A missing required
 * key or a wrong type throws from the reader, which fails the whole reply.
 */
#include "song.h"

namespace orvel::search_api {

void Song::validate(const JsonObject &json)
{
    (void)json.requiredInt("id");
    (void)json.requiredTextView("path");
    (void)json.requiredTextView("size");
    // These keys are read with the optional accessors, so absence passes, while a present value of
    // the wrong kind throws.
    for (const char *key : {"time", "artistName", "albumName", "title", "artistShortName"})
        (void)json.optionalTextView(key);
    (void)json.optionalInt("artistId");
    (void)json.optionalInt("duration");
    for (const char *key : {"hasArtistPdf", "hasArtistHtml", "hasAlbumPdf", "hasAlbumHtml"})
        (void)json.requiredBool(key);
}

} // namespace orvel::search_api
