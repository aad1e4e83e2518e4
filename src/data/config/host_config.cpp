/*
 * Builds the application's host table in two ways with one shape. builtIn fills the seventeen CDN
 * bases from the built-in column of ORVEL_CDN_BASES, then adds a fixed configuration pool and
 * single hosts. onHost puts each role path after one host[:port] instead. Both call
 * setCatalogueHosts, so the catalogue hosts are identical under either, and current picks one of
 * the two once per process from ORVEL_HOSTS.
 */
#include "host_config.h"

namespace orvel {

namespace {

// Catalogue hosts name where a file lives, not where it is fetched, so both tables get the same
// values here.
void setCatalogueHosts(HostConfig &c)
{
    c.partnerStorageHost = QStringLiteral("partner-media.orvel-storage.net");
    c.makerStorageHost = QStringLiteral("maker-media.orvel-storage.net");
    c.dailyAudioStorageHost = QStringLiteral("daily-media.orvel-storage.net");
    c.xinYiBenStorageHost = QStringLiteral("xyb-media.orvel-storage.net");
    c.quorinStorageHost = QStringLiteral("quorin-media.orvel-storage.net");
    c.legacyBibleHost = QStringLiteral("bible-audio.orvel-legacy.net");
    c.legacyStaticBase = QStringLiteral("https://static.orvel-legacy.net/orvel-static/");
    // Built from legacyStaticBase, so it must be set after it; because the base ends in "/", this
    // gives ".../orvel-static/radio-res".
    c.legacyRadioResourcePrefix = c.legacyStaticBase + QStringLiteral("radio-res");
    c.legacyOnTheGoPrefix = c.legacyStaticBase + QStringLiteral("onthego/v1/");
    c.legacyPartnerMediaBase = QStringLiteral("https://media.partner-legacy.net/");
    c.legacyDailySite = QStringLiteral("daily.orvel-legacy.net");
    c.legacyExpositionBase = QStringLiteral("https://exposition.orvel-legacy.net");
    c.legacyStationBase = QStringLiteral("https://station.orvel-legacy.net");
    c.legacyOtherMediaBase = QStringLiteral("https://other-media.orvel-legacy.net");
    c.makerWebsiteBase = QStringLiteral("https://www.orvel-maker.net");
    c.voiceMediaHost = QStringLiteral("voice.orvel-chat.net");
}

} // namespace

HostConfig HostConfig::builtIn()
{
    HostConfig c;
// One assignment per row of ORVEL_CDN_BASES, so a row added to that table is filled here with no
// further code.
#define ORVEL_CDN_BUILT_IN(field, prefKey, builtIn, rolePath, storeAt) c.field = QStringLiteral(builtIn);
    ORVEL_CDN_BASES(ORVEL_CDN_BUILT_IN)
#undef ORVEL_CDN_BUILT_IN
    c.cdnVersionUrlPool = {
        QStringLiteral("cfg1.orvel-media.net"),      QStringLiteral("cfg2.orvel-cdn.org"),
        QStringLiteral("cfg3.orvel-mirror.net"),     QStringLiteral("cfg4.orvel-edge.net"),
        QStringLiteral("cfg5.orvel-media.net/conf"), QStringLiteral("cfg6.orvel-cdn.org/conf"),
        QStringLiteral("cfg7.orvel-mirror.net/conf"),
    };
    // With dtUrl "orvel-stats.net" this gives the analytics host "api.orvel-stats.net".
    c.analyticsHostLabel = QStringLiteral("api.");
    setCatalogueHosts(c);
    c.liveStreamAddress = QStringLiteral("https://live.orvel-media.net/lumetra/stream.mp3");
    c.searchApiHost = QStringLiteral("search.orvel-media.net");
    return c;
}

HostConfig HostConfig::onHost(const QString &hostAndPort)
{
    const QString h = hostAndPort;
    HostConfig c;
#define ORVEL_CDN_ON_HOST(field, prefKey, builtIn, rolePath, storeAt) c.field = h + QStringLiteral(rolePath);
    ORVEL_CDN_BASES(ORVEL_CDN_ON_HOST)
#undef ORVEL_CDN_ON_HOST
    c.cdnVersionUrlPool = {
        h + QStringLiteral("/config/pool1"),      h + QStringLiteral("/config/pool2"),
        h + QStringLiteral("/config/pool3"),      h + QStringLiteral("/config/pool4"),
        h + QStringLiteral("/config/pool5/conf"), h + QStringLiteral("/config/pool6/conf"),
        h + QStringLiteral("/config/pool7/conf"),
    };
    // The analytics service sits on the same host, so no label goes in front.
    c.analyticsHostLabel = QString();
    setCatalogueHosts(c);
    c.liveStreamAddress = QStringLiteral("https://") + h + QStringLiteral("/live/lumetra.mp3");
    c.searchApiHost = h + QStringLiteral("/search");
    return c;
}

const HostConfig &HostConfig::current()
{
    // Runs on the first call only, so a later change of ORVEL_HOSTS is not seen; a value of only
    // whitespace counts as unset after trimming.
    static const HostConfig table = [] {
        const QString host = qEnvironmentVariable("ORVEL_HOSTS").trimmed();
        return host.isEmpty() ? builtIn() : onHost(host);
    }();
    return table;
}

} // namespace orvel
