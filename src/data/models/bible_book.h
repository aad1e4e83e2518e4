#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <cstdint>

namespace orvel {

// One book of the Bible; 1 to 39 Old Testament, 40 and above New.
struct BibleBook {
    int64_t _id = 0;
    QString name;
    QString abbr;

    // "nameEn" (text) and "bookChapterCount" (integer) are required but not kept.
    static BibleBook fromJson(const JsonObject &json);

    bool operator==(const BibleBook &) const = default;
};

} // namespace orvel
