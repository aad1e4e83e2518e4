/*
 * Builds a BibleVerse from JSON, checking "_id" and "selected" first and keeping the four required
 * texts and the optional "conEsv".
 */
#include "bible_verse.h"

namespace orvel {

BibleVerse BibleVerse::fromJson(const JsonObject &json)
{
    (void)json.requiredText("_id");
    json.expectOptional("selected", simdjson::dom::element_type::BOOL);
    BibleVerse v;
    v.book = json.requiredText("book");
    v.chapter = json.requiredText("chapter");
    v.verse = json.requiredText("verse");
    v.con = json.requiredText("con");
    v.conEsv = json.optionalText("conEsv");
    return v;
}

} // namespace orvel
