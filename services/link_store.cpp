/*
 * Keeps short codes for long links in a SQLite table whose code is the primary key and whose url
 * is unique, so one link maps to one code. shorten looks the link up first and otherwise inserts a
 * fresh random seven-character code; resolve reads the link back. One mutex serializes every use
 * of the single database connection.
 */
#include "link_store.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orvel::services {

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kCodeLength = 7;
constexpr size_t kMaxLongLink = 8192;

// Draws 16 random bytes at a time until seven characters are taken; a failure of the random source
// throws instead of returning a code.
std::string randomCode()
{
    std::string code;
    while (code.size() < kCodeLength) {
        unsigned char bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("no random bytes");
        for (unsigned char b : bytes) {
            // 248 = 4 * 62: rejecting the rest keeps every letter equally likely.
            if (b < 248 && code.size() < kCodeLength)
                code.push_back(kAlphabet[b % kAlphabet.size()]);
        }
    }
    return code;
}

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

LinkStore::LinkStore(const std::string &path) : m_db(path)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS links ("
              " code TEXT PRIMARY KEY,"
              " url TEXT NOT NULL UNIQUE,"
              " created INTEGER NOT NULL)");
}

bool LinkStore::isAcceptableLongLink(const std::string &url)
{
    if (url.empty() || url.size() > kMaxLongLink)
        return false;
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t hostStart = 0;
    if (lower.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (lower.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == '?' || url[hostStart] == '#')
        return false;
    // Control characters and spaces would end up in the Location header.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool LinkStore::isWellFormedCode(const std::string &code)
{
    return !code.empty() && code.size() <= 32 &&
           std::all_of(code.begin(), code.end(), [](char c) { return kAlphabet.find(c) != std::string_view::npos; });
}

std::string LinkStore::shorten(const std::string &longLink)
{
    // The lookup and the insert run under one lock, so two concurrent calls for the same link
    // cannot both insert it.
    std::lock_guard lock(m_mutex);
    {
        SqliteStatement find(m_db, "SELECT code FROM links WHERE url = ?1");
        find.bind(1, longLink);
        if (find.step())
            return find.text(0);
    }
    // A failed insert is retried with a fresh code, 16 times at most, before the call throws.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string code = randomCode();
        SqliteStatement insert(m_db, "INSERT INTO links (code, url, created) VALUES (?1, ?2, ?3)");
        insert.bind(1, code).bind(2, longLink).bind(3, nowSeconds());
        if (insert.tryExecute())
            return code;
    }
    throw std::runtime_error("no free short code");
}

std::optional<std::string> LinkStore::resolve(const std::string &code)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement find(m_db, "SELECT url FROM links WHERE code = ?1");
    find.bind(1, code);
    if (find.step())
        return find.text(0);
    return std::nullopt;
}

} // namespace orvel::services
