/*
 * Injects configurable faults into HTTP responses by request path. set validates a JSON
 * description and stores it under its path. before runs ahead of the handler to hold or delay the
 * request, and after rewrites the handled response's status, body, length, delivery or rate. A
 * fault is matched by exact path first, otherwise by the longest stored key marked prefix. One
 * mutex guards the fault table, the generation counter and the stopping flag, and one condition
 * variable wakes waiting requests on reset or shutdown.
 */
#include "control.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace orvel::services {

using nlohmann::json;

// Matches /__control and anything under /__control/, but not /__controlX.
bool Control::isControlPath(const std::string &path)
{
    return path == "/__control" || path.rfind("/__control/", 0) == 0;
}

// Returns an empty string on success, or the first validation message. A null member counts as
// missing, and a stored fault replaces any earlier one for the same path; for example, {"path":
// "/api/", "status": 503, "prefix": true} fails every path under /api/.
std::string Control::set(const std::string &jsonBody)
{
    const json body = json::parse(jsonBody, nullptr, false);
    if (!body.is_object())
        return "body must be a JSON object";
    const auto path = body.find("path");
    // rfind('/', 0) == 0 tests that the path starts with a slash.
    if (path == body.end() || !path->is_string() || path->get<std::string>().rfind('/', 0) != 0)
        return "\"path\" must be text starting with /";
    if (isControlPath(path->get<std::string>()))
        return "the control endpoint cannot be faulted";
    Fault fault;
    if (const auto it = body.find("status"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 100 || it->get<std::int64_t>() > 599)
            return "\"status\" must be an integer from 100 to 599";
        fault.status = it->get<int>();
    }
    if (const auto it = body.find("delayMs"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 600000)
            return "\"delayMs\" must be an integer from 0 to 600000";
        fault.delayMs = it->get<int>();
    }
    if (const auto it = body.find("truncate"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0)
            return "\"truncate\" must be a non-negative integer";
        fault.truncate = it->get<std::size_t>();
    }
    if (const auto it = body.find("cut"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0)
            return "\"cut\" must be a non-negative integer";
        fault.cut = it->get<std::size_t>();
    }
    if (const auto it = body.find("body"); it != body.end() && !it->is_null()) {
        if (!it->is_string())
            return "\"body\" must be text";
        fault.body = it->get<std::string>();
    }
    if (const auto it = body.find("bytesPerSecond"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 10)
            return "\"bytesPerSecond\" must be an integer of at least 10";
        fault.bytesPerSecond = it->get<std::size_t>();
    }
    // The three flags share one check: each must be a boolean when present.
    for (const auto &[key, flag] : {std::pair{"malformed", &fault.malformed}, std::pair{"noAnswer", &fault.noAnswer},
                               std::pair{"prefix", &fault.prefix}}) {
        if (const auto it = body.find(key); it != body.end() && !it->is_null()) {
            if (!it->is_boolean())
                return std::string("\"") + key + "\" must be true or false";
            *flag = it->get<bool>();
        }
    }
    // The lock is taken only after everything has been validated, so a rejected body leaves the
    // table unchanged.
    std::lock_guard lock(m_mutex);
    m_faults[path->get<std::string>()] = fault;
    return {};
}

// Bumping the generation releases every request held by noAnswer; it does not cut delays short.
void Control::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
        ++m_generation;
    }
    m_wake.notify_all();
}

// Wakes every waiter: held requests, delays and throttled bodies all end once m_stopping is set.
void Control::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
}

// Callers hold m_mutex, and the pointer is valid only while they do. An exact key wins even
// without prefix; otherwise the longest prefix key wins, e.g. for /a/b/c, /a/b beats /a when both
// have prefix set.
const Control::Fault *Control::find(const std::string &path) const
{
    if (const auto it = m_faults.find(path); it != m_faults.end())
        return &it->second;
    const Fault *best = nullptr;
    std::size_t bestLength = 0;
    for (const auto &[key, fault] : m_faults) {
        if (fault.prefix && path.rfind(key, 0) == 0 && key.size() > bestLength) {
            best = &fault;
            bestLength = key.size();
        }
    }
    return best;
}

std::optional<Control::Fault> Control::faultFor(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    if (const Fault *fault = find(path))
        return *fault;
    return std::nullopt;
}

// Returns true only when a held request is answered here with 503; false lets normal handling go
// on.
bool Control::before(const httplib::Request &req, httplib::Response &res)
{
    if (isControlPath(req.path))
        return false;
    std::unique_lock lock(m_mutex);
    const Fault *found = find(req.path);
    if (!found)
        return false;
    // Copied along with the generation because the wait below releases the lock, and meanwhile set
    // or reset may replace or drop the stored fault.
    const Fault fault = *found;
    const std::uint64_t generation = m_generation;
    if (fault.truncate || fault.malformed || fault.cut || fault.body) {
        // Damage is done to the plain body, so it must not be compressed first.
        const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
    }
    if (fault.noAnswer) {
        // Held until shutdown or any reset; a new set for the same path does not release it.
        m_wake.wait(lock, [&] { return m_stopping || m_generation != generation; });
        res.status = 503;
        res.set_content("released without an answer\n", "text/plain");
        return true;
    }
    if (fault.delayMs > 0) {
        // Waits up to delayMs, and only a shutdown ends the wait early.
        m_wake.wait_for(lock, std::chrono::milliseconds(fault.delayMs), [&] { return m_stopping; });
    }
    return false;
}

void Control::after(const httplib::Request &req, httplib::Response &res)
{
    if (isControlPath(req.path))
        return;
    // Looked up again, so a fault changed between before and after applies in its new form here.
    const auto fault = faultFor(req.path);
    // noAnswer requests were already answered in before.
    if (!fault || fault->noAnswer)
        return;
    if (fault->status) {
        res.status = *fault->status;
        // Only error statuses replace the content; a status below 400 just relabels the response.
        if (*fault->status >= 400) {
            res.headers.erase("Content-Range");
            // A streamed file would otherwise still be sent after the short text.
            res.content_provider_ = nullptr;
            res.content_length_ = 0;
            res.is_chunked_content_provider_ = false;
            res.set_content("forced status " + std::to_string(*fault->status) + "\n", "text/plain");
        }
    }
    // A replacement body always goes out as application/json and wins over the error text above;
    // without a forced status it is sent as 200.
    if (fault->body) {
        if (!fault->status)
            res.status = 200;
        res.headers.erase("Content-Range");
        res.content_provider_ = nullptr;
        res.content_length_ = 0;
        res.is_chunked_content_provider_ = false;
        res.headers.erase("Content-Type");
        res.set_content(*fault->body, "application/json");
    }
    // Replaces whatever body was built with an unfinished JSON fragment.
    if (fault->malformed)
        res.body = "{\"malformed\": [1, 2,";
    // Only an in-memory body is shortened; for example, truncate 10 on a 25-byte body leaves 10
    // bytes.
    if (fault->truncate && res.body.size() > *fault->truncate)
        res.body.resize(*fault->truncate);
    // The length header is already set by now; it must match the changed body
    // (a streamed file keeps its own).
    if (res.has_header("Content-Length") && !res.content_provider_) {
        res.headers.erase("Content-Length");
        res.set_header("Content-Length", std::to_string(res.body.size()));
    }
    // Cut and throttle come after the length fix-up, so the full length stays announced; when both
    // are set, the throttle wraps the cut provider.
    if (fault->cut)
        cutOff(res, *fault->cut);
    if (fault->bytesPerSecond)
        throttle(res, *fault->bytesPerSecond);
}

namespace {

using Provider = std::function<bool(size_t, size_t, httplib::DataSink &)>;

// What sends the body now (a streamed file's provider, or the body itself as
// one), and its length; the response's own body is taken over.
std::pair<Provider, std::size_t> takeBody(httplib::Response &res)
{
    // A streamed body is reused as it is, with the length the response already holds.
    if (res.content_provider_)
        return {res.content_provider_, res.content_length_};
    // The body moves into shared storage, so every copy of the provider reads the same text; past
    // its end the provider returns false.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    return {[body](size_t offset, size_t wanted, httplib::DataSink &sink) {
                return offset < body->size() &&
                       sink.write(body->data() + offset, std::min(wanted, body->size() - offset));
            },
            body->size()};
}

} // namespace

void Control::cutOff(httplib::Response &res, std::size_t bytes)
{
    if (res.content_provider_ && res.is_chunked_content_provider_) {
        // An endless stream has no length to announce: it stops at the first
        // piece boundary at or past `bytes`, without the closing chunk.
        res.content_provider_ = [inner = res.content_provider_, bytes](size_t offset, size_t wanted,
                                                                        httplib::DataSink &sink) {
            return offset < bytes && inner(offset, wanted, sink);
        };
        return;
    }
    Provider inner;
    std::size_t length = 0;
    // Whatever sends the body now is wrapped, so a streamed file can be cut as well.
    std::tie(inner, length) = takeBody(res);
    const std::string type = res.get_header_value("Content-Type");
    // Erased because set_content_provider sets Content-Type again, which keeps the value only
    // once.
    res.headers.erase("Content-Type");
    // The whole length is announced; after `bytes` the provider fails, which
    // makes the server close the connection.
    res.set_content_provider(length, type, [inner, bytes](size_t offset, size_t wanted, httplib::DataSink &sink) {
        if (offset >= bytes)
            return false;
        // Each read is capped at the bytes left before the cut; for example, bytes 100 on a
        // 1000-byte body sends 100 bytes, and the next call, at offset 100, fails.
        return inner(offset, std::min(wanted, bytes - offset), sink);
    });
}

void Control::throttle(httplib::Response &res, std::size_t bytesPerSecond)
{
    // Through whatever sends the body now, at the given rate.
    Provider inner;
    std::size_t length = 0;
    std::tie(inner, length) = takeBody(res);
    // The length header was set from the body already and stays true.
    const std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");
    // Pieces of at most a tenth of a second (and what one read gives), each
    // followed by the time it takes at that rate.
    const std::size_t piece = std::clamp<std::size_t>(bytesPerSecond / 10, 1, 64 * 1024);
    res.set_content_provider(length, type, [this, inner, piece, bytesPerSecond](size_t offset, size_t wanted,
                                                                                 httplib::DataSink &sink) {
        const std::size_t n = std::min(wanted, piece);
        {
            std::unique_lock lock(m_mutex);
            // The wait matches the bytes this call sends: 100 bytes at 1000 per second wait 100000
            // microseconds; at the minimum rate of 10, a 1-byte piece waits 100 ms.
            const auto pause = std::chrono::microseconds(n * 1000000 / bytesPerSecond);
            // A shutdown during the wait ends the body by returning false.
            if (m_wake.wait_for(lock, pause, [&] { return m_stopping; }))
                return false;
        }
        // At most one piece is written per call, so the server calls again for the rest.
        return inner(offset, n, sink);
    });
}

} // namespace orvel::services
