#pragma once

#include "global_cdn_config.h"

#include <QString>
#include <QStringList>

namespace orvel {

// Every built-in host, address and label of the application, in one table.
// ORVEL_HOSTS=host[:port] replaces all of them by role paths on that one host,
// so the whole application can run against the stand-in services.
struct HostConfig : CdnBases {
    // The seventeen CDN bases are the inherited fields (their list is in
    // global_cdn_config.h); the rest are fixed hosts and labels.

    // The configuration-host pool, in its fixed order: four bare hosts, then
    // three with the leading path "/conf".
    QStringList cdnVersionUrlPool;

    // Put in front of dtUrl to make the analytics host.
    QString analyticsHostLabel;

    // Hosts named inside catalogue addresses. These identify where a file lives
    // and are rewritten onto the CDN bases; the host override leaves them alone.
    QString partnerStorageHost;
    QString makerStorageHost;
    QString dailyAudioStorageHost;
    QString xinYiBenStorageHost;
    QString quorinStorageHost;
    QString legacyBibleHost;
    QString legacyStaticBase;          // scheme, host and account folder, ends in "/"
    QString legacyRadioResourcePrefix; // legacyStaticBase + start of the radio-resource names
    QString legacyOnTheGoPrefix;       // legacyStaticBase + on-the-go folder + version folder + "/"
    QString legacyPartnerMediaBase;    // scheme and host, ends in "/"
    QString legacyDailySite;           // host name only
    QString legacyExpositionBase;      // scheme and host, no trailing "/"
    QString legacyStationBase;         // scheme and host, no trailing "/"
    QString legacyOtherMediaBase;      // scheme and host, no trailing "/"
    QString makerWebsiteBase;          // scheme and host, no trailing "/"
    QString voiceMediaHost;

    // Full address of the live stream (artist 1000).
    QString liveStreamAddress;

    // Host (with optional leading path) of the search API.
    QString searchApiHost;

    // The table in force (built-in, or the override named by ORVEL_HOSTS).
    static const HostConfig &current();
    static HostConfig builtIn();
    // The same roles, all served by one host[:port] under role paths.
    static HostConfig onHost(const QString &hostAndPort);
};

} // namespace orvel
