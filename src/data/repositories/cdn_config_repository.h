/*
 * Forwards each of its three CDN configuration tasks unchanged to the CdnConfigDataProvider it
 * holds by value, adding no state of its own.
 */
#pragma once

#include "cdn_config_data_provider.h"

namespace orvel {

class CdnConfigRepository {
public:
    QCoro::Task<> seedCdnVersionUrlPool() { return m_provider.seedCdnVersionUrlPool(); }
    QCoro::Task<> fetchCdnConfigRemote() { return m_provider.fetchCdnConfigRemote(); }
    QCoro::Task<> updateCdnVersionUrls() { return m_provider.updateCdnVersionUrls(); }

private:
    CdnConfigDataProvider m_provider;
};

} // namespace orvel
