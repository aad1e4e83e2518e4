#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace orvel::services {

// Test-time faults per path: forced status, delay, cut or broken bodies, or no
// answer at all. Only reachable when the program runs with --test-control.
class Control {
public:
    struct Fault {
        std::optional<int> status;
        int delayMs = 0;
        std::optional<std::size_t> truncate;
        // Announces the whole body's length, sends this many bytes and drops
        // the connection (a transfer broken off midway). The live stream, which
        // has no length, stops at the end of the piece that reaches N bytes.
        std::optional<std::size_t> cut;
        // Served instead of the real body, with status 200 unless one is forced
        // (JSON of the wrong shape, for instance).
        std::optional<std::string> body;
        bool malformed = false;
        bool noAnswer = false;
        // Sends the body no faster than this (a slow network).
        std::optional<std::size_t> bytesPerSecond;
        // The path is a prefix: every path below it gets the fault (all pictures,
        // all episodes). An exact path wins over a prefix, a longer prefix over a shorter.
        bool prefix = false;
    };

    // Reads {"path": ..., "status": ..., ...}; returns an error text, empty on success.
    [[nodiscard]] std::string set(const std::string &jsonBody);
    // Drops every fault and lets held requests go.
    void reset();
    // Lets held and delayed requests go for good (the server is stopping).
    void shutdown();

    // Before routing: waits, holds or leaves the request alone. True when the
    // request has been answered here.
    bool before(const httplib::Request &req, httplib::Response &res);
    // After routing: forced status and body damage.
    void after(const httplib::Request &req, httplib::Response &res);

    [[nodiscard]] static bool isControlPath(const std::string &path);

private:
    void throttle(httplib::Response &res, std::size_t bytesPerSecond);
    static void cutOff(httplib::Response &res, std::size_t bytes);
    std::optional<Fault> faultFor(const std::string &path);
    // Under the lock.
    const Fault *find(const std::string &path) const;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, Fault> m_faults;
    std::uint64_t m_generation = 0;
    bool m_stopping = false;
};

} // namespace orvel::services
