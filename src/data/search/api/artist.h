#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace orvel::search_api {

struct Artist {
    int64_t id = 0;
    QString name;
    std::optional<QString> onWord;
    QString artMedium;
    QString shortName;
    std::optional<QString> cbox;

    // "artistCategoryId" (required), "stoped" and "past" are type-checked, not kept.
    static Artist fromJson(const JsonObject &json);
    bool operator==(const Artist &) const = default;
};

} // namespace orvel::search_api
