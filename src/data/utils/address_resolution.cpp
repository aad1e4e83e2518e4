/*
 * Rewrites catalogue audio addresses in two pure stages. rewriteLegacy() maps an address on a
 * retired host to the storage host that now holds it. pathFromCdnConfig() maps a storage-host
 * address to the CDN base that CdnBases names, sending daily-programme files through
 * dailyProgramme(). Each stage tries its numbered rules in order and stops at the first match, so
 * moving a broad rule earlier would capture addresses meant for a narrower one. An address that no
 * rule matches is returned unchanged.
 */
#include "address_resolution.h"

#include "date_util.h"

#include <QStringList>

namespace orvel::address {

namespace {

// Every "replace" below replaces the first occurrence only.
QString replaceFirst(const QString &text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what);
    if (at < 0)
        return text;
    QString out = text;
    out.replace(at, what.size(), with);
    return out;
}

// These are the bytes encodeFullUri() passes through. Every byte from 0x80 up, including each byte
// of a multi-byte UTF-8 sequence, is escaped.
bool isUnreserved(unsigned char c)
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

// The file name's last ten characters are read as a six-character date followed by four more
// characters, and what precedes them is the programme code. For "…/ma230115.mp3" the code is "ma"
// and the date "230115".
QString dailyProgramme(const QString &a, const CdnBases &bases, const QDateTime &now, const HostConfig &hosts)
{
    const qsizetype n = a.size();
    const qsizetype nameStart = a.lastIndexOf(QLatin1Char('/')) + 1;
    // Checked before the early return below, so a short name throws even when the audio base is
    // the daily host itself.
    if (n - nameStart < 10)
        throw AddressError(("daily-programme file name too short for a code and a date: " + a).toStdString());
    const QString code = a.mid(nameStart, n - 10 - nameStart);
    const QString date = a.mid(n - 10, 6);

    if (bases.audio == hosts.dailyAudioStorageHost)
        return a;

    QString folder = code;
    static const QStringList teaching{QStringLiteral("tlms"), QStringLiteral("tlpc"), QStringLiteral("tlsp"),
                                      QStringLiteral("tlgr"), QStringLiteral("tltl")};
    if (teaching.contains(code))
        folder = QStringLiteral("tltl");
    else if (code == QLatin1String("ma"))
        folder = QStringLiteral("qymav");

    // checkAfterDaySpan() chooses between the recent-audio base and the plain audio base. The
    // daily host is then replaced by base/folder, so code "ma" under base B gives B/qymav/….
    const QString &base = checkAfterDaySpan(date, now) ? bases.recentAudio : bases.audio;
    return replaceFirst(a, hosts.dailyAudioStorageHost, base + QLatin1Char('/') + folder);
}

} // namespace

QString moveFileUnder(const QString &address, const QString &base)
{
    const qsizetype slash = address.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return address;
    // The text before the last "/" starts the address, so its first occurrence is the prefix.
    return base + address.mid(slash);
}

QString rewriteLegacy(const QString &a, const HostConfig &h)
{
    // P, M and D are the partner, maker and daily storage hosts with the https scheme, so every
    // address a rule rewrites comes out as https.
    const QString P = QStringLiteral("https://") + h.partnerStorageHost;
    const QString M = QStringLiteral("https://") + h.makerStorageHost;
    const QString D = QStringLiteral("https://") + h.dailyAudioStorageHost;
    const QString &staticBase = h.legacyStaticBase;
    const QString &partnerMedia = h.legacyPartnerMediaBase;
    auto starts = [&a](const QString &prefix) { return a.startsWith(prefix); };

    // 1
    if (const QString p = staticBase + QStringLiteral("DLM/190220/"); starts(p))
        return replaceFirst(a, p, P + QStringLiteral("/parv/"));
    // 2
    if (starts(partnerMedia + QStringLiteral("dev/")) || starts(partnerMedia + QStringLiteral("devotion/")))
        return replaceFirst(a, partnerMedia, P + QStringLiteral("/"));
    // 3
    if (starts(partnerMedia + QStringLiteral("Devotion/")))
        return replaceFirst(a, partnerMedia, P + QStringLiteral("/"));
    // 4
    if (const QString p = staticBase + QStringLiteral("DLM/181107/"); starts(p))
        return replaceFirst(a, p, P + QStringLiteral("/Message/"));
    // 5
    if (const QString p = staticBase + QStringLiteral("Sorvane/190228/"); starts(p))
        return replaceFirst(a, p, P + QStringLiteral("/bible/"));
    // 6
    if (const QString p = staticBase + QStringLiteral("Trelmish/180701/"); starts(p))
        return replaceFirst(a, p, P + QStringLiteral("/"));
    // 7, 8
    if (starts(QStringLiteral("http://") + h.legacyDailySite + QStringLiteral("/qy/audio/2016/dp/")) ||
        starts(QStringLiteral("http://") + h.legacyDailySite + QStringLiteral("/qy/audio/2015/dp/")))
        return moveFileUnder(a, M + QStringLiteral("/dp"));
    // 9
    if (starts(h.legacyRadioResourcePrefix))
        return a.contains(QStringLiteral("mm20")) ? moveFileUnder(a, M + QStringLiteral("/mm")) : moveFileUnder(a, D);
    // 10
    if (starts(h.legacyExpositionBase))
        return moveFileUnder(a, P + QStringLiteral("/KESH"));
    // 11
    if (starts(h.legacyStationBase + QStringLiteral("/Template/Shared/songs/audio/")))
        return replaceFirst(a, h.legacyStationBase + QStringLiteral("/Template/Shared/"), P + QStringLiteral("/"));
    // 12
    if (starts(staticBase + QStringLiteral("Vantrel/"))) {
        // Rule 12 uses the next-to-last path piece as the folder, so ".../Vantrel/x/f.mp3" moves
        // to P/Vantrel/x/f.mp3.
        const QStringList pieces = a.split(QLatin1Char('/'));
        const QString folder = pieces.size() >= 2 ? pieces.at(pieces.size() - 2) : QString();
        return moveFileUnder(a, P + QStringLiteral("/Vantrel/") + folder);
    }
    // 13
    if (const QString p = h.legacyOtherMediaBase + QStringLiteral("/downloads/others/"); starts(p))
        return replaceFirst(a, p, P + QStringLiteral("/"));
    // 14
    if (starts(staticBase + QStringLiteral("Quillet"))) {
        // Rule 14 takes A and B as the fourth- and third-last pieces and drops B: staticBase +
        // "A/B/c/f.mp3" becomes P/A/c/f.mp3. With fewer than four pieces, or when that prefix does
        // not occur, the address stays as it is.
        const QStringList pieces = a.split(QLatin1Char('/'));
        if (pieces.size() < 4)
            return a;
        const QString A = pieces.at(pieces.size() - 4);
        const QString B = pieces.at(pieces.size() - 3);
        return replaceFirst(a, staticBase + A + QLatin1Char('/') + B + QLatin1Char('/'),
                            P + QLatin1Char('/') + A + QLatin1Char('/'));
    }
    // 15
    if (starts(h.legacyOnTheGoPrefix))
        return replaceFirst(a, h.legacyOnTheGoPrefix, P + QStringLiteral("/qyotg/"));
    // 16
    if (starts(h.makerWebsiteBase + QStringLiteral("/"))) {
        // An address containing "vof" keeps its path and changes host to M. Any other address
        // loses its path and sits directly under D.
        if (a.contains(QStringLiteral("vof")))
            return replaceFirst(a, h.makerWebsiteBase, M);
        return moveFileUnder(a, D);
    }
    // 17
    if (starts(QStringLiteral("http://") + h.dailyAudioStorageHost + QStringLiteral("/")))
        return moveFileUnder(a, D);
    return a;
}

QString encodeFullUri(const QString &address)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = address.toUtf8();
    QString out;
    // Reserves one character per byte, the minimum, since each escaped byte takes three. For
    // example, "é" (UTF-8 C3 A9) becomes "%C3%A9" and a space becomes "%20".
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += QLatin1Char(char(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0x0F]);
        }
    }
    return out;
}

QString voiceMediaAddress(const QString &wx, const HostConfig &hosts)
{
    return QStringLiteral("https://") + hosts.voiceMediaHost + QStringLiteral("/voice/getvoice?mediaid=") + wx;
}

QString pathFromCdnConfig(const QString &a, const CdnBases &b, const QDateTime &now, const HostConfig &h)
{
    // When the album-audio base is the partner host itself, Bible rules 3–5, 8 and 9 leave the
    // address where it is instead of moving it to the Bible base.
    const QString &P = h.partnerStorageHost;
    const bool partnerIsAlbumAudio = b.albumAudio == P;
    // Rules 3–5 must stay ahead of rule 6, which catches every remaining partner-host address.
    // Rules 3 and 4 never overlap, because each needs P directly before its own path.
    auto has = [&a](const QString &part) { return a.contains(part); };

    // 1
    if (has(h.makerStorageHost + QLatin1Char('/')))
        return replaceFirst(replaceFirst(a, h.makerStorageHost, b.vofAudio), QStringLiteral("http://"),
                            QStringLiteral("https://"));
    // 2
    if (has(h.dailyAudioStorageHost + QLatin1Char('/')))
        return dailyProgramme(a, b, now, h);
    // 3
    if (has(P + QStringLiteral("/1%20Old%20Testament")) || has(P + QStringLiteral("/2%20New%20Testament")))
        return partnerIsAlbumAudio ? a : replaceFirst(a, P, b.bibleAudio + QStringLiteral("/Bibles/DLM1"));
    // 4
    if (has(P + QStringLiteral("/2/1%20Old%20Testament")) || has(P + QStringLiteral("/2/2%20New%20Testament")))
        return partnerIsAlbumAudio ? a
                                   : replaceFirst(a, P + QStringLiteral("/2"), b.bibleAudio + QStringLiteral("/Bibles/DLM2"));
    // 5
    if (const QString esv = P + QStringLiteral("/bible/esv_audio"); has(esv))
        return partnerIsAlbumAudio ? a : replaceFirst(a, esv, b.bibleAudio + QStringLiteral("/Bibles/ESV"));
    // 6
    if (has(P + QLatin1Char('/')))
        return replaceFirst(a, P, b.albumAudio);
    // 7
    if (has(h.legacyBibleHost + QLatin1Char('/')))
        return replaceFirst(a, h.legacyBibleHost, b.albumAudio);
    // 8
    if (const QString xyb = h.xinYiBenStorageHost + QStringLiteral("/XinYiBen"); has(xyb))
        return partnerIsAlbumAudio ? a : replaceFirst(a, xyb, b.bibleAudio + QStringLiteral("/Bibles/XinYiBen"));
    // 9
    if (const QString quorin = h.quorinStorageHost + QStringLiteral("/Quorin"); has(quorin))
        return partnerIsAlbumAudio ? a : replaceFirst(a, quorin, b.bibleAudio + QStringLiteral("/Bibles/Quorin"));
    // 10
    if (a.startsWith(QStringLiteral("https://") + h.legacyDailySite + QStringLiteral("/qy/audio/mav"))) {
        // Rule 10 moves the file under the daily host. Unless the audio base is that host, it then
        // swaps the host for the audio base plus "/qymav", as dailyProgramme() does for code "ma".
        const QString moved = moveFileUnder(a, QStringLiteral("https://") + h.dailyAudioStorageHost);
        if (b.audio == h.dailyAudioStorageHost)
            return moved;
        return replaceFirst(moved, h.dailyAudioStorageHost, b.audio + QStringLiteral("/qymav"));
    }
    return a;
}

} // namespace orvel::address
