#pragma once

#include "platform/json_reader.h"

namespace orvel::search_api {

// Elements of "songs" and "albumSongs": checked, never kept.
struct Song {
    static void validate(const JsonObject &json);
};

} // namespace orvel::search_api
