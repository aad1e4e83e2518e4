/*
 * Table-driven check of pageNameFromLink. Each row gives a raw LINK argument and the page name it
 * must yield, or "-" when it must be refused. A bare page path, trimmed of blanks, is accepted,
 * and so is an https link to the configured web-app host whose hash holds a path. Other hosts,
 * look-alike hosts, plain http, a missing hash, a hash without a leading slash, a double slash,
 * control characters and empty or bare words are refused.
 */
#include "config/launch_link.h"

#include <QtTest>

using namespace orvel;

// The LINK argument: a page name or the web application's own link, nothing else.
class TestLaunchLink : public QObject {
    Q_OBJECT
private slots:
    void pageName_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected"); // "-" for no page name
        const QString album = QStringLiteral("/album?album=%7B%22id%22%3A5%7D");
        QTest::newRow("page name") << album << album;
        QTest::newRow("page name, blanks around") << "  " + album + "\n" << album;
        QTest::newRow("web-app link") << "https://web.test/#" + album << album;
        QTest::newRow("web-app link with a path base") << "https://h.test/web/#/p?p=ab" << "/p?p=ab";
        QTest::newRow("other host") << "https://evil.test/#" + album << "-";
        QTest::newRow("look-alike host") << "https://web.test.evil/#" + album << "-";
        QTest::newRow("plain http") << "http://web.test/#" + album << "-";
        QTest::newRow("no hash") << "https://web.test" + album << "-";
        QTest::newRow("hash without a path") << "https://web.test/#album" << "-";
        QTest::newRow("double slash") << "//web.test/album" << "-";
        QTest::newRow("control character") << "/album?album=a\x01" << "-";
        QTest::newRow("empty") << "" << "-";
        QTest::newRow("word") << "album" << "-";
    }
    void pageName()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        CdnBases bases = CdnBases::defaults();
        // The row is chosen by its data tag. The path-base row needs a web-app address with a
        // folder under the host, so the part after "h.test/web/#" must still give the page path.
        // Every other row runs against the bare host.
        bases.webAppUrl = QTest::currentDataTag() == QByteArray("web-app link with a path base")
                              ? QStringLiteral("h.test/web")
                              : QStringLiteral("web.test");
        const std::optional<QString> name = pageNameFromLink(link, bases);
        QCOMPARE(name.value_or(QStringLiteral("-")), expected);
    }
};

QTEST_GUILESS_MAIN(TestLaunchLink)
#include "test_launch_link.moc"
