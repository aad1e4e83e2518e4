#pragma once

#include "platform/json_reader.h"

#include <optional>

namespace orvel {

// The version document, e.g. {"cdnVersion": 12}; other keys are ignored.
struct CdnVersion {
    std::optional<int64_t> cdnVersion;

    static CdnVersion fromJson(const JsonObject &json) { return {json.optionalInt("cdnVersion")}; }
};

} // namespace orvel
