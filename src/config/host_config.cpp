/*
 * Builds the table of host bases in two ways. builtIn() holds fixed host names. onHost() derives
 * every role as one host[:port] followed by a role path. current() chooses between the two once,
 * from the ORVEL_HOSTS environment variable, and hands out a reference to a static table that
 * lives for the whole process.
 */
#include "host_config.h"

namespace orvel {

HostConfig HostConfig::builtIn()
{
    HostConfig c;
    c.albumJson = QStringLiteral("catalog.orvel-media.net");
    c.json = QStringLiteral("lists.orvel-media.net");
    c.audio = QStringLiteral("daily.orvel-media.net");
    c.recentAudio = QStringLiteral("recent.orvel-media.net");
    c.vofAudio = QStringLiteral("vof.orvel-media.net");
    c.albumAudio = QStringLiteral("albums.orvel-media.net");
    c.bibleAudio = QStringLiteral("bible.orvel-media.net");
    c.dlmAudio = QStringLiteral("dlm.orvel-media.net");
    c.keshAudio = QStringLiteral("kesh.orvel-media.net");
    c.qyotgAudio = QStringLiteral("qyotg.orvel-media.net");
    c.shareAudioUrl = QStringLiteral("share.orvel-media.net");
    c.html = QStringLiteral("text.orvel-media.net");
    c.img = QStringLiteral("img.orvel-media.net");
    c.tinyUrl = QStringLiteral("s.orvel.link");
    c.webAppUrl = QStringLiteral("web.orvel-media.net");
    c.dtUrl = QStringLiteral("orvel-stats.net");
    c.cdnVersionUrl = QStringLiteral("config.orvel-media.net");
    // The pool's order is fixed: four bare hosts first, then three ending in "/conf".
    c.cdnVersionUrlPool = {
        QStringLiteral("cfg1.orvel-media.net"),      QStringLiteral("cfg2.orvel-cdn.org"),
        QStringLiteral("cfg3.orvel-mirror.net"),     QStringLiteral("cfg4.orvel-edge.net"),
        QStringLiteral("cfg5.orvel-media.net/conf"), QStringLiteral("cfg6.orvel-cdn.org/conf"),
        QStringLiteral("cfg7.orvel-mirror.net/conf"),
    };
    // Placed in front of dtUrl to form the analytics host.
    c.analyticsHostLabel = QStringLiteral("api.");
    return c;
}

// The argument is used exactly as given, with no check. For "localhost:8080", albumJson becomes
// "localhost:8080/cdn/albumjson" and the fifth pool entry becomes
// "localhost:8080/config/pool5/conf".
HostConfig HostConfig::onHost(const QString &hostAndPort)
{
    const QString h = hostAndPort;
    HostConfig c;
    c.albumJson = h + QStringLiteral("/cdn/albumjson");
    c.json = h + QStringLiteral("/cdn/json");
    c.audio = h + QStringLiteral("/cdn/audio");
    c.recentAudio = h + QStringLiteral("/cdn/recent");
    c.vofAudio = h + QStringLiteral("/cdn/vof");
    c.albumAudio = h + QStringLiteral("/cdn/album");
    c.bibleAudio = h + QStringLiteral("/cdn/bible");
    c.dlmAudio = h + QStringLiteral("/cdn/dlm");
    c.keshAudio = h + QStringLiteral("/cdn/kesh");
    c.qyotgAudio = h + QStringLiteral("/cdn/qyotg");
    c.shareAudioUrl = h + QStringLiteral("/cdn/share");
    c.html = h + QStringLiteral("/cdn/text");
    c.img = h + QStringLiteral("/cdn/img");
    c.tinyUrl = h + QStringLiteral("/t");
    c.webAppUrl = h + QStringLiteral("/web");
    c.dtUrl = h + QStringLiteral("/analytics");
    c.cdnVersionUrl = h + QStringLiteral("/config/default");
    c.cdnVersionUrlPool = {
        h + QStringLiteral("/config/pool1"),      h + QStringLiteral("/config/pool2"),
        h + QStringLiteral("/config/pool3"),      h + QStringLiteral("/config/pool4"),
        h + QStringLiteral("/config/pool5/conf"), h + QStringLiteral("/config/pool6/conf"),
        h + QStringLiteral("/config/pool7/conf"),
    };
    // The analytics service sits on the same host, so no label goes in front.
    c.analyticsHostLabel = QString();
    return c;
}

const HostConfig &HostConfig::current()
{
    // The lambda runs once, on the first call, so later changes to ORVEL_HOSTS have no effect.
    // Because of trimmed(), a value of only spaces counts as unset and selects builtIn().
    static const HostConfig table = [] {
        const QString host = qEnvironmentVariable("ORVEL_HOSTS").trimmed();
        return host.isEmpty() ? builtIn() : onHost(host);
    }();
    return table;
}

} // namespace orvel
