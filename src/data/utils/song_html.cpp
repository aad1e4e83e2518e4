/*
 * Finds and opens a song's web text page. getHtmlUrl builds the address on the html host and tries
 * three sources in order: the song's own html field, then a page derived from its file name when
 * the artist flag is set, then an album page from its ids. navigateHtmlView resolves the address
 * with the global CDN bases and hands it to the platform launcher.
 */
#include "song_html.h"

#include "platform/url_launcher.h"

#include <QUrl>

namespace orvel {

bool hasSongHtml(const Song &song)
{
    if (song.html && !song.html->isEmpty())
        return true;
    // Only the own page and the artist flag count here; hasAlbumHtml is not consulted.
    return song.hasArtistHtml.value_or(false);
}

QString getHtmlUrl(const Song &song, const CdnBases &bases)
{
    const QString host = QStringLiteral("https://") + bases.html;
    if (song.html && !song.html->isEmpty())
        return host + QStringLiteral("/html/albums/") + *song.html;

    // The text after the last '/', cut at the last ".mp3". For "a/b/xyz012.mp3" the name becomes
    // "xyz012".
    QString name = song.path.mid(song.path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype ext = name.lastIndexOf(QStringLiteral(".mp3"));
    if (ext >= 0)
        name = name.left(ext);

    qsizetype start = -1;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9')) {
            start = i;
            break;
        }
    }
    // With no digit in the name the result is empty, even when the album flag and ids are set.
    if (start < 0)
        return QString();
    qsizetype end = start;
    while (end < name.size() && name[end] >= QLatin1Char('0') && name[end] <= QLatin1Char('9'))
        ++end;
    const QString digits = name.mid(start, end - start);
    // The prefix is everything before the last occurrence of the digit run. For "xyz012", digits
    // is "012", prefix is "xyz" and number is "12", so the artist page is /html/xyz/xyz12.html.
    const QString prefix = name.left(name.lastIndexOf(digits));
    // Leading zeros drop out; a run too long for a number keeps its digits.
    QString number = digits;
    // The size > 1 guard keeps one '0' for an all-zero run such as "000".
    while (number.size() > 1 && number.startsWith(QLatin1Char('0')))
        number.remove(0, 1);

    // An artist page wins over an album page, and an album page also needs albumId set.
    if (song.hasArtistHtml.value_or(false))
        return host + QStringLiteral("/html/") + prefix + QLatin1Char('/') + prefix + number + QStringLiteral(".html");
    if (song.hasAlbumHtml.value_or(false) && song.albumId)
        return host + QStringLiteral("/html/albums/") + QString::number(*song.albumId) + QLatin1Char('/') +
               QString::number(song.id) + QStringLiteral(".html");
    return QString();
}

QString getHtmlUrl(const Song &song)
{
    return getHtmlUrl(song, GlobalCdnConfig::values());
}

QCoro::Task<> navigateHtmlView(Song song)
{
    const QString address = getHtmlUrl(song);
    // A song without a page does nothing.
    if (address.isEmpty())
        co_return;
    // Full-address encoding: spaces and non-ASCII escaped, reserved characters kept.
    const QString encoded = QString::fromLatin1(QUrl(address, QUrl::TolerantMode).toEncoded());
    auto task = UrlLauncher::launchURL(encoded);
    co_await std::move(task);
}

} // namespace orvel
