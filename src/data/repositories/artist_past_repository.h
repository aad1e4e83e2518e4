/*
 * Passes artist past-album lookups straight to ArtistPastDataProvider and adds no filtering or
 * caching, so each call asks the server again.
 */
#pragma once

#include "repositories/artist_past_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

class ArtistPastRepository {
public:
    explicit ArtistPastRepository(ArtistPastDataProvider provider = {}) : m_provider(provider) {}

    QCoro::Task<std::vector<ArtistPast>> getArtistPasts(QString shortName)
    {
        return m_provider.fetchArtistPastsRemote(std::move(shortName));
    }

private:
    ArtistPastDataProvider m_provider;
};

} // namespace orvel
