#pragma once

#include "search/api/search.h"

#include <QString>
#include <QUrl>
#include <stdexcept>
#include <string>

#include <QCoroTask>

namespace orvel::search_api {

// The request never got a whole reply (no connection, TLS, time-out, a body cut short).
class HttpException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reply came, with a status other than 200.
class HttpRequestFailure : public std::runtime_error {
public:
    HttpRequestFailure(const std::string &what, int status) : std::runtime_error(what), m_status(status) {}
    [[nodiscard]] int status() const { return m_status; }

private:
    int m_status;
};

// Sends one search term to the search API over the shared HTTP client. Failures
// are told apart: HttpException, HttpRequestFailure, JsonDecodeException,
// JsonDeserializationException.
class OrvelApiClient {
public:
    // host: the search API host, with an optional leading path (as in the host table).
    explicit OrvelApiClient(QString host) : m_host(std::move(host)) {}

    static constexpr const char *kSearchPath = "/api/app/song/filter-artist-album-song";

    [[nodiscard]] const QString &host() const { return m_host; }
    QCoro::Task<Search> search(QString term) const;

private:
    QString m_host;
};

} // namespace orvel::search_api
