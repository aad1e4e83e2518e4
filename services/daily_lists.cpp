/*
 * Builds one day's list of programme episodes as JSON, reading the programmes file fresh on every
 * call. listFor checks that the eight digits form a real calendar day between kDaysBack days
 * before the local today and today. It then loads the file, which may be a bare array or an object
 * holding a storage host and the array. Each programme object becomes one entry whose audio
 * address joins the storage host, the programme code and the two-digit year, month and day. Any
 * malformed programme fails the whole list rather than being skipped.
 */
#include "daily_lists.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>

namespace orvel::services {

namespace chr = std::chrono;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Where the daily programmes live in catalogue addresses: the app's
// dailyAudioStorageHost (src/data/config/host_config.cpp). programmes.json may name
// it with "storageHost".
constexpr const char *kDefaultStorageHost = "daily-media.orvel-storage.net";
// Caps the entries per day so the position fits the two digits that sermon_id reserves for it (day
// number times 100 plus 1 to 99).
constexpr size_t kMaxProgrammes = 99;

// Accepts exactly eight ASCII digits; year_month_day::ok then rejects a month of 00 or 13, or a
// day past the month's end such as 31 in a 30-day month.
std::optional<chr::year_month_day> parseDay(const std::string &digits)
{
    if (digits.size() != 8 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const chr::year_month_day day{chr::year{std::stoi(digits.substr(0, 4))},
                                  chr::month{static_cast<unsigned>(std::stoi(digits.substr(4, 2)))},
                                  chr::day{static_cast<unsigned>(std::stoi(digits.substr(6, 2)))}};
    if (!day.ok())
        return std::nullopt;
    return day;
}

// Today is the local calendar day, not the UTC one, so the window moves at local midnight.
chr::year_month_day localToday(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    return chr::year_month_day{chr::year{local.tm_year + 1900}, chr::month{static_cast<unsigned>(local.tm_mon + 1)},
                               chr::day{static_cast<unsigned>(local.tm_mday)}};
}

// Pads to two digits, so 5 gives 05 and 12 stays 12; used for the month, the day and the year
// modulo 100.
std::string twoDigits(unsigned value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Codes are 1 to 16 lowercase ASCII letters or digits, so they go straight into the audio file
// name.
bool isProgrammeCode(const std::string &code)
{
    return !code.empty() && code.size() <= 16 &&
           code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
}

} // namespace

DailyLists::DailyLists(std::filesystem::path programmesFile, std::string selfHost)
    : m_programmesFile(std::move(programmesFile)), m_selfHost(std::move(selfHost))
{
}

DailyLists::Result DailyLists::listFor(const std::string &yyyymmdd, std::time_t now) const
{
    const auto day = parseDay(yyyymmdd);
    if (!day)
        return {Outcome::OutOfWindow, "no such date\n"};
    const chr::sys_days today{localToday(now)};
    const chr::sys_days asked{*day};
    // The window is inclusive: with today as day D, day D minus 30 still has a list, while D minus
    // 31 and any future day do not.
    if (asked > today || asked < today - chr::days{kDaysBack})
        return {Outcome::OutOfWindow, "no list for that date\n"};

    std::ifstream in(m_programmesFile, std::ios::binary);
    if (!in)
        return {Outcome::NoProgrammes, "no daily programmes\n"};
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing without exceptions means text that is not JSON yields a discarded value, which is
    // neither object nor array and so ends at the "no list" answer below.
    const json document = json::parse(text.str(), nullptr, false);
    // Either a list of programmes or {"storageHost": ..., "programmes": [...]}.
    std::string storageHost = kDefaultStorageHost;
    const json *programmes = &document;
    if (document.is_object()) {
        if (const auto it = document.find("storageHost"); it != document.end() && it->is_string())
            storageHost = it->get<std::string>();
        const auto it = document.find("programmes");
        if (it == document.end())
            return {Outcome::BadProgrammes, "programmes.json has no \"programmes\"\n"};
        programmes = &*it;
    }
    if (!programmes->is_array())
        return {Outcome::BadProgrammes, "programmes.json holds no list of programmes\n"};

    const unsigned y = static_cast<unsigned>(static_cast<int>(day->year()));
    const unsigned m = static_cast<unsigned>(day->month());
    const unsigned d = static_cast<unsigned>(day->day());
    // yymmdd keeps only the last two year digits (a year ending in 05 gives 05), while isoDate
    // keeps all four with dashes between the parts.
    const std::string yymmdd = twoDigits(y % 100) + twoDigits(m) + twoDigits(d);
    const std::string isoDate = std::to_string(y) + "-" + twoDigits(m) + "-" + twoDigits(d);
    const std::string chineseDate = std::to_string(y) + "年" + std::to_string(m) + "月" + std::to_string(d) + "日";
    // The eight digits as a number; multiplying by 100 below leaves room for the position, so the
    // third programme of day number N gets N*100+3.
    const long long dayNumber = std::stoll(yyyymmdd);

    ordered_json list = ordered_json::array();
    size_t index = 0;
    for (const auto &programme : *programmes) {
        // Entries past the cap are dropped before they are checked, so a bad programme after the
        // 99th does not fail the list.
        if (index >= kMaxProgrammes)
            break;
        if (!programme.is_object())
            return {Outcome::BadProgrammes, "a programme is not an object\n"};
        const auto text = [&](const char *key) {
            const auto it = programme.find(key);
            return (it != programme.end() && it->is_string()) ? it->get<std::string>() : std::string();
        };
        const std::string code = text("code");
        if (!isProgrammeCode(code))
            return {Outcome::BadProgrammes, "a programme has no usable \"code\"\n"};
        // Title falls back to the code and series to the title, so a programme with only a code
        // still fills both.
        const std::string title = text("title").empty() ? code : text("title");
        const std::string series = text("series").empty() ? title : text("series");
        std::string avatar = text("avatar");
        // Absolute avatar addresses pass through; a bare name, or an empty one replaced by a
        // default image, is served from this server's /cdn/img.
        if (avatar.rfind("https://", 0) != 0 && avatar.rfind("http://", 0) != 0)
            avatar = "https://" + m_selfHost + "/cdn/img/" + (avatar.empty() ? std::string("orvl.png") : avatar);

        ordered_json item;
        item["url"] = "https://" + storageHost + "/" + code + yymmdd + ".mp3";
        // Day and position: unique across the whole window, decimal digits as text.
        item["sermon_id"] = std::to_string(dayNumber * 100 + static_cast<long long>(index) + 1);
        item["series_title"] = series;
        item["sermon_publish_up"] = isoDate;
        item["sermon_notes"] = title + "（" + chineseDate + "）";
        item["avatar_sq"] = avatar;
        // Only boolean flags are copied; a missing key or any other type leaves the flag out of
        // the entry.
        for (const char *flag : {"hasAlbumHtml", "hasArtistHtml"}) {
            if (const auto it = programme.find(flag); it != programme.end() && it->is_boolean())
                item[flag] = *it;
        }
        list.push_back(std::move(item));
        ++index;
    }
    return {Outcome::Ok, list.dump()};
}

} // namespace orvel::services
