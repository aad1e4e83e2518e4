#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <optional>
#include <string_view>

namespace orvel {

// The short-link service's reply.
struct TinyUrl {
    std::optional<QString> tinyUrl;

    // Throws JsonError when "tinyUrl" is there but not text.
    static TinyUrl fromJson(const JsonObject &json);

    // The short code a reply body carries, or nullopt when it carries none that
    // can be used: not a JSON object, no "tinyUrl" text, an empty one, or one
    // with characters outside the unreserved URI set. The code ends up in a
    // shared link and message, so a "/", "?", space or line break from the
    // service must not change either.
    static std::optional<QString> shortCodeFromReply(std::string_view body);

    bool operator==(const TinyUrl &) const = default;
};

} // namespace orvel
