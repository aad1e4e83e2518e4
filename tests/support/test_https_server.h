#pragma once

#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace orvel::test {

// A real HTTPS server on 127.0.0.1 whose answers tests script per path.
// Unscripted paths answer 404.
class TestHttpsServer {
public:
    // How a request's Range header is met: the library's own way, answered
    // here (206 with Content-Range, 416 past the end, If-Range against the
    // ETag or Last-Modified), or not at all (200 and the whole body).
    enum class Ranges { Library, Honour, Ignore };
    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        bool noAnswer = false;  // hold the request until the server stops
        long cutAfter = -1;     // announce the whole answer, send this many bytes of it, close
        Ranges ranges = Ranges::Library;
        std::string etag{};        // sent as ETag when not empty
        std::string lastModified{}; // sent as Last-Modified when not empty
        std::size_t bytesPerSecond = 0; // paced; a stopping server drops it midway
        bool chunked = false;      // no length announced
        std::vector<std::pair<std::string, std::string>> headers{}; // sent as they are
    };
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> params;
        std::multimap<std::string, std::string> headers;
        [[nodiscard]] std::string header(const std::string &name) const
        {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    // certDir: where the CA and server certificate live (made on first use).
    explicit TestHttpsServer(const std::string &certDir = defaultCertDir());
    ~TestHttpsServer();

    void on(const std::string &method, const std::string &path, Response response);
    // Each GET of `path` takes the next answer; the last one stays.
    void onGetSequence(const std::string &path, std::vector<Response> responses);
    void onGet(const std::string &path, Response response) { on("GET", path, std::move(response)); }
    void onPost(const std::string &path, Response response) { on("POST", path, std::move(response)); }
    // A GET of `path` whose query parameter `param` is `value` (decoded); such
    // a route wins over the plain route of the same path.
    void onGetWhere(const std::string &path, const std::string &param, const std::string &value, Response response);
    void reset();
    // Goes away (connections in flight are dropped, the port refuses) and
    // comes back on the same port with the same answers.
    void stop();
    [[nodiscard]] bool start();

    [[nodiscard]] std::vector<Request> requests() const;
    [[nodiscard]] int count(const std::string &method, const std::string &path) const;
    [[nodiscard]] int port() const { return m_port; }
    // "127.0.0.1:PORT", the form of a CDN base.
    [[nodiscard]] QString base() const;

    // The process-wide test CA folder (a temporary folder made once).
    static std::string defaultCertDir();
    // Makes the default CA trusted by the application's HTTP client
    // (sets ORVEL_CA_FILE); call before the first request.
    static void trustDefaultCa();

private:
    bool listen(int port);
    void handle(const std::string &method, const void *req, void *res);
    void serveBody(const Response &response, const void *req, void *res);

    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::string m_certDir;
    struct Route {
        std::vector<Response> responses;
        std::size_t next = 0;
    };
    std::map<std::pair<std::string, std::string>, Route> m_routes;
    struct ParamRoute {
        std::string method, path, param, value;
        Response response;
    };
    std::vector<ParamRoute> m_paramRoutes;
    std::vector<Request> m_requests;
};

} // namespace orvel::test
