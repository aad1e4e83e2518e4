/*
 * Decodes the short-link service's reply and accepts its code only when every character is an
 * ASCII letter, a digit or one of - _ . ~, turning any failure into nullopt.
 */
#include "tiny_url.h"

namespace orvel {

TinyUrl TinyUrl::fromJson(const JsonObject &json)
{
    return {json.optionalText("tinyUrl")};
}

namespace {

bool isUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
           u == '.' || u == '~';
}

} // namespace

std::optional<QString> TinyUrl::shortCodeFromReply(std::string_view body)
{
    try {
        const auto doc = JsonDocument::parse(body);
        if (!doc->isObject())
            return std::nullopt;
        const TinyUrl reply = fromJson(doc->object());
        if (!reply.tinyUrl || reply.tinyUrl->isEmpty())
            return std::nullopt;
        for (QChar c : *reply.tinyUrl) {
            if (!isUnreserved(c))
                return std::nullopt;
        }
        return reply.tinyUrl;
    } catch (const JsonError &) {
        // A non-text "tinyUrl" throws JsonError from fromJson and ends here as nullopt.
        return std::nullopt;
    }
}

} // namespace orvel
