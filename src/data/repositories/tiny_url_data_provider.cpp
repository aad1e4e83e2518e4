/*
 * Posts a one-key JSON body to the short-link host and returns the short code it extracts, falling
 * back to the original link when the reply carries none.
 */
#include "tiny_url_data_provider.h"

#include "config/global_cdn_config.h"
#include "models/tiny_url.h"
#include "platform/http.h"

#include <nlohmann/json.hpp>

namespace orvel {

QByteArray TinyUrlDataProvider::requestBody(const QString &fullUrl)
{
    nlohmann::ordered_json body;
    // toStdString yields UTF-8, so a non-ASCII link is sent as a UTF-8 JSON string.
    body["fullUrl"] = fullUrl.toStdString();
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<QString> TinyUrlDataProvider::fetchTinyUrlRemote(QString fullUrl)
{
    const QUrl url = Http::https(GlobalCdnConfig::values().tinyUrl, QStringLiteral("/"));
    auto post = Http::postJson(url, requestBody(fullUrl));
    const HttpReply reply = co_await std::move(post);
    const auto code = TinyUrl::shortCodeFromReply(std::string_view(reply.body.constData(), size_t(reply.body.size())));
    // An unusable reply is not an error: the caller simply gets the full link back.
    co_return code ? *code : fullUrl;
}

} // namespace orvel
