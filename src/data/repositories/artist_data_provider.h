#pragma once

#include "models/artist.h"

#include <QDateTime>
#include <QString>
#include <vector>

#include <QCoroTask>

namespace orvel {

// Reads "artist.json" from the album-JSON base. Stateless apart from the
// process-wide cachedArtists, filled by the first non-empty reply.
class ArtistDataProvider {
public:
    // Every artist, hidden ones included, in document order.
    QCoro::Task<std::vector<Artist>> fetchArtistsRemote();
    // Every artist with exactly that shortName, hidden ones included.
    QCoro::Task<std::vector<Artist>> fetchArtistByNameRemote(QString shortName);
    // The 30 date artists, today first (no request). `now` is for tests.
    [[nodiscard]] std::vector<Artist> get90DayArtists(const QDateTime &now = QDateTime::currentDateTime()) const;

    // Test use only: empties cachedArtists.
    static void resetCacheForTesting();
};

} // namespace orvel
