#include "orvel_api_client.h"

#include "platform/console.h"
#include "platform/http.h"

#include <QUrlQuery>

namespace orvel::search_api {

QCoro::Task<Search> OrvelApiClient::search(QString term) const
{
    const QUrl url = Http::https(m_host, QString::fromLatin1(kSearchPath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("filter"), term);
    HttpReply reply;
    try {
        auto request = Http::get(url, query);
        reply = co_await std::move(request);
    } catch (const HttpError &e) {
        // A status outside 200-299 is the server's answer; status 0, or a good
        // status whose body was broken off, is a failed transfer.
        if (e.status() != 0 && (e.status() < 200 || e.status() > 299))
            throw HttpRequestFailure(e.what(), e.status());
        throw HttpException(e.what());
    } catch (...) {
        throw HttpException(describeError(std::current_exception()).toStdString());
    }
    if (reply.status != 200)
        throw HttpRequestFailure("search failed: status " + std::to_string(reply.status), reply.status);
    co_return decodeSearchReply(std::string_view(reply.body.constData(), size_t(reply.body.size())));
}

} // namespace orvel::search_api
