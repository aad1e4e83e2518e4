/*
 * Holds the process-wide CDN bases and describes their fields as a table. values() keeps one
 * function-local CdnBases, seeded on first call from HostConfig::current(); callers change it
 * through the returned reference. cdnFields pairs each member pointer with its name and preference
 * key, so code can loop over all seventeen bases instead of naming each one. reset() copies the
 * defaults back into that same object.
 */
#include "global_cdn_config.h"

#include "host_config.h"

namespace orvel {

// Copies only the seventeen bases; the host table's pool and analytics label are not part of
// CdnBases.
CdnBases CdnBases::defaults()
{
    const HostConfig &h = HostConfig::current();
    CdnBases b;
    b.albumJson = h.albumJson;
    b.json = h.json;
    b.audio = h.audio;
    b.recentAudio = h.recentAudio;
    b.vofAudio = h.vofAudio;
    b.albumAudio = h.albumAudio;
    b.bibleAudio = h.bibleAudio;
    b.dlmAudio = h.dlmAudio;
    b.keshAudio = h.keshAudio;
    b.qyotgAudio = h.qyotgAudio;
    b.shareAudioUrl = h.shareAudioUrl;
    b.html = h.html;
    b.img = h.img;
    b.tinyUrl = h.tinyUrl;
    b.webAppUrl = h.webAppUrl;
    b.dtUrl = h.dtUrl;
    b.cdnVersionUrl = h.cdnVersionUrl;
    return b;
}

const std::array<CdnField, 17> &cdnFields()
{
    // Built once on first call. Its order follows the struct's declaration order, and the array
    // size must change together with the struct when a base is added.
    static const std::array<CdnField, 17> fields{{
        {&CdnBases::albumJson, "albumJson", "PREF_KEY_CDN_ALBUM_JSON"},
        {&CdnBases::json, "json", "PREF_KEY_CDN_JSON"},
        {&CdnBases::audio, "audio", "PREF_KEY_CDN_AUDIO"},
        {&CdnBases::recentAudio, "recentAudio", "PREF_KEY_CDN_RECENT_AUDIO"},
        {&CdnBases::vofAudio, "vofAudio", "PREF_KEY_CDN_VOF_AUDIO"},
        {&CdnBases::albumAudio, "albumAudio", "PREF_KEY_CDN_ALBUM_AUDIO"},
        {&CdnBases::bibleAudio, "bibleAudio", "PREF_KEY_CDN_BIBLE_AUDIO"},
        {&CdnBases::dlmAudio, "dlmAudio", "PREF_KEY_CDN_DLM_AUDIO"},
        {&CdnBases::keshAudio, "keshAudio", "PREF_KEY_CDN_KESH_AUDIO"},
        {&CdnBases::qyotgAudio, "qyotgAudio", "PREF_KEY_CDN_QYOTG_AUDIO"},
        {&CdnBases::shareAudioUrl, "shareAudioUrl", "PREF_KEY_CDN_SHARE_AUDIO_URL"},
        {&CdnBases::html, "html", "PREF_KEY_CDN_HTML"},
        {&CdnBases::img, "img", "PREF_KEY_CDN_IMAGE"},
        {&CdnBases::tinyUrl, "tinyUrl", "PREF_KEY_CDN_TINYURL"},
        {&CdnBases::webAppUrl, "webAppUrl", "PREF_KEY_CDN_WEBAPP_URL"},
        {&CdnBases::dtUrl, "dtUrl", "PREF_KEY_CDN_DT_URL"},
        {&CdnBases::cdnVersionUrl, "cdnVersionUrl", "PREF_KEY_CDN_VERSION_URL"},
    }};
    return fields;
}

CdnBases &GlobalCdnConfig::values()
{
    // The initializer runs only on the first call, so HostConfig::current() is read at that point
    // and never again through this path.
    static CdnBases bases = CdnBases::defaults();
    return bases;
}

void GlobalCdnConfig::reset()
{
    // Assigns through the same static object, so references obtained earlier from values() see the
    // defaults afterwards.
    values() = CdnBases::defaults();
}

} // namespace orvel
