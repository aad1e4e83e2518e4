/*
 * Builds a BibleChapter from JSON, checking four integer keys before keeping the book and chapter
 * ids.
 */
#include "bible_chapter.h"

namespace orvel {

BibleChapter BibleChapter::fromJson(const JsonObject &json)
{
    for (const char *key : {"Z_PK", "Z_ENT", "Z_OPT", "ZVERSECOUNT"})
        (void)json.requiredInt(key);
    BibleChapter c;
    c.ZBOOKID = json.requiredInt("ZBOOKID");
    c.ZCHAPTERID = json.requiredInt("ZCHAPTERID");
    return c;
}

} // namespace orvel
