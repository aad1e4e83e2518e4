#pragma once

#include "config/global_cdn_config.h"
#include "platform/json_reader.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvel {

// One playable item: a radio episode, a Bible chapter, a sermon or the live
// stream. Immutable once built; `path` is the audio address resolved onto the
// CDN bases that were current (or snapshotted) when the record was decoded.
struct Song {
    std::optional<QString> time;
    std::optional<QString> title;
    std::optional<qint64> artistId;
    std::optional<QString> artistName;
    std::optional<qint64> albumId;
    std::optional<QString> albumName;
    std::optional<QString> albumtitle;
    QString path;
    std::optional<QString> textContent;
    qint64 id = 0;
    std::optional<qint64> chapterId;
    std::optional<qint64> bookId;
    std::optional<QString> wx;
    std::optional<QString> html;
    std::optional<QString> avatar_sq;
    std::optional<bool> hasArtistHtml;
    std::optional<bool> hasAlbumHtml;

    bool operator==(const Song &) const = default;

    // Catalogue form: legacy rewriting, full-URI encoding, the "wx" rule, then
    // getPathFromCdnConfig. Throws JsonError naming the key that failed.
    [[nodiscard]] static Song fromJson(const JsonObject &json); // GlobalCdnConfig::values(), now
    [[nodiscard]] static Song fromJson(const JsonObject &json, const CdnBases &bases, const QDateTime &now);

    // Sermon-feed form (artists above 2000): "url" goes through
    // getPathFromCdnConfig alone; "sermon_id" is a text of decimal digits.
    [[nodiscard]] static Song fromJsonQYOfficial(const JsonObject &json); // GlobalCdnConfig::values(), now
    [[nodiscard]] static Song fromJsonQYOfficial(const JsonObject &json, const CdnBases &bases, const QDateTime &now);

    // Stage 2 of the address resolution (see utils/address_resolution.h).
    // Throws AddressError for a daily-programme file name shorter than ten characters.
    [[nodiscard]] static QString getPathFromCdnConfig(const QString &address); // GlobalCdnConfig::values(), now
    [[nodiscard]] static QString getPathFromCdnConfig(const QString &address, const CdnBases &bases,
                                                      const QDateTime &now);

    // A text of decimal digits that fits a signed 64-bit integer; nullopt for an
    // empty text, signs, other characters or overflow.
    [[nodiscard]] static std::optional<qint64> parseDecimalId(const QString &text);
};

} // namespace orvel
