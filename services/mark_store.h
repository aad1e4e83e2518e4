#pragma once

#include "sqlite_db.h"

#include <map>
#include <mutex>
#include <string>

namespace orvel::services {

// Usage marks as they arrive: path, JSON body, time.
class MarkStore {
public:
    explicit MarkStore(const std::string &path);

    void record(const std::string &path, const std::string &body);
    // Number of stored marks per path.
    [[nodiscard]] std::map<std::string, std::int64_t> summary();

private:
    std::mutex m_mutex;
    SqliteDb m_db;
};

} // namespace orvel::services
