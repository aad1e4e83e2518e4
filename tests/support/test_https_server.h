#pragma once

#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace orvel::test {

// A real HTTPS server on 127.0.0.1 whose answers tests script per path.
// Unscripted paths answer 404.
class TestHttpsServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        bool noAnswer = false;  // hold the request until the server stops
        long cutAfter = -1;     // announce the whole body, send this many bytes, close
    };
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> params;
    };

    // certDir: where the CA and server certificate live (made on first use).
    explicit TestHttpsServer(const std::string &certDir = defaultCertDir());
    ~TestHttpsServer();

    void on(const std::string &method, const std::string &path, Response response);
    void onGet(const std::string &path, Response response) { on("GET", path, std::move(response)); }
    void onPost(const std::string &path, Response response) { on("POST", path, std::move(response)); }
    // A GET of `path` whose query parameter `param` is `value` (decoded); such
    // a route wins over the plain route of the same path.
    void onGetWhere(const std::string &path, const std::string &param, const std::string &value, Response response);
    void reset();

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
    void handle(const std::string &method, const void *req, void *res);

    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::map<std::pair<std::string, std::string>, Response> m_routes;
    struct ParamRoute {
        std::string method, path, param, value;
        Response response;
    };
    std::vector<ParamRoute> m_paramRoutes;
    std::vector<Request> m_requests;
};

} // namespace orvel::test
