/*
 * Makes artists from catalogue JSON, from search results and for a calendar day, and writes the
 * share-link form. Each path fills only the fields its source has, and the day pseudo-artist takes
 * all its fields from the date itself.
 */
#include "artist.h"

#include "search/api/artist.h"
#include "utils/date_util.h"

namespace orvel {

Artist Artist::fromJson(const JsonObject &json)
{
    Artist a;
    a.id = json.requiredInt("id");
    a.sort = json.requiredInt("sort");
    a.artistCategoryId = json.optionalInt("artistCategoryId");
    a.name = json.requiredText("name");
    a.oneword = json.requiredText("oneword");
    a.shortName = json.requiredText("shortName");
    a.artMedium = json.optionalText("artMedium");
    a.hidden = json.optionalBool("hidden");
    a.past = json.optionalBool("past");
    a.cbox = json.optionalText("cbox");
    return a;
}

Artist Artist::fromApiModel(const search_api::Artist &artist)
{
    Artist a;
    a.id = artist.id;
    a.sort = 0;
    a.name = artist.name;
    // A missing one word becomes an empty text, because the field is not optional here.
    a.oneword = artist.onWord.value_or(QString());
    a.shortName = artist.shortName;
    a.artMedium = artist.artMedium;
    a.cbox = artist.cbox;
    return a;
}

Artist Artist::forDay(const QDate &day)
{
    const QString digits = day.toString(QStringLiteral("yyyyMMdd"));
    Artist a;
    // The id is the year times 10 000 plus the month times 100 plus the day, which gives the same
    // digits as the name for four-digit years.
    a.id = int64_t(day.year()) * 10000 + day.month() * 100 + day.day();
    a.sort = 1;
    a.name = digits;
    a.shortName = digits;
    // weeks receives QDate's weekday number, where Monday is 1 and Sunday is 7.
    a.oneword = weeks(day.dayOfWeek());
    return a;
}

nlohmann::ordered_json Artist::toLinkJson() const
{
    // Absent optional texts become null rather than being left out, so every link carries all
    // eight keys.
    auto text = [](const std::optional<QString> &v) -> nlohmann::ordered_json {
        return v ? nlohmann::ordered_json(v->toStdString()) : nlohmann::ordered_json(nullptr);
    };
    // Keys are set one by one on an ordered_json, which writes them in insertion order.
    nlohmann::ordered_json j;
    j["id"] = id;
    j["name"] = name.toStdString();
    j["oneword"] = oneword.toStdString();
    j["artMedium"] = text(artMedium);
    j["shortName"] = shortName.toStdString();
    j["artistCategoryId"] = artistCategoryId ? nlohmann::ordered_json(*artistCategoryId) : nlohmann::ordered_json(nullptr);
    j["sort"] = sort;
    j["past"] = past ? nlohmann::ordered_json(*past) : nlohmann::ordered_json(nullptr);
    return j;
}

} // namespace orvel
