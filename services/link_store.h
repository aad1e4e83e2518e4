#pragma once

#include "sqlite_db.h"

#include <mutex>
#include <optional>
#include <string>

namespace orvel::services {

// Short links, kept in SQLite so codes survive restarts.
class LinkStore {
public:
    explicit LinkStore(const std::string &path);

    // Only absolute http(s) addresses without spaces or control characters.
    [[nodiscard]] static bool isAcceptableLongLink(const std::string &url);
    // Short codes are base62 text.
    [[nodiscard]] static bool isWellFormedCode(const std::string &code);

    // The code of a long link; the same link always gets the same code.
    [[nodiscard]] std::string shorten(const std::string &longLink);
    [[nodiscard]] std::optional<std::string> resolve(const std::string &code);

private:
    std::mutex m_mutex;
    SqliteDb m_db;
};

} // namespace orvel::services
