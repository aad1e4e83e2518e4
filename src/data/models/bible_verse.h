#pragma once

#include "platform/json_reader.h"

#include <QString>
#include <optional>

namespace orvel {

// One verse, or a heading row when `verse` is "0".
struct BibleVerse {
    QString book;    // decimal digits, as written in the file ("01" is book 1)
    QString chapter; // decimal digits
    QString verse;
    QString con;     // Chinese text
    std::optional<QString> conEsv;

    // "_id" (required text) and "selected" (optional boolean) are checked, not kept.
    static BibleVerse fromJson(const JsonObject &json);

    bool operator==(const BibleVerse &) const = default;
};

} // namespace orvel
