#pragma once

#include "platform/json_reader.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvel {

namespace search_api {
struct Artist;
}

// The live-stream channel's artist id; its one song is a stream without a length.
inline constexpr int64_t kLiveStreamArtistId = 1000;

// A presenter. Special ids: 49 (shipped song list), 1000 (live stream),
// above 2000 (song document named by id; every date artist).
struct Artist {
    int64_t id = 0;
    int64_t sort = 0;
    std::optional<int64_t> artistCategoryId;
    QString name;
    QString oneword;
    QString shortName;
    std::optional<QString> artMedium;
    std::optional<bool> hidden; // presence hides the artist, whatever the value
    std::optional<bool> past;   // presence offers past albums, whatever the value
    std::optional<QString> cbox;

    // Throws JsonError on a missing required key or a wrong type.
    static Artist fromJson(const JsonObject &json);

    // A search result as the catalogue opens it: oneword "" when the API has
    // none, sort 0; artistCategoryId, hidden and past stay absent.
    static Artist fromApiModel(const search_api::Artist &artist);

    // The pseudo-artist of one local calendar day: id yyyyMMdd, sort 1,
    // name and shortName the eight digits, oneword the weekday name.
    static Artist forDay(const QDate &day);

    // The form carried in share links: exactly "id", "name", "oneword",
    // "artMedium", "shortName", "artistCategoryId", "sort", "past" in that
    // order, absent values as null. "hidden" and "cbox" are not written.
    [[nodiscard]] nlohmann::ordered_json toLinkJson() const;

    bool operator==(const Artist &) const = default;
};

} // namespace orvel
