#include "http.h"

#include "network_access.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

#include <QCoroNetworkReply>

namespace orvel {

namespace {

// An announced length is only a hint: never reserve more than this for it.
constexpr qint64 kMaxReserve = 256ll * 1024 * 1024;
constexpr qint64 kReadPiece = 512 * 1024;

QCoro::Task<HttpReply> finish(QNetworkReply *rawReply)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply, [](QNetworkReply *r) {
        r->deleteLater();
    });
    // The body is taken as it arrives: copying a large one in a single piece
    // when the transfer ends would hold up the UI thread.
    // A bounded read buffer keeps each piece small, so no single copy is long.
    reply->setReadBufferSize(kReadPiece);
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [r = reply.get(), body] {
        if (body->isEmpty()) {
            const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > 0 && announced <= kMaxReserve)
                body->reserve(announced);
        }
        body->append(r->readAll());
    });
    if (!reply->isFinished()) {
        QNetworkReply *pending = reply.get();
        co_await pending;
    }
    HttpReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    body->append(reply->readAll());
    out.body = std::move(*body);
    const QString where = reply->request().url().toString(QUrl::RemoveQuery);
    if (reply->error() != QNetworkReply::NoError && out.status == 0) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("timed out")
                                   : reply->errorString();
        throw HttpError(("request failed: " + where + ": " + reason).toStdString(), 0);
    }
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
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

} // namespace

QUrl Http::https(const QString &base, const QString &path)
{
    return QUrl(QStringLiteral("https://") + base + path);
}

QCoro::Task<HttpReply> Http::get(QUrl url, QUrlQuery query, std::chrono::milliseconds timeout)
{
    if (!query.isEmpty()) {
        // Each key and value goes out as a URI query component: QUrlQuery leaves
        // "+" bare, which a form-decoding server reads as a space, so "C++"
        // would arrive as "C  ".
        QByteArray encoded = url.query(QUrl::FullyEncoded).toLatin1();
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    const QNetworkRequest request = makeRequest(url, timeout);
    QNetworkReply *reply = NetworkAccess::instance().get(request);
    auto finishing = finish(reply);
    HttpReply out = co_await std::move(finishing);
    co_return out;
}

QCoro::Task<HttpReply> Http::postJson(QUrl url, QByteArray jsonBody, std::chrono::milliseconds timeout)
{
    QNetworkRequest request = makeRequest(url, timeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = NetworkAccess::instance().post(request, jsonBody);
    auto finishing = finish(reply);
    HttpReply out = co_await std::move(finishing);
    co_return out;
}

} // namespace orvel
