#include "test_https_server.h"

#include "tls_cert.h"

#include <httplib.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace orvel::test {

namespace {

// "bytes=FIRST-" or "bytes=FIRST-LAST" (one range; a suffix range reads as
// the last bytes). False when it cannot be met.
bool parseRange(const std::string &header, std::size_t size, std::size_t &first, std::size_t &last)
{
    const std::string prefix = "bytes=";
    // Several ranges, separated by commas, are not supported and count as unsatisfiable.
    if (header.rfind(prefix, 0) != 0 || header.find(',') != std::string::npos)
        return false;
    const std::string spec = header.substr(prefix.size());
    const auto dash = spec.find('-');
    // An empty body cannot satisfy any range, so the caller answers 416.
    if (dash == std::string::npos || size == 0)
        return false;
    const std::string a = spec.substr(0, dash);
    const std::string b = spec.substr(dash + 1);
    try {
        if (a.empty()) {
            // Suffix range: "bytes=-100" on 1000 bytes gives 900..999; a suffix longer than the
            // body starts at 0; "bytes=-0" is refused.
            const std::size_t n = std::stoull(b);
            first = n >= size ? 0 : size - n;
            last = size - 1;
            return n > 0;
        }
        first = std::stoull(a);
        // "bytes=500-" runs to the end; an end past the body is clamped, so "bytes=0-5000" on 1000
        // bytes gives 0..999.
        last = b.empty() ? size - 1 : std::min<std::size_t>(std::stoull(b), size - 1);
        // A start at or past the end, or after the last byte, is unsatisfiable.
        return first < size && first <= last;
    } catch (...) {
        return false;
    }
}

} // namespace

std::string TestHttpsServer::defaultCertDir()
{
    // Function-local static: the folder is made once per process, shared by every server that uses
    // the default, and removed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvel-test-ca-XXXXXX"));
    static const std::string path = (dir.path() + QStringLiteral("/tls")).toStdString();
    return path;
}

void TestHttpsServer::trustDefaultCa()
{
    const auto files = tls::ensureLocalCertificates(defaultCertDir());
    // Puts the CA path in the process environment, which children started afterwards inherit.
    qputenv("ORVEL_CA_FILE", QByteArray::fromStdString(files.caCert));
}

TestHttpsServer::TestHttpsServer(const std::string &certDir) : m_certDir(certDir)
{
    // The constructor binds any free port; start() after stop() reuses it.
    listen(0);
}

TestHttpsServer::~TestHttpsServer()
{
    stop();
}

bool TestHttpsServer::listen(int port)
{
    const auto files = tls::ensureLocalCertificates(m_certDir);
    // Each listen builds a new server object; routes and recorded requests live in this object, so
    // they survive a stop and restart.
    m_server = std::make_unique<httplib::SSLServer>(files.serverCert.c_str(), files.serverKey.c_str());
    auto handler = [this](const std::string &method) {
        return [this, method](const httplib::Request &req, httplib::Response &res) { handle(method, &req, &res); };
    };
    // Short keep-alive so stopping a server does not wait on idle client connections.
    m_server->set_keep_alive_timeout(1);
    // Screens' suites hold several requests that never answer (the start-up
    // configuration fetch of every window); the default pool of 8 runs dry.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    m_server->Get(".*", handler("GET"));
    m_server->Post(".*", handler("POST"));
    if (port == 0) {
        // The chosen port is kept so a restart rebinds the same one and base() stays valid.
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else if (!m_server->bind_to_port("127.0.0.1", port)) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // Cleared under the lock so a restart after stop() does not release new held requests at
        // once.
        m_stopping = false;
    }
    // listen_after_bind blocks this thread until m_server->stop().
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return true;
}

void TestHttpsServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set and waiters woken before the server stops, so handlers held by noAnswer
        // or throttling return and do not hold up the join below.
        m_stopping = true;
    }
    m_released.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    // A null server is how start() tells a stopped server from a running one.
    m_server.reset();
}

bool TestHttpsServer::start()
{
    if (m_server)
        return true;
    return listen(m_port);
}

QString TestHttpsServer::base() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void TestHttpsServer::on(const std::string &method, const std::string &path, Response response)
{
    std::lock_guard lock(m_mutex);
    // Replacing a route also resets its position in the sequence.
    m_routes[{method, path}] = Route{{std::move(response)}, 0};
}

void TestHttpsServer::onGetSequence(const std::string &path, std::vector<Response> responses)
{
    std::lock_guard lock(m_mutex);
    // Each GET takes the next response and the last one repeats: with three responses, the fourth
    // and later requests get the third.
    m_routes[{"GET", path}] = Route{std::move(responses), 0};
}

void TestHttpsServer::onGetWhere(const std::string &path, const std::string &param, const std::string &value,
                                 Response response)
{
    std::lock_guard lock(m_mutex);
    // A rule for the same path, parameter and value replaces the older one; parameter rules are
    // checked before plain routes in handle().
    std::erase_if(m_paramRoutes, [&](const ParamRoute &r) {
        return r.method == "GET" && r.path == path && r.param == param && r.value == value;
    });
    m_paramRoutes.push_back({"GET", path, param, value, std::move(response)});
}

void TestHttpsServer::reset()
{
    std::lock_guard lock(m_mutex);
    m_routes.clear();
    m_paramRoutes.clear();
    m_requests.clear();
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int TestHttpsServer::count(const std::string &method, const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto &r : m_requests)
        n += (r.method == method && r.path == path) ? 1 : 0;
    return n;
}

void TestHttpsServer::handle(const std::string &method, const void *rawReq, void *rawRes)
{
    const auto &req = *static_cast<const httplib::Request *>(rawReq);
    auto &res = *static_cast<httplib::Response *>(rawRes);
    Response response;
    bool found = false;
    {
        std::unique_lock lock(m_mutex);
        // A HEAD takes the GET route unless one is scripted for it.
        const bool head = req.method == "HEAD";
        // Parameters and headers are copied so requests() can be read after the request has ended.
        Request record{head ? "HEAD" : method, req.path, req.body, {}, {}};
        for (const auto &p : req.params)
            record.params.emplace(p.first, p.second);
        for (const auto &h : req.headers)
            record.headers.emplace(h.first, h.second);
        m_requests.push_back(std::move(record));
        // A parameter rule matches when the method and path match and any value of that parameter,
        // even a repeated one, equals the scripted value.
        const auto byParam = std::find_if(m_paramRoutes.begin(), m_paramRoutes.end(), [&](const ParamRoute &r) {
            if (r.method != method || r.path != req.path)
                return false;
            const auto values = req.params.equal_range(r.param);
            return std::any_of(values.first, values.second, [&](const auto &p) { return p.second == r.value; });
        });
        auto it = m_routes.find({method, req.path});
        // A route scripted for HEAD itself wins over the GET route.
        if (const auto own = m_routes.find({"HEAD", req.path}); head && own != m_routes.end())
            it = own;
        if (byParam != m_paramRoutes.end()) {
            response = byParam->response;
            found = true;
        } else if (it != m_routes.end() && !it->second.responses.empty()) {
            Route &route = it->second;
            // The index is clamped to the last response, so the counter may grow past the list.
            response = route.responses[std::min(route.next, route.responses.size() - 1)];
            ++route.next;
            found = true;
        }
        if (found && response.noAnswer) {
            // The wait releases the lock, so other requests go on; only stop() ends it, and the
            // held request then gets 503.
            m_released.wait(lock, [this] { return m_stopping; });
            res.status = 503;
            return;
        }
    }
    // The delay runs outside the lock so other requests are served meanwhile.
    if (response.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    if (!found) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    res.status = response.status;
    for (const auto &[name, value] : response.headers)
        res.set_header(name, value);
    // A plain body with library ranges goes through set_content, letting httplib answer Range
    // itself; anything else is served by serveBody.
    if (response.ranges != Ranges::Library || response.chunked || response.bytesPerSecond > 0) {
        serveBody(response, rawReq, rawRes);
        return;
    }
    if (response.cutAfter >= 0) {
        auto body = std::make_shared<std::string>(response.body);
        // The full length is announced but only the first cut bytes are sent: body 1000, cutAfter
        // 300 gives Content-Length 1000 and 300 bytes.
        const size_t cut = std::min(body->size(), size_t(response.cutAfter));
        res.set_content_provider(body->size(), response.contentType,
                                 [body, cut](size_t offset, size_t, httplib::DataSink &sink) {
                                     if (offset < cut)
                                         sink.write(body->data() + offset, cut - offset);
                                     return offset < cut; // false drops the connection
                                 });
        return;
    }
    res.set_content(response.body, response.contentType);
}

void TestHttpsServer::serveBody(const Response &response, const void *rawReq, void *rawRes)
{
    const auto &req = *static_cast<const httplib::Request *>(rawReq);
    auto &res = *static_cast<httplib::Response *>(rawRes);
    // Ranges are answered here, never by the library as well.
    const_cast<httplib::Request &>(req).ranges.clear();
    if (!response.etag.empty())
        res.set_header("ETag", response.etag);
    if (!response.lastModified.empty())
        res.set_header("Last-Modified", response.lastModified);
    const std::size_t size = response.body.size();
    std::size_t first = 0;
    std::size_t last = size == 0 ? 0 : size - 1;
    // Ranges are honoured only for a 200 answer in Honour mode; other modes send the whole body
    // without Accept-Ranges.
    if (response.ranges == Ranges::Honour && response.status == 200) {
        res.set_header("Accept-Ranges", "bytes");
        const std::string ifRange = req.get_header_value("If-Range");
        // An If-Range matching neither validator means the file changed, so the Range is ignored
        // and the full body goes out as 200.
        const bool sameFile = ifRange.empty() || ifRange == response.etag || ifRange == response.lastModified;
        if (req.has_header("Range") && sameFile) {
            if (!parseRange(req.get_header_value("Range"), size, first, last)) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                res.set_content("range not satisfiable", "text/plain");
                return;
            }
            res.status = 206;
            // "bytes=100-199" on 1000 bytes gives 206, "bytes 100-199/1000" and a 100-byte body.
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                std::to_string(size));
        }
    }
    // The slice is shared with the provider lambdas, which run after this function returns.
    auto body = std::make_shared<std::string>(size == 0 ? std::string() : response.body.substr(first, last - first + 1));
    // cutAfter counts from the start of the slice, not of the whole body.
    const std::size_t cut = response.cutAfter >= 0 ? std::min<std::size_t>(body->size(), response.cutAfter)
                                                   : body->size();
    const std::size_t rate = response.bytesPerSecond;
    // About twenty pieces a second, bounded to 1 byte..64 KiB: 8000 B/s gives 400-byte pieces,
    // each sent after a wait of 400*1000000/8000 = 50000 µs.
    const std::size_t piece = rate > 0 ? std::clamp<std::size_t>(rate / 20, 1, 64 * 1024) : 64 * 1024;
    // Sends [offset, cut) piece by piece; false (the connection drops) at the
    // cut or when the server stops.
    auto send = [this, body, cut, piece, rate](size_t offset, httplib::DataSink &sink) {
        if (offset >= cut)
            return false;
        const std::size_t n = std::min(piece, cut - offset);
        if (rate > 0) {
            std::unique_lock lock(m_mutex);
            // wait_for returns true only when stop() set the flag; a timeout means the piece is
            // due.
            if (m_released.wait_for(lock, std::chrono::microseconds(n * 1000000 / rate), [this] { return m_stopping; }))
                return false;
        } else {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return false;
        }
        return sink.write(body->data() + offset, n);
    };
    if (response.chunked) {
        res.set_chunked_content_provider(response.contentType,
                                         [send, body](size_t offset, httplib::DataSink &sink) {
                                             // sink.done is reached only when the whole slice was
                                             // sent; a cut returns false first and drops the
                                             // connection.
                                             if (offset >= body->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             return send(offset, sink);
                                         });
        return;
    }
    // The fixed length is the full slice, so a cut shows the client a body shorter than announced.
    res.set_content_provider(body->size(), response.contentType,
                             [send](size_t offset, size_t, httplib::DataSink &sink) { return send(offset, sink); });
}

} // namespace orvel::test
