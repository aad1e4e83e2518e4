#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <array>
#include <optional>

namespace orvel {

// The configuration document: sixteen optional text members.
struct CdnConfig {
    std::optional<QString> audio, vofAudio, albumAudio, recentAudio, bibleAudio, dlmAudio, keshAudio, qyotgAudio,
        shareAudioUrl, json, albumJson, html, img, tinyUrl, webAppUrl, dtUrl;

    // Any member of another type than text (null aside) fails the document.
    static CdnConfig fromJson(const JsonObject &json);

    struct Member {
        std::optional<QString> CdnConfig::*member;
        const char *key;
        const char *prefKey;
    };
    // The members in the order they are stored.
    static const std::array<Member, 16> &storeOrder();
};

} // namespace orvel
