#pragma once

#include <QString>
#include <array>

namespace orvel {

// The seventeen host bases (host names without scheme, some with a leading
// path), written once: field, preference key, built-in host, and the role path
// under a single host (ORVEL_HOSTS), and the place in the order the
// configuration document is stored in (-1: not in that document). The struct,
// the built-in table, the preference keys and the store order all come from it.
#define ORVEL_CDN_BASES(X)                                                                             \
    X(albumJson, "PREF_KEY_CDN_ALBUM_JSON", "catalog.orvel-media.net", "/cdn/albumjson", 6)               \
    X(json, "PREF_KEY_CDN_JSON", "lists.orvel-media.net", "/cdn/json", 10)                                 \
    X(audio, "PREF_KEY_CDN_AUDIO", "daily.orvel-media.net", "/cdn/audio", 7)                              \
    X(recentAudio, "PREF_KEY_CDN_RECENT_AUDIO", "recent.orvel-media.net", "/cdn/recent", 1)               \
    X(vofAudio, "PREF_KEY_CDN_VOF_AUDIO", "vof.orvel-media.net", "/cdn/vof", 13)                           \
    X(albumAudio, "PREF_KEY_CDN_ALBUM_AUDIO", "albums.orvel-media.net", "/cdn/album", 0)                  \
    X(bibleAudio, "PREF_KEY_CDN_BIBLE_AUDIO", "bible.orvel-media.net", "/cdn/bible", 2)                   \
    X(dlmAudio, "PREF_KEY_CDN_DLM_AUDIO", "dlm.orvel-media.net", "/cdn/dlm", 3)                           \
    X(keshAudio, "PREF_KEY_CDN_KESH_AUDIO", "kesh.orvel-media.net", "/cdn/kesh", 4)                       \
    X(qyotgAudio, "PREF_KEY_CDN_QYOTG_AUDIO", "qyotg.orvel-media.net", "/cdn/qyotg", 5)                   \
    X(shareAudioUrl, "PREF_KEY_CDN_SHARE_AUDIO_URL", "share.orvel-media.net", "/cdn/share", 11)            \
    X(html, "PREF_KEY_CDN_HTML", "text.orvel-media.net", "/cdn/text", 8)                                  \
    X(img, "PREF_KEY_CDN_IMAGE", "img.orvel-media.net", "/cdn/img", 9)                                    \
    X(tinyUrl, "PREF_KEY_CDN_TINYURL", "s.orvel.link", "/t", 12)                                           \
    X(webAppUrl, "PREF_KEY_CDN_WEBAPP_URL", "web.orvel-media.net", "/web", 14)                             \
    X(dtUrl, "PREF_KEY_CDN_DT_URL", "orvel-stats.net", "/analytics", 15)                                   \
    X(cdnVersionUrl, "PREF_KEY_CDN_VERSION_URL", "config.orvel-media.net", "/config/default", -1)

struct CdnBases {
#define ORVEL_CDN_MEMBER(field, prefKey, builtIn, rolePath, storeAt) QString field;
    ORVEL_CDN_BASES(ORVEL_CDN_MEMBER)
#undef ORVEL_CDN_MEMBER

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
