/*
 * Checks how a song's web page address is chosen: from its own html name, from the letters and
 * digits of its file name, or from its album. It also checks that the URL launcher hands web and
 * mail addresses to the opener and refuses the other rows. The opener is replaced by a lambda that
 * records each URL, so nothing really opens. navigateHtmlView is then traced from song to
 * percent-encoded address, and to a LaunchError when the opener refuses.
 */
#include "platform/url_launcher.h"
#include "test_main.h"
#include "utils/song_html.h"

using namespace orvel;

namespace {

// Builds a song with id 8812, which the album-page row expects to see as the file name 8812.html.
Song song(const QString &path)
{
    Song s;
    s.id = 8812;
    s.path = path;
    return s;
}

} // namespace

class TestSongHtml : public QObject {
    Q_OBJECT
private slots:
    void htmlAddress_data();
    void htmlAddress();
    void launcherOpensOnlyWebAndMail_data();
    void launcherOpensOnlyWebAndMail();
    void navigateEncodesTheAddress();
};

void TestSongHtml::htmlAddress_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("flags"); // 1 artist html, 2 album html
    QTest::addColumn<bool>("has");
    QTest::addColumn<QString>("url");
    // Only the html host is overridden in the test body, so each expected address starts with this
    // base.
    const QString h = "https://text.example";
    QTest::newRow("own page wins") << "https://a/b/tlpc240102.mp3" << "x.html" << 0 << true
                                   << h + "/html/albums/x.html";
    QTest::newRow("programme page") << "https://a/b/tlpc240102.mp3" << "" << 1 << true
                                    << h + "/html/tlpc/tlpc240102.html";
    // Traces the file-name rule: ab007.mp3 splits into the letters ab and the number 007, which
    // loses its leading zeros, giving /html/ab/ab7.html.
    QTest::newRow("leading zeros") << "https://a/ab007.mp3" << "" << 1 << true << h + "/html/ab/ab7.html";
    QTest::newRow("example abc0012") << "https://a/abc0012.mp3" << "" << 1 << true << h + "/html/abc/abc12.html";
    // With only the album flag, hasSongHtml is false, yet an address is still built from albumId
    // 77 and song id 8812.
    QTest::newRow("album page only") << "https://a/ab7.mp3" << "" << 2 << false << h + "/html/albums/77/8812.html";
    QTest::newRow("no digits") << "https://a/intro.mp3" << "" << 1 << true << "";
    QTest::newRow("no flags") << "https://a/ab7.mp3" << "" << 0 << false << "";
    // The digits must be in the file name itself; 2024 in a folder gives no address even though
    // hasSongHtml is true.
    QTest::newRow("digits in a folder only") << "https://a/2024/intro.mp3" << "" << 1 << true << "";
}

void TestSongHtml::htmlAddress()
{
    QFETCH(QString, path);
    QFETCH(QString, html);
    QFETCH(int, flags);
    QFETCH(bool, has);
    QFETCH(QString, url);
    Song s = song(path);
    if (!html.isEmpty())
        s.html = html;
    if (flags & 1)
        s.hasArtistHtml = true;
    if (flags & 2) {
        s.hasAlbumHtml = true;
        s.albumId = 77;
    }
    CdnBases bases = CdnBases::defaults();
    bases.html = "text.example";
    QCOMPARE(hasSongHtml(s), has);
    QCOMPARE(getHtmlUrl(s, bases), url);
}

void TestSongHtml::launcherOpensOnlyWebAndMail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.org/a" << true;
    QTest::newRow("http") << "http://example.org/a" << true;
    QTest::newRow("mailto") << "mailto:someone@example.org" << true;
    QTest::newRow("mailto without recipient") << "mailto:?subject=a&body=b" << true;
    QTest::newRow("bare mailto") << "mailto:" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "orvel-handler://run" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSongHtml::launcherOpensOnlyWebAndMail()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QList<QUrl> opened;
    // Records each URL handed over and reports success, so only the launcher's own checks can
    // refuse an address.
    UrlLauncher::setOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    // An accepted address must reach the opener exactly once; a refused one must throw LaunchError
    // naming the address and never reach the opener.
    try {
        orvel::test::await(UrlLauncher::launchURL(address));
        QVERIFY(opens);
        QCOMPARE(opened.size(), 1);
    } catch (const LaunchError &e) {
        QVERIFY(!opens);
        QCOMPARE(QString::fromUtf8(e.what()), "Could not launch " + address);
        QVERIFY(opened.isEmpty());
    }
}

void TestSongHtml::navigateEncodesTheAddress()
{
    QList<QUrl> opened;
    UrlLauncher::setOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    GlobalCdnConfig::values().html = "text.example";
    Song s = song("https://a/x.mp3");
    // A name with CJK characters and a space checks that the opened URL carries the path
    // percent-encoded as UTF-8.
    s.html = "主日 1.html";
    orvel::test::await(navigateHtmlView(s));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QString::fromLatin1(opened[0].toEncoded()),
             QString("https://text.example/html/albums/%E4%B8%BB%E6%97%A5%201.html"));
    // Nothing to open: nothing happens.
    opened.clear();
    orvel::test::await(navigateHtmlView(song("https://a/intro.mp3")));
    QVERIFY(opened.isEmpty());
    // The launcher refusing is reported to the caller.
    UrlLauncher::setOpener([](const QUrl &) { return false; });
    QVERIFY_THROWS_EXCEPTION(LaunchError, orvel::test::await(navigateHtmlView(s)));
}

ORVEL_TEST_MAIN(TestSongHtml)
#include "test_song_html.moc"
