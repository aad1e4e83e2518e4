#pragma once

#include "bible_edition.h"
#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace orvel {

// Where an item was played from, as the queue held it: an album (with its
// category; a Bible edition's book is an album of an edition category), a
// presenter, or nothing (a plain list). Kept with the item so it can be played
// again in the same context when it is no longer in the queue.
struct ListeningContext {
    std::optional<Album> album;
    std::optional<AlbumCategory> albumCategory;
    std::optional<Artist> artist;

    // The Bible edition whose book the queue held, from the album category.
    [[nodiscard]] std::optional<BibleEdition> bibleEdition() const;

    // Whether fromJson takes back what toJson writes (no text beyond its cap).
    [[nodiscard]] bool textsFit() const;

    // {"album": {...}, "albumCategory": {...}, "artist": {...}}, absent ones left out.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws JsonError for a wrong type, or an album and a presenter both set
    // (the queue holds one or the other).
    [[nodiscard]] static ListeningContext fromJson(const JsonObject &json);

    bool operator==(const ListeningContext &) const = default;
};

} // namespace orvel
