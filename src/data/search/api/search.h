#pragma once

#include "platform/json_reader.h"
#include "search/api/album.h"
#include "search/api/artist.h"
#include "search/api/song.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace orvel::search_api {

// The search API's reply.
struct Search {
    std::vector<Album> albums;
    std::vector<Artist> artists;

    // Missing or null lists are empty; every element must be an object.
    static Search fromJson(const JsonObject &json);
    bool operator==(const Search &) const = default;
};

// The reply body is not JSON.
class JsonDecodeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON is not a search reply (not an object, a key missing or of another type).
class JsonDeserializationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a search reply body; throws one of the two exceptions above.
Search decodeSearchReply(std::string_view body);

} // namespace orvel::search_api
