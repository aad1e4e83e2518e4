#pragma once

#include "repositories/tiny_url_data_provider.h"

namespace orvel {

class TinyUrlRepository {
public:
    explicit TinyUrlRepository(TinyUrlDataProvider provider = {}) : m_provider(provider) {}

    // The short code, or the full link when the service gives none.
    QCoro::Task<QString> fetchTinyUrlRemote(QString fullUrl) { return m_provider.fetchTinyUrlRemote(std::move(fullUrl)); }

private:
    TinyUrlDataProvider m_provider;
};

} // namespace orvel
