/*
 * Builds JSON bodies for usage marks and posts them to the analytics host. Each public mark pairs
 * an endpoint path with one of the two bodies. post joins the host label with the CDN's dtUrl at
 * call time, awaits the reply, and logs its status with the first 200 characters of its text.
 */
#include "abp_mark_data_provider.h"

#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "platform/console.h"
#include "platform/http.h"

#include <nlohmann/json.hpp>

namespace orvel {

QByteArray AbpMarkDataProvider::appMarkBody()
{
    // ordered_json keeps keys in insertion order, so appType is written first.
    nlohmann::ordered_json body;
    body["appType"] = kAppType;
    return QByteArray::fromStdString(body.dump());
}

QByteArray AbpMarkDataProvider::songMarkBody(const Song &song)
{
    nlohmann::ordered_json body;
    body["appType"] = kAppType;
    body["songId"] = song.id;
    // An absent member becomes JSON null rather than a missing key, so every song body has the
    // same five keys.
    body["albumId"] = song.albumId ? nlohmann::ordered_json(*song.albumId) : nlohmann::ordered_json(nullptr);
    body["artistId"] = song.artistId ? nlohmann::ordered_json(*song.artistId) : nlohmann::ordered_json(nullptr);
    // The sermonTitle key carries the song's artistName.
    body["sermonTitle"] =
        song.artistName ? nlohmann::ordered_json(song.artistName->toStdString()) : nlohmann::ordered_json(nullptr);
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<> AbpMarkDataProvider::post(QString path, QByteArray body)
{
    const QString host = HostConfig::current().analyticsHostLabel + GlobalCdnConfig::values().dtUrl;
    const QUrl url = Http::https(host, path);
    auto request = Http::postJson(url, body);
    const HttpReply reply = co_await std::move(request);
    // The reply is only logged; nothing here inspects its status.
    console(path + QStringLiteral(" -> ") + QString::number(reply.status) + QLatin1Char(' ') +
            reply.text().left(200));
}

QCoro::Task<> AbpMarkDataProvider::markAppOpened()
{
    return post(QStringLiteral("/api/app/app/mark-app-opened"), appMarkBody());
}

QCoro::Task<> AbpMarkDataProvider::markAppShared()
{
    return post(QStringLiteral("/api/app/app/mark-app-shared"), appMarkBody());
}

QCoro::Task<> AbpMarkDataProvider::markSongPlayed(const Song &song)
{
    // The body is built before the post starts and passed by value, so the song need not outlive
    // the returned task.
    return post(QStringLiteral("/api/app/song/mark-song-played"), songMarkBody(song));
}

QCoro::Task<> AbpMarkDataProvider::markSongShared(const Song &song)
{
    return post(QStringLiteral("/api/app/song/mark-song-shared"), songMarkBody(song));
}

QCoro::Task<> AbpMarkDataProvider::markSongDownloaded(const Song &song)
{
    return post(QStringLiteral("/api/app/song/mark-song-downloaded"), songMarkBody(song));
}

} // namespace orvel
