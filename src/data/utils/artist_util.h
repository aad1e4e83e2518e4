#pragma once

#include "models/artist.h"

#include <QDateTime>
#include <vector>

namespace orvel {

// The artists of one category that carry no "hidden" key (any value hides),
// by ascending `sort`; ties keep list order.
[[nodiscard]] std::vector<Artist> filterArtistByCategoryId(const std::vector<Artist> &artists, int64_t categoryId);

// Every artist whose shortName equals `shortName` exactly, hidden ones included, in list order.
[[nodiscard]] std::vector<Artist> filterArtistByArtistShortName(const std::vector<Artist> &artists,
                                                                const QString &shortName);

// The 30 date artists from the calendar day of `now` back 29 days, newest first.
// Days are counted in the time zone of `now` (local time by default).
[[nodiscard]] std::vector<Artist> dayArtists(const QDateTime &now);

} // namespace orvel
