#pragma once

#include "models/song.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace orvel {

// Posts usage marks to the analytics service. Each post throws on failure.
class AbpMarkDataProvider {
public:
    // Application-type code of this desktop application, sent in every mark.
    static constexpr int kAppType = 6;

    QCoro::Task<> markAppOpened();
    QCoro::Task<> markAppShared();

    // Song marks.
    QCoro::Task<> markSongPlayed(const Song &song);
    QCoro::Task<> markSongShared(const Song &song);
    QCoro::Task<> markSongDownloaded(const Song &song);

    // "https://" + label + dtUrl + path, with dtUrl read at the moment of the post.
    static QCoro::Task<> post(QString path, QByteArray body);
    static QByteArray appMarkBody();
    // {"appType": 6, "songId", "albumId", "artistId", "sermonTitle"} in that
    // order; absent song members are JSON null.
    static QByteArray songMarkBody(const Song &song);
};

} // namespace orvel
