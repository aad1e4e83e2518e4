#pragma once

#include <QString>
#include <array>

namespace orvel {

// The seventeen host bases (host names without scheme, some with a leading path).
struct CdnBases {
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

    // The built-in defaults from the host table.
    static CdnBases defaults();
    bool operator==(const CdnBases &) const = default;
};

struct CdnField {
    QString CdnBases::*member;
    const char *name;      // field name, also the configuration document's key
    const char *prefKey;   // preference key
};

// The seventeen fields with their preference keys, in table order.
const std::array<CdnField, 17> &cdnFields();

inline constexpr const char *PREF_KEY_CDN_VERSION = "PREF_KEY_CDN_VERSION";
inline constexpr const char *PREF_KEY_CDN_VERSION_URL_POOL = "PREF_KEY_CDN_VERSION_URL_POOL";
inline constexpr const char *PREF_KEY_CDN_VERSION_URL = "PREF_KEY_CDN_VERSION_URL";

// Process-wide holder of the current bases. UI thread only; the background
// worker receives a snapshot instead.
class GlobalCdnConfig {
public:
    [[nodiscard]] static CdnBases &values();
    [[nodiscard]] static CdnBases snapshot() { return values(); }
    // Back to the built-in defaults (tests).
    static void reset();
};

} // namespace orvel
