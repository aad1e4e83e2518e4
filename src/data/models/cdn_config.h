#pragma once

#include "config/global_cdn_config.h"
#include "platform/json_reader.h"

#include <QString>
#include <array>
#include <optional>

namespace orvel {

// The configuration document: sixteen optional text members, the CDN bases
// that have a place in the store order (cdnVersionUrl is never read from it).
struct CdnConfig {
#define ORVEL_CDN_CONFIG_MEMBER(field, prefKey, builtIn, rolePath, storeAt) std::optional<QString> field;
    ORVEL_CDN_BASES(ORVEL_CDN_CONFIG_MEMBER)
#undef ORVEL_CDN_CONFIG_MEMBER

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
