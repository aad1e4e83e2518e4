/*
 * A single fixed table gives each of CdnConfig's sixteen optional texts both a JSON key and a
 * preference key. fromJson reads a config document by walking that table.
 */
#include "cdn_config.h"

namespace orvel {

const std::array<CdnConfig::Member, 16> &CdnConfig::storeOrder()
{
    // A function-local static, built once on first call. Its order is the stored order, which
    // differs from the order the struct declares its members.
    static const std::array<Member, 16> order{{
        {&CdnConfig::albumAudio, "albumAudio", "PREF_KEY_CDN_ALBUM_AUDIO"},
        {&CdnConfig::recentAudio, "recentAudio", "PREF_KEY_CDN_RECENT_AUDIO"},
        {&CdnConfig::bibleAudio, "bibleAudio", "PREF_KEY_CDN_BIBLE_AUDIO"},
        {&CdnConfig::dlmAudio, "dlmAudio", "PREF_KEY_CDN_DLM_AUDIO"},
        {&CdnConfig::keshAudio, "keshAudio", "PREF_KEY_CDN_KESH_AUDIO"},
        {&CdnConfig::qyotgAudio, "qyotgAudio", "PREF_KEY_CDN_QYOTG_AUDIO"},
        {&CdnConfig::albumJson, "albumJson", "PREF_KEY_CDN_ALBUM_JSON"},
        {&CdnConfig::audio, "audio", "PREF_KEY_CDN_AUDIO"},
        {&CdnConfig::html, "html", "PREF_KEY_CDN_HTML"},
        {&CdnConfig::img, "img", "PREF_KEY_CDN_IMAGE"},
        {&CdnConfig::json, "json", "PREF_KEY_CDN_JSON"},
        {&CdnConfig::shareAudioUrl, "shareAudioUrl", "PREF_KEY_CDN_SHARE_AUDIO_URL"},
        {&CdnConfig::tinyUrl, "tinyUrl", "PREF_KEY_CDN_TINYURL"},
        {&CdnConfig::vofAudio, "vofAudio", "PREF_KEY_CDN_VOF_AUDIO"},
        {&CdnConfig::webAppUrl, "webAppUrl", "PREF_KEY_CDN_WEBAPP_URL"},
        {&CdnConfig::dtUrl, "dtUrl", "PREF_KEY_CDN_DT_URL"},
    }};
    return order;
}

CdnConfig CdnConfig::fromJson(const JsonObject &json)
{
    CdnConfig c;
    for (const auto &m : storeOrder())
        c.*(m.member) = json.optionalText(m.key);
    return c;
}

} // namespace orvel
