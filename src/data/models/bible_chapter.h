#pragma once

#include "platform/json_reader.h"

#include <cstdint>

namespace orvel {

// One chapter of a Bible book.
struct BibleChapter {
    int64_t ZBOOKID = 0;
    int64_t ZCHAPTERID = 0;

    // "Z_PK", "Z_ENT", "Z_OPT" and "ZVERSECOUNT" are required integers, not kept.
    static BibleChapter fromJson(const JsonObject &json);

    bool operator==(const BibleChapter &) const = default;
};

} // namespace orvel
