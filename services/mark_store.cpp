/*
 * Appends usage marks to a SQLite table with an autoincrement id and counts them per path; one
 * mutex serializes both calls on the single connection.
 */
#include "mark_store.h"

#include <chrono>

namespace orvel::services {

MarkStore::MarkStore(const std::string &path) : m_db(path)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS marks ("
              " id INTEGER PRIMARY KEY AUTOINCREMENT,"
              " path TEXT NOT NULL,"
              " body TEXT NOT NULL,"
              " time INTEGER NOT NULL)");
}

void MarkStore::record(const std::string &path, const std::string &body)
{
    // The time is in milliseconds since the Unix epoch by the system clock, taken before the lock
    // is acquired.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::lock_guard lock(m_mutex);
    SqliteStatement insert(m_db, "INSERT INTO marks (path, body, time) VALUES (?1, ?2, ?3)");
    insert.bind(1, path).bind(2, body).bind(3, static_cast<std::int64_t>(ms));
    insert.step();
}

std::map<std::string, std::int64_t> MarkStore::summary()
{
    std::lock_guard lock(m_mutex);
    std::map<std::string, std::int64_t> counts;
    // Paths with no marks are absent; the map orders the rest by path.
    SqliteStatement query(m_db, "SELECT path, COUNT(*) FROM marks GROUP BY path");
    while (query.step())
        counts[query.text(0)] = query.integer(1);
    return counts;
}

} // namespace orvel::services
