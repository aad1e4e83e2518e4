/*
 * Forwards the app-opened and app-shared marks to its own AbpMarkDataProvider.
 */
#pragma once

#include "abp_mark_data_provider.h"

namespace orvel {

class AbpMarkRepository {
public:
    QCoro::Task<> markAppOpened() { return m_provider.markAppOpened(); }
    QCoro::Task<> markAppShared() { return m_provider.markAppShared(); }

private:
    AbpMarkDataProvider m_provider;
};

} // namespace orvel
