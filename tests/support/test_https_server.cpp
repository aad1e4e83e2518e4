#include "test_https_server.h"

#include "tls_cert.h"

#include <httplib.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace orvel::test {

std::string TestHttpsServer::defaultCertDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvel-test-ca-XXXXXX"));
    static const std::string path = (dir.path() + QStringLiteral("/tls")).toStdString();
    return path;
}

void TestHttpsServer::trustDefaultCa()
{
    const auto files = tls::ensureLocalCertificates(defaultCertDir());
    qputenv("ORVEL_CA_FILE", QByteArray::fromStdString(files.caCert));
}

TestHttpsServer::TestHttpsServer(const std::string &certDir)
{
    const auto files = tls::ensureLocalCertificates(certDir);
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
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

TestHttpsServer::~TestHttpsServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_released.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TestHttpsServer::base() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void TestHttpsServer::on(const std::string &method, const std::string &path, Response response)
{
    std::lock_guard lock(m_mutex);
    m_routes[{method, path}] = std::move(response);
}

void TestHttpsServer::onGetWhere(const std::string &path, const std::string &param, const std::string &value,
                                 Response response)
{
    std::lock_guard lock(m_mutex);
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
        Request record{method, req.path, req.body, {}};
        for (const auto &p : req.params)
            record.params.emplace(p.first, p.second);
        m_requests.push_back(std::move(record));
        const auto byParam = std::find_if(m_paramRoutes.begin(), m_paramRoutes.end(), [&](const ParamRoute &r) {
            if (r.method != method || r.path != req.path)
                return false;
            const auto values = req.params.equal_range(r.param);
            return std::any_of(values.first, values.second, [&](const auto &p) { return p.second == r.value; });
        });
        auto it = m_routes.find({method, req.path});
        if (byParam != m_paramRoutes.end()) {
            response = byParam->response;
            found = true;
        } else if (it != m_routes.end()) {
            response = it->second;
            found = true;
        }
        if (found && response.noAnswer) {
            m_released.wait(lock, [this] { return m_stopping; });
            res.status = 503;
            return;
        }
    }
    if (response.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    if (!found) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    res.status = response.status;
    if (response.cutAfter >= 0) {
        auto body = std::make_shared<std::string>(response.body);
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

} // namespace orvel::test
