#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace orvel {

// One entry of the configuration-host pool.
struct CdnVersionUrl {
    QString url;
    int64_t failedCount = 0;

    static CdnVersionUrl fromJson(const JsonObject &json)
    {
        return {json.requiredText("url"), json.requiredInt("failedCount")};
    }
    // Members in the order "failedCount", "url".
    [[nodiscard]] nlohmann::ordered_json toJson() const
    {
        nlohmann::ordered_json j;
        j["failedCount"] = failedCount;
        j["url"] = url.toStdString();
        return j;
    }
    bool operator==(const CdnVersionUrl &) const = default;
};

} // namespace orvel
