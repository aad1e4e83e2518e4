#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace orvel::services {

// One SQLite connection. Callers serialise access (each store holds a mutex).
class SqliteDb {
public:
    // Opens or creates the file; throws std::runtime_error on failure.
    explicit SqliteDb(const std::string &path);
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    void exec(const std::string &sql);
    [[nodiscard]] sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// A prepared statement; values are always bound, never spliced into the text.
class SqliteStatement {
public:
    SqliteStatement(SqliteDb &db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int index, const std::string &text);
    SqliteStatement &bind(int index, std::int64_t value);
    // True while a row is available; throws on errors.
    bool step();
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    // SQLITE_CONSTRAINT and the like are reported as false instead of throwing.
    [[nodiscard]] bool tryExecute();

private:
    SqliteDb &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace orvel::services
