/*
 * Drives the router set up by Routes::configureRoutes with page names as they arrive in links, and
 * checks which page each name opens and what properties that page gets. Each data row gives a
 * name, the expected page, the one property key and the value it must hold. A handler that throws
 * counts as Page::None. A second test builds an artist's share link with getArtistShareUrl, strips
 * the web app prefix and resolves the rest, so the share format and the artist route must agree.
 */
#include "config/router.h"
#include "config/routes.h"
#include "models/record_fields.h"
#include "sharing/share_util.h"

#include <QtTest>

using namespace orvel;

// The presenter and category page names: the record or short name reaches the
// page whole, a missing parameter leads to the splash, a bad one opens nothing.
class TestRoutes : public QObject {
    Q_OBJECT
private:
    Router m_router;

    // Percent-encodes the whole text, including '&', '=', braces and spaces, so a JSON record
    // reaches the query as one parameter value; a space becomes %20, which one row then turns into
    // '+'.
    static QString q(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

private slots:
    // Routes are registered once for the whole class, and every row reuses m_router, so resolving
    // one name must leave the router unchanged for the next.
    void initTestCase() { Routes::configureRoutes(m_router); }

    void pages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Page>("page");     // None when the handler must fail
        QTest::addColumn<QString>("key");   // the property the page gets
        QTest::addColumn<QString>("value"); // name / short name / category name it carries

        // The name holds an ampersand and artMedium is null: once encoded by q, the '&' must not
        // split the query, and the name must come back whole.
        const QString artist = R"({"id":7,"name":"平安 & 喜乐","oneword":"一句","artMedium":null,)"
                               R"("shortName":"ab","artistCategoryId":3,"sort":2,"past":false})";
        const QString category = R"({"id":401,"name":"创世记 释经","image":"category/401.png"})";
        const Page detail = Page::ArtistDetail;
        const Page categoryPage = Page::AlbumCategoryDetail;
        const Page splash = Page::Splash;
        const Page none = Page::None;

        QTest::newRow("artist") << "/artist?artist=" + q(artist) << detail << "artist" << "平安 & 喜乐";
        // %7Bid decodes to "{id", which is not valid JSON, so the handler has to throw instead of
        // opening an empty page.
        QTest::newRow("artist, malformed") << "/artist?artist=%7Bid" << none << "" << "";
        // Here the JSON parses but id is text instead of a number, so the record itself is
        // rejected, which must also throw.
        QTest::newRow("artist, record rejected") << "/artist?artist=" + q(R"({"id":"7","name":"x"})") << none << ""
                                                 << "";
        QTest::newRow("artist, no parameter") << "/artist" << splash << "" << "";
        // A parameter under another name counts as absent: the artist route looks only for its own
        // key and falls back to the splash.
        QTest::newRow("artist, other parameter") << "/artist?p=ab" << splash << "" << "";
        QTest::newRow("p") << "/p?p=ab" << detail << "artistShortName" << "ab";
        // With a repeated parameter the first value wins: "p=a&p=b" gives "a".
        QTest::newRow("p, first of two") << "/p?p=a&p=b" << detail << "artistShortName" << "a";
        // '+' decodes to a space and %26 to '&', so "a+b%26c" reaches the page as "a b&c".
        QTest::newRow("p, plus and escapes") << "/p?p=a+b%26c" << detail << "artistShortName" << "a b&c";
        // An empty value still opens the detail page, unlike a missing parameter, which goes to
        // the splash.
        QTest::newRow("p, empty value") << "/p?p=" << detail << "artistShortName" << "";
        QTest::newRow("p, no parameter") << "/p" << splash << "" << "";
        QTest::newRow("albumCategory") << "/albumCategory?albumCategory=" + q(category) << categoryPage
                                       << "category" << "创世记 释经";
        // Form-style '+' for the space inside the encoded JSON must decode the same way as %20.
        QTest::newRow("albumCategory, plus becomes space")
            << "/albumCategory?albumCategory=" + q(category).replace("%20", "+") << categoryPage << "category"
            << "创世记 释经";
        // Without an image the category record is rejected, so the handler throws.
        QTest::newRow("albumCategory, no image") << "/albumCategory?albumCategory=" + q(R"({"id":1,"name":"x"})")
                                                 << none << "" << "";
        QTest::newRow("albumCategory, no parameter") << "/albumCategory" << splash << "" << "";
    }
    void pages()
    {
        QFETCH(QString, name);
        QFETCH(Page, page);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // resolve reports a bad parameter only by throwing; catch (...) records any exception
        // type.
        RoutePage resolved;
        bool threw = false;
        try {
            resolved = m_router.resolve(name);
        } catch (...) {
            threw = true;
        }
        if (page == Page::None) {
            QVERIFY2(threw, "a malformed parameter must open no page");
            return;
        }
        QVERIFY(!threw);
        QCOMPARE(resolved.page, page);
        // An empty key marks rows whose page must carry no properties at all.
        if (key.isEmpty()) {
            QVERIFY(resolved.properties.isEmpty());
            return;
        }
        // "/p" also says the page looks the presenter up, even by an empty name.
        const bool byShortName = name.startsWith("/p");
        const QStringList keys = byShortName ? QStringList{key, "byShortName"} : QStringList{key};
        QCOMPARE(resolved.properties.keys(), keys);
        // For routes other than "/p" the flag is absent, so value() returns an invalid QVariant
        // whose toBool() is false, and this one check covers both kinds.
        QCOMPARE(resolved.properties.value("byShortName").toBool(), byShortName);
        const QVariant v = resolved.properties.value(key);
        // Artist and category properties hold the decoded records, so their name fields are
        // compared; the short name is plain text.
        if (key == "artist")
            QCOMPARE(v.value<Artist>().name, value);
        else if (key == "category")
            QCOMPARE(v.value<AlbumCategory>().name, value);
        else
            QCOMPARE(v.toString(), value);
    }

    // The page link an artist page shares opens that artist again, without cbox.
    void artistLinkRoundTrip()
    {
        Artist a;
        a.id = 12;
        // The name holds '#', '&', '=' and '+', each of which the link must escape for it to
        // survive resolving.
        a.name = "恩典 #1 & 2=3+4";
        a.oneword = "每日";
        a.shortName = "gr";
        a.artMedium = "art/gr.jpg";
        a.past = false;
        // cbox is set so that the round trip proves the link drops it.
        a.cbox = "https://chat.example/gr";
        CdnBases bases = CdnBases::defaults();
        bases.webAppUrl = "web.test";
        const QString link = getArtistShareUrl(a, bases);
        const QString prefix = "https://web.test/#";
        QVERIFY(link.startsWith(prefix + "/artist?artist="));
        // mid() keeps only the fragment, "/artist?artist=...", which is the form the router
        // resolves.
        const RoutePage page = m_router.resolve(link.mid(prefix.size()));
        Artist expected = a;
        // Every other field must survive the trip unchanged; only cbox is expected to be absent.
        expected.cbox.reset();
        QCOMPARE(page.properties.value("artist").value<Artist>(), expected);
    }
};

QTEST_GUILESS_MAIN(TestRoutes)
#include "test_routes.moc"
