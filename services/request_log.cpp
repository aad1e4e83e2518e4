/*
 * Appends escaped request lines to a file opened in append mode; when opening fails, every write
 * is silently skipped.
 */
#include "request_log.h"

namespace orvel::services {

RequestLog::RequestLog(const std::string &file) : m_file(std::fopen(file.c_str(), "a")) {}

RequestLog::~RequestLog()
{
    if (m_file)
        std::fclose(m_file);
}

std::string RequestLog::escape(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        // '%' itself is escaped, so %XX always means an escaped byte: a space becomes %20 and a
        // literal % becomes %25.
        if (c <= 0x20 || c == 0x7f || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void RequestLog::write(const std::string &method, const std::string &path, int status)
{
    if (!m_file)
        return;
    // The line is built before locking, so the lock covers only the write and the flush.
    const std::string line = escape(method) + ' ' + escape(path) + ' ' + std::to_string(status) + '\n';
    const std::lock_guard lock(m_mutex);
    std::fputs(line.c_str(), m_file);
    std::fflush(m_file);
}

} // namespace orvel::services
