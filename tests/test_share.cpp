// Sharing: short links, the links we build, the share button and the share sheet.
#include "blocs/abp_mark_bloc.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "config/router.h"
#include "platform/network_access.h"
#include "quick/qr_code.h"
#include "platform/url_launcher.h"
#include "sharing/share_sheet.h"
#include "repositories/tiny_url_repository.h"
#include "services_process.h"
#include "test_main.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

using namespace orvel;
using orvel::test::await;
using orvel::test::ServicesProcess;
using orvel::test::TestHttpsServer;

// QTest data columns and QFETCH need a registered metatype, so std::optional<QString> must be
// declared before the data functions use it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a song with a fixed remote path. wx is left empty unless a row supplies one.
Song songWith(qint64 id, std::optional<QString> wx = std::nullopt)
{
    Song s;
    s.id = id;
    s.path = QStringLiteral("https://a/b.mp3");
    s.wx = std::move(wx);
    return s;
}

// Everything a toast function was asked to show.
struct Toasts {
    QStringList texts;
    QList<int> durations;
    ToastFn fn()
    {
        // The lambda captures this, so a Toasts object must outlive every call made through the
        // function it returns.
        return [this](const QString &text, int ms) {
            texts << text;
            durations << ms;
        };
    }
};

// The query value of a link's key, decoded the way the routes decode it.
QString routeValue(const QString &query, const QString &key)
{
    // Takes the first value stored for the key, after the same decoding the routes apply.
    const RouteParams params = Router::parseQuery(query);
    return params.value(key).value(0);
}

// Contains characters that have meaning in a query or fragment ("&", "=", "#", "?", "+", "%",
// quotes, spaces), plus non-ASCII text, so any encoding step that is missing or done twice shows
// up.
const QString kHostile = QStringLiteral("A&B=C #1 + 50% \"引号\" ?x=y/z");

} // namespace

// The services process starts once for the whole run, while m_server's replies and records are
// reset before each case. m_root holds the services' state and content directories and the QR
// image written by the last case.
class TestShare : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void shortLinkStoredAndRedirects();
    void invitationThroughTheService();
    void unusableShortening_data();
    void unusableShortening();
    void audioSource_data();
    void audioSource();
    void audioShareLinkValues();
    void pageLinksSurviveTheRoundTrip();
    void rowShareInputs();
    void songShareMarksFirst_data();
    void songShareMarksFirst();
    void sheetBusyThenFilled();
    void sheetClosedWhileAwaiting();
    void sheetCopiesAndMails();
    void qrCodeReadsBack();

private:
    QString follow(const QString &shortLink);
    QString useServices();
    int markCount(const std::string &path);

    QTemporaryDir m_root;
    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestShare::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString state = m_root.path() + "/state";
    const QString tls = QString::fromStdString(TestHttpsServer::defaultCertDir());
    // The services expect their certificate, key and CA under state/tls, so all three are copied
    // in before the process starts.
    QDir().mkpath(state + "/tls");
    for (const char *name : {"ca.pem", "server.pem", "server-key.pem"})
        QVERIFY(QFile::copy(tls + "/" + name, state + "/tls/" + name));
    QDir().mkpath(m_root.path() + "/content");
    m_services = std::make_unique<ServicesProcess>();
    QVERIFY(m_services->start(state, m_root.path() + "/content", true));
    // Every built-in host on the services (analytics without a label).
    qputenv("ORVEL_HOSTS", m_services->base().toUtf8());
    QCOMPARE(HostConfig::current().tinyUrl, m_services->base() + "/t");
    m_server = std::make_unique<TestHttpsServer>();
}

void TestShare::init()
{
    // A case that overrides tinyUrl or another value must not leak it into the next case.
    GlobalCdnConfig::reset();
    // Clears the handlers and recorded requests, so requests() and count() in a case see only that
    // case's traffic.
    m_server->reset();
}

void TestShare::cleanupTestCase()
{
    if (m_services)
        QVERIFY(m_services->stop());
}

// Where a short link sends the browser, read as sent (the plain test client
// would decode the Location header).
QString TestShare::follow(const QString &shortLink)
{
    QNetworkRequest request{QUrl(shortLink)};
    // With manual redirects the 302 reply itself is returned, and its Location can be read instead
    // of followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(NetworkAccess::instance().get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Waits only when the reply is not already finished. After 10 seconds the sentinel strings
    // make a failed QCOMPARE show the reason.
    if (!reply->isFinished() && !finished.wait(10000))
        return QStringLiteral("<no answer>");
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 302)
        return QStringLiteral("<no redirect>");
    // The raw header bytes are returned undecoded, so percent-escapes in the stored link can be
    // compared exactly.
    return QString::fromUtf8(reply->rawHeader("Location"));
}

int TestShare::markCount(const std::string &path)
{
    // Returns -1 when the summary is unavailable, and 0 when the path has never been marked.
    auto res = m_services->client()->Get("/analytics/summary");
    if (!res || res->status != 200)
        return -1;
    const auto counts = nlohmann::json::parse(res->body);
    return counts.contains(path) ? counts[path].get<int>() : 0;
}

void TestShare::shortLinkStoredAndRedirects()
{
    const QString base = m_services->base();
    // The name is already percent-encoded, so the redirect must give the link back byte for byte,
    // not encoded again.
    const QString longLink = "https://" + base + "/cdn/share/share/share-audio-4.html?name=%E7%A6%8F&src=x";
    const QString code = await(TinyUrlRepository().fetchTinyUrlRemote(longLink));
    // A stored code is exactly seven ASCII letters or digits.
    QVERIFY2(QRegularExpression("^[0-9A-Za-z]{7}$").match(code).hasMatch(), qPrintable(code));

    Toasts toasts;
    const ShareContent shared = await(shareSongTinyUrl({nullptr, toasts.fn()}, "标题", "描述", longLink));
    QCOMPARE(shared.link, "https://" + base + "/t/" + code);
    QCOMPARE(shared.subject, QString("标题"));
    // The text is the title, the description, a blank line, then the link.
    QCOMPARE(shared.text, "标题\n描述\n\n" + shared.link);
    QCOMPARE(follow(shared.link), longLink);
    QVERIFY(toasts.texts.isEmpty());
}

void TestShare::invitationThroughTheService()
{
    Toasts toasts;
    const auto shared = await(shareAppTinyUrl({nullptr, toasts.fn()}));
    // The invitation result is optional; it is empty only when the shortening failed outright.
    QVERIFY(shared);
    QVERIFY(shared->link.startsWith("https://" + m_services->base() + "/t/"));
    QCOMPARE(shared->subject, QString("邀请您使用 Orvel APP"));
    QCOMPARE(shared->text, "邀请您使用 Orvel APP\n\n" + shared->link);
    // The invitation's long link is the share page on the services' CDN path.
    QCOMPARE(follow(shared->link), "https://" + m_services->base() + "/cdn/share/share/share.html");
    QVERIFY(toasts.texts.isEmpty());
}

// Whatever goes wrong with the short link, a song share still goes out with the
// long link; the invitation goes out only when the service answered at all.
void TestShare::unusableShortening_data()
{
    QTest::addColumn<QString>("tinyUrl");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("failed");
    // Port 1 on localhost is not listening, so the request fails before any reply. Like a 500,
    // this counts as the service failing.
    QTest::newRow("dead service") << "127.0.0.1:1/t" << 200 << "" << true;
    QTest::newRow("server error") << "" << 500 << R"({"tinyUrl":"abc"})" << true;
    QTest::newRow("no code") << "" << 200 << R"({"ok":true})" << false;
    QTest::newRow("empty code") << "" << 200 << R"({"tinyUrl":""})" << false;
    QTest::newRow("code not text") << "" << 200 << R"({"tinyUrl":42})" << false;
    QTest::newRow("not JSON") << "" << 200 << "<html>short</html>" << false;
    // A code with path and query characters is refused like an empty one, so no link is built from
    // it.
    QTest::newRow("hostile code") << "" << 200 << R"({"tinyUrl":"../evil?x=1\n#"})" << false;
}

void TestShare::unusableShortening()
{
    QFETCH(QString, tinyUrl);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, failed);
    // An empty column means "use m_server", which then answers with the row's status and body.
    // Otherwise the row's unreachable address is used.
    GlobalCdnConfig::values().tinyUrl = tinyUrl.isEmpty() ? m_server->base() + "/t" : tinyUrl;
    m_server->onPost("/t/", {status, body.toStdString()});

    const QString longLink = QStringLiteral("https://share.example/share/share-audio-4.html?name=x");
    Toasts toasts;
    const ShareContent song = await(shareSongTinyUrl({nullptr, toasts.fn()}, "T", "D", longLink));
    // In every row the song share falls back to the long link, and no toast is shown.
    QCOMPARE(song.link, longLink);
    QCOMPARE(song.text, "T\nD\n\n" + longLink);
    QVERIFY(toasts.texts.isEmpty());
    if (tinyUrl.isEmpty()) {
        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), size_t(1));
        // Checked only when m_server received the request: the body is JSON with the long link as
        // "fullUrl".
        QCOMPARE(QString::fromStdString(requests[0].body), QString(R"({"fullUrl":")" + longLink + R"("})"));
    }

    auto sheet = std::make_unique<ShareSheet>();
    QSignalSpy sheetFailed(sheet.get(), &ShareSheet::failed);
    const auto invitation = await(shareAppTinyUrl({sheet.get(), toasts.fn()}));
    // The sheet is no longer busy after the await, whether the invitation succeeded or not.
    QVERIFY(!sheet->busy());
    if (failed) {
        // A failed invitation produces no content, one toast with the failure text, one failed
        // signal, and no link on the sheet.
        QVERIFY(!invitation);
        QCOMPARE(toasts.texts, QStringList{kInvitationFailedToast});
        QCOMPARE(sheetFailed.count(), 1);
        QVERIFY(sheet->link().isEmpty());
    } else {
        QVERIFY(invitation);
        // Any answer from the service, even an unusable one, still sends the long invitation link,
        // and the sheet shows it too.
        QCOMPARE(invitation->link, share::invitationLink());
        QCOMPARE(sheet->link(), share::invitationLink());
        QVERIFY(toasts.texts.isEmpty());
        QCOMPARE(sheetFailed.count(), 0);
    }
}

void TestShare::audioSource_data()
{
    const HostConfig hosts = HostConfig::builtIn();
    const QString legacy = "https://" + hosts.legacyDailySite + "/qy/audio/";
    QTest::addColumn<std::optional<QString>>("audioUrl");
    QTest::addColumn<std::optional<QString>>("wx");
    QTest::addColumn<bool>("audioIsStorage");
    QTest::addColumn<QString>("source");
    // "now" is noon on 10 July 2024: 240610 is 30 days old, 231223 is 200.
    QTest::newRow("tlpc 30 days old") << std::optional(legacy + "2024/tlpc240610.mp3") << std::optional<QString>()
                                      << false << "https://recent.example/tltl/tlpc240610.mp3";
    // Older audio goes to bases.audio (daily.example), while the 30-day-old file above goes to
    // recentAudio. In both cases the "tlpc" file lands in a "tltl" folder.
    QTest::newRow("tlpc 200 days old") << std::optional(legacy + "2023/tlpc231223.mp3") << std::optional<QString>()
                                       << false << "https://daily.example/tltl/tlpc231223.mp3";
    QTest::newRow("audio is the storage host")
        << std::optional(legacy + "2024/tlpc240610.mp3") << std::optional<QString>() << true
        << "https://" + hosts.dailyAudioStorageHost + "/tlpc240610.mp3";
    // A file in the "mav" folder moves to a "qymav" folder on the recent host.
    QTest::newRow("mav folder") << std::optional(legacy + "mav/ma240610.mp3") << std::optional<QString>() << false
                                << "https://recent.example/qymav/ma240610.mp3";
    // Other name prefixes use their own letters as the folder ("gsp" goes to "/gsp/"), and the
    // original folder "x" is dropped.
    QTest::newRow("other code keeps its folder") << std::optional(legacy + "x/gsp231223.mp3")
                                                 << std::optional<QString>() << false
                                                 << "https://daily.example/gsp/gsp231223.mp3";
    // Addresses outside the legacy site pass through unchanged, space included.
    QTest::newRow("outside the legacy site") << std::optional<QString>("https://albums.example/a/b c.mp3")
                                             << std::optional<QString>() << false << "https://albums.example/a/b c.mp3";
    // A name with no date part cannot be placed, so the legacy address is returned as given.
    QTest::newRow("name too short to place") << std::optional(legacy + "a.mp3") << std::optional<QString>() << false
                                             << legacy + "a.mp3";
    QTest::newRow("wx instead of the address") << std::optional(legacy + "2024/tlpc240610.mp3")
                                               << std::optional<QString>("ab=cd==") << false << "abdengyucddengyudengyu";
    // No address and no song give an empty source.
    QTest::newRow("no address") << std::optional<QString>() << std::optional<QString>() << false << "";
}

void TestShare::audioSource()
{
    QFETCH(std::optional<QString>, audioUrl);
    QFETCH(std::optional<QString>, wx);
    QFETCH(bool, audioIsStorage);
    QFETCH(QString, source);
    const HostConfig hosts = HostConfig::builtIn();
    CdnBases bases = CdnBases::defaults();
    // When bases.audio is the storage host, the file sits directly under that host, with no
    // folder.
    bases.audio = audioIsStorage ? hosts.dailyAudioStorageHost : QStringLiteral("daily.example");
    bases.recentAudio = QStringLiteral("recent.example");
    // A fixed "now" keeps the 30-day and 200-day ages in the rows stable.
    const QDateTime now(QDate(2024, 7, 10), QTime(12, 0));
    // A song is only passed when the row has a wx, so the other rows test the address alone.
    const std::optional<Song> song = wx ? std::optional(songWith(1, wx)) : std::nullopt;
    QCOMPARE(share::audioSourceValue(audioUrl, song, bases, now, hosts), source);
}

void TestShare::audioShareLinkValues()
{
    CdnBases bases = CdnBases::defaults();
    bases.shareAudioUrl = QStringLiteral("share.example");
    ShareRequest plain;
    plain.title = "T";
    plain.description = "D";
    plain.imageUrl = "P";
    plain.song = songWith(8812);
    // The query order is name (from the description), author (title), poster (image), src, then id
    // (the song's id).
    QCOMPARE(share::audioShareLink(plain, "S", bases),
             QString("https://share.example/share/share-audio-4.html?name=D&author=T&poster=P&src=S&id=8812"));

    ShareRequest bare;
    bare.description = "D";
    // An unset title or image gives an empty value. Without a song there is no id parameter.
    QCOMPARE(share::audioShareLink(bare, "S", bases),
             QString("https://share.example/share/share-audio-4.html?name=D&author=&poster=&src=S"));

    // Values with the characters a query gives meaning to come back whole.
    ShareRequest hostile;
    hostile.title = kHostile;
    hostile.description = kHostile + "描述";
    hostile.imageUrl = "https://img.example/a b.png?x=1&y=2#z";
    const QString source = "https://audio.example/p?a=1&b=2";
    const QString link = share::audioShareLink(hostile, source, bases);
    // The query is taken fully encoded, so routeValue performs the same single decoding the app's
    // routes do.
    const QString query = QUrl(link).query(QUrl::FullyEncoded);
    QCOMPARE(routeValue(query, "name"), hostile.description);
    QCOMPARE(routeValue(query, "author"), *hostile.title);
    QCOMPARE(routeValue(query, "poster"), *hostile.imageUrl);
    QCOMPARE(routeValue(query, "src"), source);
    // The hostile request has no song, so no id is added.
    QVERIFY(!Router::parseQuery(query).contains("id"));
}

void TestShare::pageLinksSurviveTheRoundTrip()
{
    Album album;
    album.id = 77;
    album.name = kHostile;
    album.albumCategoryId = 4001;
    album.artistId = 12;
    album.artistName = "讲员 & 同工";
    album.shortName = "a+b";
    album.songCount = 30;
    Artist artist;
    artist.id = 12;
    artist.sort = 3;
    artist.name = kHostile;
    artist.oneword = "一句 = 话 #";
    artist.shortName = "gn%20";
    artist.artMedium = "gn.png?x=1&y=2";
    artist.past = false;

    for (const bool isAlbum : {true, false}) {
        const QString pageUrl = isAlbum ? getAlbumShareUrl(album) : getArtistShareUrl(artist);
        // The JSON's braces and quotes are escaped; the link's own "?", "=" and "#" are not.
        const QString start = "https://" + GlobalCdnConfig::values().webAppUrl +
                              (isAlbum ? "/#/album?album=%7B%22id%22" : "/#/artist?artist=%7B%22id%22");
        QVERIFY2(pageUrl.startsWith(start), qPrintable(pageUrl));

        ShareRequest request;
        request.title = isAlbum ? album.name : artist.name;
        request.description = isAlbum ? QString() : artist.oneword;
        request.isPageLink = true;
        request.pageUrl = pageUrl;
        // No mark bloc and an empty context: this only shortens the page link through the
        // services.
        const ShareContent shared = await(showMenuSelection(request, nullptr, {}));
        // The service stored the page link as built: not encoded a second time.
        const QString stored = follow(shared.link);
        QCOMPARE(stored, pageUrl);

        // Back through the route's decoding and the record reader.
        const QString route = QUrl(stored).fragment(QUrl::FullyEncoded);
        QVERIFY(route.startsWith(isAlbum ? "/album?" : "/artist?"));
        const QString json = routeValue(route.mid(route.indexOf('?') + 1), isAlbum ? "album" : "artist");
        const QByteArray bytes = json.toUtf8();
        const auto doc = JsonDocument::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        // The round trip must rebuild an equal record, hostile names included.
        if (isAlbum)
            QCOMPARE(Album::fromJson(doc->object()), album);
        else
            QCOMPARE(Artist::fromJson(doc->object()), artist);
    }

    // Without an artist the album link carries artistId 0.
    Album lone;
    lone.id = 1;
    lone.name = "x";
    // Fields the lone album never set are written as null, and the missing artist as artistId 0.
    QVERIFY(QUrl::fromPercentEncoding(getAlbumShareUrl(lone).toUtf8())
                .endsWith(R"({"id":1,"name":"x","albumCategoryId":null,"songCount":0,"artistId":0,"artistName":null,"shortName":null})"));

    // A page link given raw is encoded once; existing escapes stay as they are.
    QCOMPARE(share::encodeFullAddress(R"(https://w/#/album?album={"n":"a b"}&x=%7B)"),
             QString("https://w/#/album?album=%7B%22n%22:%22a%20b%22%7D&x=%7B"));
}

void TestShare::rowShareInputs()
{
    CdnBases bases = CdnBases::defaults();
    bases.img = "img.example";
    Song episode = songWith(5);
    episode.albumtitle = "第一课";
    AlbumCategory category;
    category.image = "c.png";
    // An album episode without a title, opened with and without a category.
    ShareRequest r = albumSongShareRequest(episode, category, bases);
    QCOMPARE(*r.title, QString("第一课"));
    QCOMPARE(r.description, QString("第一课"));
    QCOMPARE(*r.imageUrl, QString("https://img.example/c.png"));
    QCOMPARE(r.song->id, 5);
    // Without a category there is no picture.
    QVERIFY(!albumSongShareRequest(episode, std::nullopt, bases).imageUrl);

    // A presenter's programme: its own picture, the artist's, or none.
    Song programme = songWith(6);
    programme.artistName = "灵粮";
    programme.time = "2024-07-01";
    Artist artist;
    artist.shortName = "ll";
    r = artistSongShareRequest(programme, artist, bases);
    // A programme's title and description are the artist name and date joined by "-".
    QCOMPARE(*r.title, QString("灵粮-2024-07-01"));
    QCOMPARE(r.description, QString("灵粮-2024-07-01"));
    // Neither the song nor the artist has a picture yet.
    QVERIFY(!r.imageUrl);
    artist.artMedium = "ll-medium.jpg";
    // Once the artist has a medium picture, the link is built from the artist's shortName with
    // ".png", not from artMedium's own name.
    QCOMPARE(*artistSongShareRequest(programme, artist, bases).imageUrl, QString("https://img.example/ll.png"));
    programme.avatar_sq = "https://img.example/own.png";
    // The song's own square avatar wins over the artist's picture.
    QCOMPARE(*artistSongShareRequest(programme, artist, bases).imageUrl, programme.avatar_sq);

    // Page links carry no song, so they send no mark.
    QVERIFY(!albumPageShareRequest(Album{}, bases).song);
    QVERIFY(artistPageShareRequest(artist, bases).isPageLink);
}

void TestShare::songShareMarksFirst_data()
{
    QTest::addColumn<bool>("withSong");
    QTest::addColumn<bool>("pageLink");
    QTest::newRow("audio share of a song") << true << false;
    QTest::newRow("page link with a song") << true << true;
    QTest::newRow("page link, no song") << false << true;
    QTest::newRow("audio share, no song") << false << false;
}

void TestShare::songShareMarksFirst()
{
    QFETCH(bool, withSong);
    QFETCH(bool, pageLink);
    const std::string path = "/analytics/api/app/song/mark-song-shared";
    // The services keep counting across cases and rows, so the check compares against the count
    // taken here.
    const int before = markCount(path);
    QVERIFY(before >= 0);

    auto marks = AbpMarkBloc::create();
    QStringList kinds;
    marks->observe([&](const BlocBase::StatePtr &s) { kinds << s->kind(); });
    ShareRequest request;
    request.title = "T";
    request.description = "D";
    request.audioUrl = "https://audio.example/a.mp3";
    request.isPageLink = pageLink;
    // A page URL is set in every row, so the same request tests both the audio link and the page
    // link.
    request.pageUrl = getAlbumShareUrl(Album{});
    if (withSong)
        request.song = songWith(31);
    // The task is started but not yet awaited.
    auto task = showMenuSelection(request, marks, {});
    // The mark is under way before the short link is asked for.
    QCOMPARE(kinds, withSong ? QStringList{"AbpMarkLoading"} : QStringList{});
    const ShareContent shared = await(std::move(task));
    QVERIFY(shared.link.startsWith("https://" + m_services->base() + "/t/"));
    if (!pageLink)
        QVERIFY(follow(shared.link).endsWith(withSong ? "&src=https%3A%2F%2Faudio.example%2Fa.mp3&id=31"
                                                      : "&src=https%3A%2F%2Faudio.example%2Fa.mp3"));
    if (withSong)
        QTRY_COMPARE_WITH_TIMEOUT(kinds, (QStringList{"AbpMarkLoading", "AbpMarkLoaded"}), 10000);
    else
        QTest::qWait(200);
    QCOMPARE(markCount(path), before + (withSong ? 1 : 0));
}

void TestShare::sheetBusyThenFilled()
{
    GlobalCdnConfig::values().tinyUrl = m_server->base() + "/t";
    // The code contains "-" and "_", which the sheet accepts. The last value holds the reply back,
    // so the sheet is seen busy first.
    m_server->onPost("/t/", {200, R"({"tinyUrl":"Ab3-x_9"})", "application/json", 300});
    ShareSheet sheet;
    QSignalSpy changed(&sheet, &ShareSheet::changed);
    sheet.sharePage("专辑", "", "https://w.example/#/album?album=%7B%7D");
    QVERIFY(sheet.busy());
    QVERIFY(sheet.link().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.busy(), 10000);
    const QString link = "https://" + m_server->base() + "/t/Ab3-x_9";
    QCOMPARE(sheet.link(), link);
    QCOMPARE(sheet.subject(), QString("专辑"));
    // An empty description still leaves its line, so three line breaks come before the link.
    QCOMPARE(sheet.text(), "专辑\n\n\n" + link);
    // The whole link is percent-encoded into the image id, so its "/", ":" and "?" cannot split
    // the provider's path.
    QCOMPARE(sheet.qrSource(), "image://qr/" + QString::fromLatin1(QUrl::toPercentEncoding(link)));
    QVERIFY(changed.count() >= 2);

    // Two shares on one sheet: the later one is what it shows.
    const int first = sheet.begin();
    const int second = sheet.begin();
    sheet.present(second, {"b", "b", "https://b"});
    sheet.present(first, {"a", "a", "https://a"});
    QCOMPARE(sheet.link(), QString("https://b"));
}

void TestShare::sheetClosedWhileAwaiting()
{
    GlobalCdnConfig::values().tinyUrl = m_server->base() + "/t";
    m_server->onPost("/t/", {200, R"({"tinyUrl":"code1"})", "application/json", 400});
    Toasts toasts;

    // An operation awaited by its caller finishes without the sheet.
    auto *sheet = new ShareSheet;
    auto task = shareSongTinyUrl({sheet, toasts.fn()}, "T", "D", "https://long.example/x");
    QVERIFY(sheet->busy());
    // The sheet is deleted while the short link is still pending.
    delete sheet;
    // The awaited task still delivers its result after its sheet is gone.
    const ShareContent shared = await(std::move(task));
    QCOMPARE(shared.link, "https://" + m_server->base() + "/t/code1");

    // The sheet's own share, not awaited by anyone, and the failing invitation.
    sheet = new ShareSheet;
    sheet->sharePage("T", "D", "https://long.example/y");
    delete sheet;
    // The invitation goes to the unreachable address, so it fails after its sheet is gone.
    GlobalCdnConfig::values().tinyUrl = "127.0.0.1:1/t";
    sheet = new ShareSheet;
    QSignalSpy sheetToasts(sheet, &ShareSheet::toastRequested);
    sheet->shareApp();
    delete sheet;
    // Only the song share and sharePage reach m_server; the invitation never does.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("POST", "/t/"), 2, 10000);
    QTest::qWait(800); // both replies arrive with no sheet left to fill
    // The deleted sheet raises no toast for the failed invitation.
    QCOMPARE(sheetToasts.count(), 0);
}

void TestShare::sheetCopiesAndMails()
{
    ShareSheet sheet;
    const int ticket = sheet.begin();
    // The values are the subject, the text and the link, in that order.
    sheet.present(ticket, {"主题 & more", "主题 & more\n描述\n\nhttps://s.example/t/abc", "https://s.example/t/abc"});

    QClipboard *clipboard = QGuiApplication::clipboard();
    sheet.copyLink();
    QCOMPARE(clipboard->text(), QString("https://s.example/t/abc"));
    sheet.copyAll();
    QCOMPARE(clipboard->text(), sheet.text());

    QList<QUrl> opened;
    // A stub opener records the mailto URL instead of launching a mail client; the desktop opener
    // is put back afterwards.
    UrlLauncher::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    sheet.sendMail();
    QTRY_COMPARE(opened.size(), 1);
    UrlLauncher::setOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    const QUrl mail = opened[0];
    QCOMPARE(mail.scheme(), QString("mailto"));
    const QUrlQuery query(mail);
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), sheet.subject());
    QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
             QString(sheet.text()).replace("\n", "\r\n"));
}

void TestShare::qrCodeReadsBack()
{
    const QString zbar = QStandardPaths::findExecutable("zbarimg");
    // The test fails, rather than skips, when zbarimg is missing.
    QVERIFY2(!zbar.isEmpty(), "zbarimg (zbar-tools) is needed; scripts/setup installs it");
    // The literal "%41" must survive as written, not be decoded to "A", and the non-ASCII
    // character must survive too.
    const QString link = "https://" + m_services->base() + "/t/Ab3dE9x?x=1&y=福 %41";

    // The id as the image loader takes it from the source the sheet gives QML.
    ShareSheet sheet;
    sheet.present(sheet.begin(), {"s", "t", link});
    const QString id = QUrl(sheet.qrSource()).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
    QrImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(id, &size, QSize(300, 300));
    QCOMPARE(size, image.size());
    // The image is square and fits within the requested 300 pixels, but is larger than 200.
    QVERIFY(image.width() <= 300 && image.width() > 200);
    QCOMPARE(image.width(), image.height());

    const QString file = m_root.path() + "/qr.png";
    QVERIFY(image.save(file));
    QProcess read;
    // "--raw" prints only the decoded data, and "-Sbinary" keeps the bytes from being
    // reinterpreted, so UTF-8 compares exactly.
    read.start(zbar, {"--raw", "-q", "-Sbinary", file});
    QVERIFY(read.waitForFinished(20000));
    QCOMPARE(read.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(read.readAllStandardOutput()).trimmed(), link);

    // Too much for any QR code: an empty image, not a crash.
    const QImage none = provider.requestImage(QString(8000, 'x'), &size, QSize(100, 100));
    QVERIFY(none.isNull());
    QVERIFY_THROWS_EXCEPTION(QrCodeError, qrCodeImage(QByteArray(8000, 'x')));
}

ORVEL_TEST_MAIN(TestShare)
#include "test_share.moc"
