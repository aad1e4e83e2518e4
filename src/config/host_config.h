#pragma once

#include <QString>
#include <QStringList>

namespace orvel {

// Every built-in host, address and label of the application, in one table.
// ORVEL_HOSTS=host[:port] replaces all of them by role paths on that one host,
// so the whole application can run against the stand-in services.
struct HostConfig {
    // Built-in defaults of the seventeen CDN bases.
    QString albumJson;
    QString json;
    QString audio;
    QString recentAudio;
    QString vofAudio;
    QString albumAudio;
    QString bibleAudio;
    QString dlmAudio;
    QString keshAudio;
    QString qyotgAudio;
    QString shareAudioUrl;
    QString html;
    QString img;
    QString tinyUrl;
    QString webAppUrl;
    QString dtUrl;
    QString cdnVersionUrl;

    // The configuration-host pool, in its fixed order: four bare hosts, then
    // three with the leading path "/conf".
    QStringList cdnVersionUrlPool;

    // Put in front of dtUrl to make the analytics host.
    QString analyticsHostLabel;

    // The table in force (built-in, or the override named by ORVEL_HOSTS).
    static const HostConfig &current();
    static HostConfig builtIn();
    // The same roles, all served by one host[:port] under role paths.
    static HostConfig onHost(const QString &hostAndPort);
};

} // namespace orvel
