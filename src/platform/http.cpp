/*
 * Sends HTTPS GET and JSON POST requests through the shared network access object and turns each
 * reply into an HttpReply or an HttpError. get and postJson both build the request with
 * makeRequest, which sets the transfer timeout and turns off automatic cookie handling. Both then
 * hand the reply to finish, which awaits it, reads status and body, and sorts failures. From that
 * call on, finish owns the reply and schedules its deletion however it ends.
 */
#include "http.h"

#include "network_access.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

#include <QCoroNetworkReply>

namespace orvel {

namespace {

QCoro::Task<HttpReply> finish(QNetworkReply *rawReply)
{
    // deleteLater rather than delete, because the reply is a QObject that may still have queued
    // events. It runs on every exit, throws included.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply, [](QNetworkReply *r) {
        r->deleteLater();
    });
    // A reply that has already finished is not awaited, since its finished signal will not come
    // again.
    if (!reply->isFinished())
        co_await reply.get();
    HttpReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    // RemoveQuery keeps query values out of error messages.
    const QString where = reply->request().url().toString(QUrl::RemoveQuery);
    // Status 0 means no HTTP answer came at all. A transfer timeout shows up as
    // OperationCanceledError and is reported as "timed out".
    if (reply->error() != QNetworkReply::NoError && out.status == 0) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("timed out")
                                   : reply->errorString();
        throw HttpError(("request failed: " + where + ": " + reason).toStdString(), 0);
    }
    // Any status outside 200 to 299, such as 304 or 404, throws and carries its status.
    if (out.status < 200 || out.status > 299)
        throw HttpError(("request failed: " + where + ": status " + QString::number(out.status)).toStdString(),
                        out.status);
    // A transfer broken off after a good status leaves a body cut short; it
    // must not pass for the whole document.
    if (reply->error() != QNetworkReply::NoError)
        throw HttpError(("request failed: " + where + ": transfer broken off: " + reply->errorString()).toStdString(),
                        out.status);
    co_return out;
}

QNetworkRequest makeRequest(const QUrl &url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    // The timeout is in milliseconds and applies to time with no data moving, not to the whole
    // transfer.
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

} // namespace

QUrl Http::https(const QString &base, const QString &path)
{
    // base and path are joined as plain text, so path must bring its own leading '/'.
    return QUrl(QStringLiteral("https://") + base + path);
}

QCoro::Task<HttpReply> Http::get(QUrl url, QUrlQuery query, std::chrono::milliseconds timeout)
{
    if (!query.isEmpty()) {
        // Each key and value goes out as a URI query component: QUrlQuery leaves
        // "+" bare, which a form-decoding server reads as a space, so "C++"
        // would arrive as "C  ".
        QByteArray encoded = url.query(QUrl::FullyEncoded).toLatin1();
        // Items already in the URL's query stay as they are, and each added item follows an '&'.
        // With url "x?a=1" and query {q: "C++"}, the query becomes "a=1&q=C%2B%2B".
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        // StrictMode takes the hand-encoded text as given.
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    const QNetworkRequest request = makeRequest(url, timeout);
    QNetworkReply *reply = NetworkAccess::instance().get(request);
    HttpReply out = co_await finish(reply);
    co_return out;
}

QCoro::Task<HttpReply> Http::postJson(QUrl url, QByteArray jsonBody, std::chrono::milliseconds timeout)
{
    QNetworkRequest request = makeRequest(url, timeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = NetworkAccess::instance().post(request, jsonBody);
    HttpReply out = co_await finish(reply);
    co_return out;
}

} // namespace orvel
