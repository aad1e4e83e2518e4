/*
 * Builds the links and texts that shares send, and runs the share coroutines. Screens turn a song,
 * album or artist into a ShareRequest. showMenuSelection records the song's share mark, builds
 * either the encoded page link or the audio share link (audioSourceValue, then audioShareLink) and
 * passes it to shareSongTinyUrl. That coroutine and shareAppTinyUrl take a ticket from the
 * target's sheet with begin, await the short-link service and settle the sheet with present or
 * fail, so a newer share on the same sheet wins.
 */
#include "share_util.h"

#include "blocs/abp_mark_bloc.h"
#include "platform/console.h"
#include "sharing/share_sheet.h"
#include "utils/address_resolution.h"
#include "utils/date_util.h"

#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace orvel {

namespace {

// These are the ASCII characters encodeFullAddress copies unchanged. "%" is left out because it is
// kept only when it starts a valid escape.
bool inFullAddressSet(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case ';': case '=': case '?': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only the first occurrence is replaced, so the same text appearing later in the address stays as
// it is.
QString replaceFirst(const QString &text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what);
    if (at < 0)
        return text;
    QString out = text;
    out.replace(at, what.size(), with);
    return out;
}

nlohmann::ordered_json textOrNull(const std::optional<QString> &value)
{
    // An absent value becomes JSON null, not an empty string.
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

QString shareText(const QString &title, const QString &description, const QString &link)
{
    return title + QLatin1Char('\n') + description + QStringLiteral("\n\n") + link;
}

} // namespace

namespace share {

QString encodeQueryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString encodeFullAddress(const QString &address)
{
    // Works on UTF-8 bytes, so each byte of a non-ASCII character gets its own escape: "é" gives
    // "%C3%A9".
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray in = address.toUtf8();
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        // A "%" is kept only when two hex digits follow it, so "%20" stays as it is and "100%"
        // becomes "100%25".
        if (inFullAddressSet(c) || (c == '%' && i + 2 < in.size() && isHex(in[i + 1]) && isHex(in[i + 2]))) {
            out += QLatin1Char(char(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xf]);
        }
    }
    return out;
}

QString invitationLink(const CdnBases &bases)
{
    return QStringLiteral("https://") + bases.shareAudioUrl + QStringLiteral("/share/share.html");
}

QString linkFromShortening(const QString &result, const QString &fullLink, const CdnBases &bases)
{
    // An answer equal to the full link means the service gave no code. Any other answer is
    // appended as the code after the tinyUrl base.
    if (result == fullLink)
        return fullLink;
    return QStringLiteral("https://") + bases.tinyUrl + QLatin1Char('/') + result;
}

QString audioSourceValue(const std::optional<QString> &audioUrl, const std::optional<Song> &song,
                         const CdnBases &bases, const QDateTime &now, const HostConfig &hosts)
{
    // A song's wx id takes precedence over any audio address.
    if (song && song->wx) {
        QString id = *song->wx;
        return id.replace(QLatin1Char('='), QStringLiteral("dengyu"));
    }
    if (!audioUrl)
        return QString();
    QString src = *audioUrl;
    const QString legacyPrefix = QStringLiteral("https://") + hosts.legacyDailySite + QStringLiteral("/qy/audio/");
    if (!src.startsWith(legacyPrefix))
        return src;
    // A daily file name is a programme code, a yyMMdd date and ".mp3". A name
    // too short for that cannot be placed; it is shared as it is.
    const qsizetype n = src.size();
    const qsizetype nameStart = src.lastIndexOf(QLatin1Char('/')) + 1;
    // Example: for a name "abc240315.mp3", n - nameStart is 13, so the code is the first 3
    // characters, "abc".
    if (n - nameStart < 10)
        return src;
    QString code = src.mid(nameStart, n - 10 - nameStart);
    // Any address under the "mav" prefix gets the code "qymav", whatever its file name says.
    if (src.startsWith(legacyPrefix + QStringLiteral("mav")))
        code = QStringLiteral("qymav");
    src = address::moveFileUnder(src, QStringLiteral("https://") + hosts.dailyAudioStorageHost);
    // When the audio base is the storage host itself, the moved address is returned as it is, with
    // no code folder.
    if (bases.audio == hosts.dailyAudioStorageHost)
        return src;
    static const QStringList teaching{QStringLiteral("tlms"), QStringLiteral("tlpc"), QStringLiteral("tlsp"),
                                      QStringLiteral("tlgr"), QStringLiteral("tltl")};
    // Each listed teaching code shares the "tltl" folder.
    if (teaching.contains(code))
        code = QStringLiteral("tltl");
    // Takes the six characters starting ten from the end, which are the yyMMdd date when the
    // address ends in a daily file name ("240315" in "abc240315.mp3").
    const QString date = src.mid(src.size() - 10, 6);
    // checkAfterDaySpan, given that date and now, picks the recent base or the regular audio base.
    const QString &base = checkAfterDaySpan(date, now) ? bases.recentAudio : bases.audio;
    // The storage host is replaced by the chosen base with the code appended as a folder.
    return replaceFirst(src, hosts.dailyAudioStorageHost, base + QLatin1Char('/') + code);
}

QString audioShareLink(const ShareRequest &request, const QString &source, const CdnBases &bases)
{
    // Each value goes through encodeQueryValue, so an "&" or "=" in a title cannot start a new
    // parameter. An absent title or poster gives an empty value.
    QString link = QStringLiteral("https://") + bases.shareAudioUrl + QStringLiteral("/share/share-audio-4.html") +
                   QStringLiteral("?name=") + encodeQueryValue(request.description) + QStringLiteral("&author=") +
                   encodeQueryValue(request.title.value_or(QString())) + QStringLiteral("&poster=") +
                   encodeQueryValue(request.imageUrl.value_or(QString())) + QStringLiteral("&src=") +
                   encodeQueryValue(source);
    if (request.song)
        link += QStringLiteral("&id=") + QString::number(request.song->id);
    return link;
}

} // namespace share

QString albumLinkJson(const Album &album)
{
    nlohmann::ordered_json j;
    // ordered_json keeps insertion order, so the keys come out in the order they are set here.
    j["id"] = album.id;
    j["name"] = album.name.toStdString();
    j["albumCategoryId"] = album.albumCategoryId ? nlohmann::ordered_json(*album.albumCategoryId)
                                                 : nlohmann::ordered_json(nullptr);
    j["songCount"] = album.songCount;
    // Unlike the other optional fields, a missing artistId is written as 0, not null.
    j["artistId"] = album.artistId.value_or(0);
    j["artistName"] = textOrNull(album.artistName);
    j["shortName"] = textOrNull(album.shortName);
    return QString::fromStdString(j.dump());
}

QString getAlbumShareUrl(const Album &album, const CdnBases &bases)
{
    return QStringLiteral("https://") + bases.webAppUrl + QStringLiteral("/#/album?album=") +
           share::encodeQueryValue(albumLinkJson(album));
}

QString getArtistShareUrl(const Artist &artist, const CdnBases &bases)
{
    return QStringLiteral("https://") + bases.webAppUrl + QStringLiteral("/#/artist?artist=") +
           share::encodeQueryValue(QString::fromStdString(artist.toLinkJson().dump()));
}

namespace {

QString artistAndTime(const Song &song)
{
    return song.artistName.value_or(QString()) + QLatin1Char('-') + song.time.value_or(QString());
}

} // namespace

ShareRequest albumSongShareRequest(const Song &song, const std::optional<AlbumCategory> &category,
                                   const CdnBases &bases)
{
    ShareRequest r;
    // Without a title, the album title serves as both title and description.
    r.title = song.title ? *song.title : song.albumtitle.value_or(QString());
    r.description = song.albumtitle.value_or(QString());
    r.audioUrl = song.path;
    if (category)
        r.imageUrl = category->imageUrl(bases);
    r.song = song;
    return r;
}

ShareRequest artistSongShareRequest(const Song &song, const Artist &artist, const CdnBases &bases)
{
    ShareRequest r;
    // Without a title, the "artistName-time" text is both title and description. A song missing
    // both name and time gives "-".
    r.title = song.title ? *song.title : artistAndTime(song);
    r.description = artistAndTime(song);
    r.audioUrl = song.path;
    // The artist picture address is built only from bases.img and shortName; artMedium only
    // decides whether it is used.
    if (song.avatar_sq)
        r.imageUrl = *song.avatar_sq;
    else if (artist.artMedium)
        r.imageUrl = QStringLiteral("https://") + bases.img + QLatin1Char('/') + artist.shortName + QStringLiteral(".png");
    r.song = song;
    return r;
}

ShareRequest albumPageShareRequest(const Album &album, const CdnBases &bases)
{
    ShareRequest r;
    r.title = album.name;
    r.isPageLink = true;
    r.pageUrl = getAlbumShareUrl(album, bases);
    return r;
}

ShareRequest artistPageShareRequest(const Artist &artist, const CdnBases &bases)
{
    ShareRequest r;
    r.title = artist.name;
    r.description = artist.oneword;
    // Unlike artistSongShareRequest, this picture does not depend on artMedium.
    r.imageUrl = QStringLiteral("https://") + bases.img + QLatin1Char('/') + artist.shortName + QStringLiteral(".png");
    r.isPageLink = true;
    r.pageUrl = getArtistShareUrl(artist, bases);
    return r;
}

QCoro::Task<std::optional<ShareContent>> shareAppTinyUrl(ShareTarget target)
{
    // Without a sheet the ticket is 0 and goes unused, since present and fail are reached only
    // through a sheet.
    const int ticket = target.sheet ? target.sheet->begin() : 0;
    const QString fullLink = share::invitationLink();
    QString result;
    try {
        TinyUrlRepository repository;
        auto shorten = repository.fetchTinyUrlRemote(fullLink);
        // Any exception here ends the invitation, because unlike song shares it has no long-link
        // fallback.
        result = co_await std::move(shorten);
    } catch (...) {
        console(QStringLiteral("invitation link not shortened: ") + describeError(std::current_exception()));
        if (target.toast)
            target.toast(kInvitationFailedToast, 3000);
        if (target.sheet)
            target.sheet->fail(ticket, kInvitationFailedToast);
        co_return std::nullopt;
    }
    const QString link = share::linkFromShortening(result, fullLink);
    // The text repeats the subject, then an empty line, then the link.
    ShareContent content{kInvitationSubject, kInvitationSubject + QStringLiteral("\n\n") + link, link};
    if (target.sheet)
        target.sheet->present(ticket, content);
    co_return content;
}

QCoro::Task<ShareContent> shareSongTinyUrl(ShareTarget target, QString title, QString description, QString longLink)
{
    const int ticket = target.sheet ? target.sheet->begin() : 0;
    // The long link stays as the shared link when the request throws.
    QString link = longLink;
    try {
        TinyUrlRepository repository;
        auto shorten = repository.fetchTinyUrlRemote(longLink);
        const QString result = co_await std::move(shorten);
        link = share::linkFromShortening(result, longLink);
    } catch (...) {
        console(describeError(std::current_exception()));
    }
    // For example, title "T", description "D" and link "L" give "T\nD\n\nL".
    ShareContent content{title, shareText(title, description, link), link};
    if (target.sheet)
        target.sheet->present(ticket, content);
    co_return content;
}

QCoro::Task<ShareContent> showMenuSelection(ShareRequest request, std::shared_ptr<AbpMarkBloc> marks,
                                            ShareTarget target)
{
    // The mark is added before any link is built or awaited, so it is recorded even when
    // shortening later fails.
    if (request.song && marks)
        marks->add(MarkSongShared{*request.song});
    const QString title = request.title.value_or(QString());
    QString link;
    if (request.isPageLink) {
        // Page links come with their values already encoded; only what is left
        // outside the address set is encoded here, never an existing escape.
        link = share::encodeFullAddress(request.pageUrl);
    } else {
        // The source is built with the default bases, time and hosts.
        const QString source = share::audioSourceValue(request.audioUrl, request.song);
        link = share::audioShareLink(request, source);
    }
    // The ticket is taken inside shareSongTinyUrl, after the mark has been added.
    auto task = shareSongTinyUrl(std::move(target), title, request.description, link);
    co_return co_await std::move(task);
}

} // namespace orvel
