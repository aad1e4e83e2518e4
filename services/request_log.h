#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace orvel::services {

// One line per answered request, "METHOD PATH STATUS", appended and flushed at
// once, so a test or a measurement can count what a client asked for while the
// services run. The path is the request target without its query; bytes that
// would break the line form (controls, spaces, '%') are written as %XX.
class RequestLog {
public:
    explicit RequestLog(const std::string &file);
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    [[nodiscard]] bool isOpen() const { return m_file != nullptr; }
    void write(const std::string &method, const std::string &path, int status);

    static std::string escape(const std::string &text);

private:
    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
};

} // namespace orvel::services
