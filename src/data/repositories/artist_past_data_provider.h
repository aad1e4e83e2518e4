#pragma once

#include "models/artist_past.h"

#include <QString>
#include <vector>

#include <QCoroTask>

namespace orvel {

class ArtistPastDataProvider {
public:
    // "/<shortName>_albums.json" on the album-JSON base, in document order.
    // Not cached: every call asks again.
    QCoro::Task<std::vector<ArtistPast>> fetchArtistPastsRemote(QString shortName);
};

} // namespace orvel
