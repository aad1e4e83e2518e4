/*
 * Forwards each usage mark unchanged to its own AbpMarkDataProvider. The repository adds no state
 * or behaviour of its own.
 */
#pragma once

#include "abp_mark_data_provider.h"

namespace orvel {

class AbpMarkRepository {
public:
    QCoro::Task<> markAppOpened() { return m_provider.markAppOpened(); }
    QCoro::Task<> markAppShared() { return m_provider.markAppShared(); }
    QCoro::Task<> markSongPlayed(const Song &song) { return m_provider.markSongPlayed(song); }
    QCoro::Task<> markSongShared(const Song &song) { return m_provider.markSongShared(song); }
    QCoro::Task<> markSongDownloaded(const Song &song) { return m_provider.markSongDownloaded(song); }

private:
    AbpMarkDataProvider m_provider;
};

} // namespace orvel
