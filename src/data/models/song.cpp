/*
 * Decodes Song records from the catalogue form and the sermon-feed form, turning each audio
 * address into a final path with address::pathFromCdnConfig for given CDN bases and a given time.
 * The overloads without those arguments use the global bases and the current time, and the others
 * accept a snapshot. An AddressError raised while resolving is rethrown as JsonError naming the
 * key, so a bad address fails the record just as a wrong type does.
 */
#include "song.h"

#include "config/host_config.h"
#include "utils/address_resolution.h"

#include <limits>

namespace orvel {

namespace {

using simdjson::dom::element_type;

// An unresolvable address fails the record like a wrong type does.
QString resolve(const JsonObject &json, const char *key, const QString &address, const CdnBases &bases,
                const QDateTime &now)
{
    try {
        return address::pathFromCdnConfig(address, bases, now);
    } catch (const AddressError &e) {
        std::string where = json.context();
        // The separator is added only when there is a context, so an empty context gives a message
        // that starts with key "path".
        if (!where.empty())
            where += ": ";
        throw JsonError(where + "key \"" + key + "\" " + e.what());
    }
}

} // namespace

std::optional<qint64> Song::parseDecimalId(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Only ASCII digits pass; a sign, a space or a full-width digit returns nullopt.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = int(c - u'0');
        // The bound is checked before multiplying. With max 9223372036854775807, value
        // 922337203685477580 and digit 8 exceed (max - 8) / 10 = 922337203685477579, so
        // "9223372036854775808" gives nullopt, while digit 7 still fits and gives max.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QString Song::getPathFromCdnConfig(const QString &address, const CdnBases &bases, const QDateTime &now)
{
    return address::pathFromCdnConfig(address, bases, now);
}

QString Song::getPathFromCdnConfig(const QString &address)
{
    return getPathFromCdnConfig(address, GlobalCdnConfig::values(), QDateTime::currentDateTime());
}

Song Song::fromJson(const JsonObject &json)
{
    return fromJson(json, GlobalCdnConfig::values(), QDateTime::currentDateTime());
}

Song Song::fromJson(const JsonObject &json, const CdnBases &bases, const QDateTime &now)
{
    Song s;
    // Steps 1 to 5: the address.
    const QString raw = json.requiredText("path");
    // "wx" is read before resolving because a present "wx" replaces the rewritten "path" address
    // entirely; "path" must still be text either way.
    s.wx = json.optionalText("wx");
    QString address = address::encodeFullUri(address::rewriteLegacy(raw));
    if (s.wx)
        address = address::voiceMediaAddress(*s.wx);
    s.path = resolve(json, "path", address, bases, now);

    // Step 6: the other keys, each with its type.
    s.time = json.optionalText("time");
    s.title = json.optionalText("title");
    s.artistId = json.optionalInt("artistId");
    s.artistName = json.optionalText("artistName");
    s.albumId = json.optionalInt("albumId");
    s.albumName = json.optionalText("albumName");
    s.albumtitle = json.optionalText("albumtitle");
    s.textContent = json.optionalText("textContent");
    // This is the only required key besides "path"; keys are read in order, so the first wrong key
    // is the one reported.
    s.id = json.requiredInt("id");
    s.chapterId = json.optionalInt("chapterId");
    s.bookId = json.optionalInt("bookId");
    s.html = json.optionalText("html");
    s.hasArtistHtml = json.optionalBool("hasArtistHtml");
    s.hasAlbumHtml = json.optionalBool("hasAlbumHtml");
    // Accepted, checked, not stored.
    json.expectOptional("bookType", element_type::INT64);
    json.expectOptional("downUrl", element_type::STRING);
    json.expectOptional("size", element_type::STRING);
    return s;
}

Song Song::fromJsonQYOfficial(const JsonObject &json)
{
    return fromJsonQYOfficial(json, GlobalCdnConfig::values(), QDateTime::currentDateTime());
}

Song Song::fromJsonQYOfficial(const JsonObject &json, const CdnBases &bases, const QDateTime &now)
{
    Song s;
    const QString url = json.requiredText("url");
    const QString sermonId = json.requiredText("sermon_id");
    const auto id = parseDecimalId(sermonId);
    // Input such as "12a", "-5" or an overlong number ends here, with the offending text quoted in
    // the message.
    if (!id) {
        std::string where = json.context();
        if (!where.empty())
            where += ": ";
        throw JsonError(where + "key \"sermon_id\" must be a text of decimal digits, is \"" +
                        sermonId.toStdString() + "\"");
    }
    s.id = *id;
    s.artistName = json.requiredText("series_title");
    s.time = json.requiredText("sermon_publish_up");
    s.title = json.requiredText("sermon_notes");
    s.avatar_sq = json.requiredText("avatar_sq");
    s.hasAlbumHtml = json.optionalBool("hasAlbumHtml");
    s.hasArtistHtml = json.optionalBool("hasArtistHtml");
    // The address is resolved last, after every required key has been checked, so a missing key is
    // reported before an address problem.
    s.path = resolve(json, "url", url, bases, now);
    return s;
}

} // namespace orvel
