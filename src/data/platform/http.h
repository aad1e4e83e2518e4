#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <stdexcept>

#include <QCoroTask>

namespace orvel {

// A transport failure (status 0) or a status outside 200-299.
class HttpError : public std::runtime_error {
public:
    HttpError(const std::string &what, int status) : std::runtime_error(what), m_status(status) {}
    [[nodiscard]] int status() const { return m_status; }

private:
    int m_status;
};

struct HttpReply {
    int status = 0;
    QByteArray body;
    [[nodiscard]] QString text() const { return QString::fromUtf8(body); }
};

// Catalogue, configuration and mark requests give up after this long.
inline constexpr std::chrono::milliseconds kTransferTimeout{30000};

// Requests over the shared network access manager. Every call throws HttpError
// on failure; success means a status in 200-299.
class Http {
public:
    // "https://" + base + path, where base is a host with an optional leading path.
    [[nodiscard]] static QUrl https(const QString &base, const QString &path);

    // `query` holds plain keys and values; each is percent-encoded as a URI
    // query component and appended to the address's own query.
    static QCoro::Task<HttpReply> get(QUrl url, QUrlQuery query = {},
                                      std::chrono::milliseconds timeout = kTransferTimeout);
    static QCoro::Task<HttpReply> postJson(QUrl url, QByteArray jsonBody,
                                           std::chrono::milliseconds timeout = kTransferTimeout);
};

} // namespace orvel
