#pragma once

#include "repositories/artist_data_provider.h"

#include <QDateTime>
#include <vector>

#include <QCoroTask>

namespace orvel {

class ArtistRepository {
public:
    explicit ArtistRepository(ArtistDataProvider provider = {}) : m_provider(provider) {}

    // 99: the 30 date artists, no request. Otherwise the category's visible
    // artists by sort, from the (cached) artist document.
    QCoro::Task<std::vector<Artist>> getArtistsByCategoryId(int64_t categoryId);
    // As getArtistsByCategoryId, with the instant that counts as now for 99.
    QCoro::Task<std::vector<Artist>> getArtistsByCategoryId(int64_t categoryId, QDateTime now);

    QCoro::Task<std::vector<Artist>> fetchArtistByNameRemote(QString shortName);

private:
    ArtistDataProvider m_provider;
};

} // namespace orvel
