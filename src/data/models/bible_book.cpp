/*
 * Builds a BibleBook from JSON, keeping the id, name and abbreviation and checking the other two
 * required keys.
 */
#include "bible_book.h"

namespace orvel {

BibleBook BibleBook::fromJson(const JsonObject &json)
{
    BibleBook b;
    b._id = json.requiredInt("_id");
    b.name = json.requiredText("name");
    b.abbr = json.requiredText("abbr");
    (void)json.requiredText("nameEn");
    (void)json.requiredInt("bookChapterCount");
    return b;
}

} // namespace orvel
