#include "artist_util.h"

#include <algorithm>

namespace orvel {

std::vector<Artist> filterArtistByCategoryId(const std::vector<Artist> &artists, int64_t categoryId)
{
    std::vector<Artist> kept;
    for (const Artist &artist : artists) {
        if (artist.artistCategoryId == categoryId && !artist.hidden)
            kept.push_back(artist);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Artist &a, const Artist &b) { return a.sort < b.sort; });
    return kept;
}

std::vector<Artist> filterArtistByArtistShortName(const std::vector<Artist> &artists, const QString &shortName)
{
    std::vector<Artist> kept;
    for (const Artist &artist : artists) {
        if (artist.shortName == shortName)
            kept.push_back(artist);
    }
    return kept;
}

std::vector<Artist> dayArtists(const QDateTime &now)
{
    // Whole calendar days rather than steps of 24 hours: across a daylight-saving
    // change a 24-hour step skips or repeats a local day.
    const QDate today = now.date();
    std::vector<Artist> days;
    days.reserve(30);
    for (int i = 0; i < 30; ++i)
        days.push_back(Artist::forDay(today.addDays(-i)));
    return days;
}

} // namespace orvel
