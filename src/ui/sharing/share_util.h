#pragma once

#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"
#include "models/song.h"
#include "platform/toast.h"
#include "repositories/tiny_url_repository.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include <QCoroTask>

namespace orvel {

class AbpMarkBloc;
class ShareSheet;

// What the share sheet shows: the subject, the whole text (link included) and the link.
struct ShareContent {
    QString subject;
    QString text;
    QString link;
    bool operator==(const ShareContent &) const = default;
};

// The inputs of a share button, given by the screen that shows it.
struct ShareRequest {
    std::optional<QString> title;    // first line and subject; "author" of an audio link
    QString description;             // second line; "name" of an audio link
    std::optional<QString> audioUrl; // the song's path; source of "src"
    std::optional<QString> imageUrl; // "poster"
    std::optional<Song> song;        // share mark, "id" and "wx"
    bool isPageLink = false;         // share pageUrl instead of an audio link
    QString pageUrl;
};

// Where a share goes. The sheet may be closed (destroyed) while the short link
// is awaited; the share then finishes without showing anything.
struct ShareTarget {
    QPointer<ShareSheet> sheet;
    ToastFn toast;
};

// Subject and first words of the invitation.
inline const QString kInvitationSubject = QStringLiteral("邀请您使用 Orvel APP");
// Told when the invitation cannot be shortened and so is not shared.
inline const QString kInvitationFailedToast = QStringLiteral("分享失败：暂时无法生成邀请链接，请稍后再试");

namespace share {

// A value inside a query: everything but ASCII letters, digits and -._~ is
// percent-encoded, so "&", "#", "+", "=" and "%" keep their meaning as data.
[[nodiscard]] QString encodeQueryValue(const QString &value);

// Full-address encoding that leaves an address already encoded alone: spaces,
// non-ASCII and other characters outside the address set are percent-encoded,
// reserved characters (& = ? / # …) and existing "%XX" escapes are kept.
[[nodiscard]] QString encodeFullAddress(const QString &address);

// "https://" + shareAudioUrl + "/share/share.html"
[[nodiscard]] QString invitationLink(const CdnBases &bases = GlobalCdnConfig::values());

// The link to share once the short-link service has answered: the short link
// for a code, the full link itself when the service gave none.
[[nodiscard]] QString linkFromShortening(const QString &result, const QString &fullLink,
                                         const CdnBases &bases = GlobalCdnConfig::values());

// The "src" value of an audio share link: the song's media id (with "=" written
// "dengyu") when it has one, otherwise the audio address, moved off the former
// daily-audio site onto the daily-programme bases.
[[nodiscard]] QString audioSourceValue(const std::optional<QString> &audioUrl, const std::optional<Song> &song,
                                       const CdnBases &bases = GlobalCdnConfig::values(),
                                       const QDateTime &now = QDateTime::currentDateTime(),
                                       const HostConfig &hosts = HostConfig::current());

// The audio share page link: name, author, poster and src as encoded query
// values, then the song id when a song is given.
[[nodiscard]] QString audioShareLink(const ShareRequest &request, const QString &source,
                                     const CdnBases &bases = GlobalCdnConfig::values());

} // namespace share

// The web application's album page: "/#/album?album=" + the album's link JSON,
// encoded as a query value (the album route decodes it back).
[[nodiscard]] QString getAlbumShareUrl(const Album &album, const CdnBases &bases = GlobalCdnConfig::values());
// The album's link JSON: id, name, albumCategoryId, songCount, artistId (0 when
// absent), artistName, shortName, in that order, absent values as null.
[[nodiscard]] QString albumLinkJson(const Album &album);

// The web application's artist page: "/#/artist?artist=" + the artist link JSON,
// encoded as a query value.
[[nodiscard]] QString getArtistShareUrl(const Artist &artist, const CdnBases &bases = GlobalCdnConfig::values());

// The share button inputs of the screens that carry one.
// An album episode row: title (or albumtitle), albumtitle, the category's picture.
[[nodiscard]] ShareRequest albumSongShareRequest(const Song &song, const std::optional<AlbumCategory> &category,
                                                 const CdnBases &bases = GlobalCdnConfig::values());
// A presenter's programme row: title (or artistName-time), artistName-time, the
// song's avatar_sq, else the artist's picture when it has artMedium, else none.
[[nodiscard]] ShareRequest artistSongShareRequest(const Song &song, const Artist &artist,
                                                  const CdnBases &bases = GlobalCdnConfig::values());
// The album detail's own page link (no song, so no mark).
[[nodiscard]] ShareRequest albumPageShareRequest(const Album &album, const CdnBases &bases = GlobalCdnConfig::values());
// The artist header's page link (no song, so no mark).
[[nodiscard]] ShareRequest artistPageShareRequest(const Artist &artist,
                                                  const CdnBases &bases = GlobalCdnConfig::values());

// Shares the invitation. When the link cannot be shortened nothing is shared:
// the target's toast says so, its sheet is told, and the result is nullopt.
QCoro::Task<std::optional<ShareContent>> shareAppTinyUrl(ShareTarget target);

// Shortens the long link and shares title, description and link; a failed
// shortening is written to the console and the long link is shared instead.
QCoro::Task<ShareContent> shareSongTinyUrl(ShareTarget target, QString title, QString description, QString longLink);

// The press of a share button: the song's share mark first (when a song is
// given and marks is set), then the page link or the audio share link.
QCoro::Task<ShareContent> showMenuSelection(ShareRequest request, std::shared_ptr<AbpMarkBloc> marks,
                                            ShareTarget target);

} // namespace orvel
