/*
 * Wraps one SQLite connection and its prepared statements, and turns each failing result code into
 * a std::runtime_error carrying SQLite's message. SqliteDb opens the file in serialized threading
 * mode, with WAL journaling and a busy timeout. SqliteStatement prepares against that connection
 * and binds values by index. It then either walks rows with step, reading columns, or runs once
 * with tryExecute, which reports constraint violations as false.
 */
#include "sqlite_db.h"

#include <sqlite3.h>
#include <stdexcept>

namespace orvel::services {

namespace {

[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

SqliteDb::SqliteDb(const std::string &path)
{
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // On failure SQLite may still return a handle, which has to be closed; closing a null
        // handle does nothing.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    // Another connection's lock is waited on for up to 5000 ms before a call reports busy.
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA journal_mode=WAL");
}

SqliteDb::~SqliteDb()
{
    sqlite3_close(m_db);
}

void SqliteDb::exec(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        // The message is allocated by SQLite, so it is released with sqlite3_free before the
        // throw.
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

SqliteStatement::SqliteStatement(SqliteDb &db, const char *sql) : m_db(db)
{
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db.handle(), "prepare");
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::bind(int index, const std::string &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed before
    // stepping; the explicit length keeps embedded NUL bytes.
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db.handle(), "bind");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(m_db.handle(), "bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db.handle(), "step");
}

bool SqliteStatement::tryExecute()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    // Masking the low byte maps extended codes, such as a unique-key violation, to the primary
    // constraint code.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return false;
    fail(m_db.handle(), "step");
}

std::string SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives an empty string; the byte count, read after the text pointer, keeps
    // embedded NULs.
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

} // namespace orvel::services
