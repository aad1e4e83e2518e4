/*
 * Checks artists, artist categories and past-album groups. The artist and category documents come
 * from the scripted HTTPS server, are parsed strictly, then filtered, sorted and cached
 * process-wide once a reply is non-empty, while past groups are fetched on every call. Category 99
 * is built from dates alone, with no request, going thirty days back from a given or the current
 * instant. init() clears both provider caches and the server before each test function and data
 * row, so GET counts start from zero. The last test pins the key order and null handling of an
 * artist's link JSON.
 */
#include "config/global_cdn_config.h"
#include "platform/http.h"
#include "repositories/artist_category_repository.h"
#include "repositories/artist_past_repository.h"
#include "repositories/artist_repository.h"
#include "utils/artist_util.h"
#include "test_main.h"

#include <QTimeZone>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

// extra is raw JSON spliced in before the closing brace and must begin with a comma. Example:
// artistJson(7, "g", ",\"artistCategoryId\":3", -1) gives
// {"id":7,"sort":-1,"name":"n7","oneword":"w","shortName":"g","artistCategoryId":3}.
std::string artistJson(int id, const std::string &shortName, const std::string &extra = {}, int sort = 1)
{
    return "{\"id\":" + std::to_string(id) + ",\"sort\":" + std::to_string(sort) + ",\"name\":\"n" + std::to_string(id) +
           "\",\"oneword\":\"w\",\"shortName\":\"" + shortName + "\"" + extra + "}";
}

// Keeps list order, so sorting is checked along with membership.
std::vector<int64_t> ids(const std::vector<Artist> &artists)
{
    std::vector<int64_t> out;
    for (const auto &a : artists)
        out.push_back(a.id);
    return out;
}

QStringList names(const std::vector<ArtistCategory> &categories)
{
    QStringList out;
    for (const auto &c : categories)
        out << c.name;
    return out;
}

// Builds an Artist from one JSON object without the server or any cache.
Artist parseArtist(const std::string &text)
{
    auto doc = JsonDocument::parse(text);
    return Artist::fromJson(doc->object());
}

} // namespace

class TestArtists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void artistJsonTypes_data();
    void artistJsonTypes();
    void categoryListHidesAndSorts();
    void artistCacheAndFailures();
    void findsByShortNameIncludingHidden();
    void dayArtistsWithoutNetwork();
    void dayArtistsAcrossClockChanges_data();
    void dayArtistsAcrossClockChanges();
    void artistCategories();
    void artistCategoryFailureLosesBuiltIns();
    void pastGroups();
    void pastGroupFailures_data();
    void pastGroupFailures();
    void linkJsonRoundTrip();

private:
    // Made once; its base stays fixed across test functions.
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestArtists::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
}

void TestArtists::init()
{
    GlobalCdnConfig::reset();
    GlobalCdnConfig::values().albumJson = m_server->base();
    // Both caches are process-wide; clearing them keeps a list cached by one test from answering
    // the next and upsetting its GET counts.
    ArtistDataProvider::resetCacheForTesting();
    ArtistCategoryDataProvider::resetCacheForTesting();
    m_server->reset();
}

void TestArtists::artistJsonTypes_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("accepted");
    // Every optional key given as null is accepted and read as empty.
    QTest::newRow("nulls for optionals")
        << "{\"id\":1,\"sort\":2,\"artistCategoryId\":null,\"name\":\"n\",\"oneword\":\"o\",\"shortName\":\"s\","
           "\"artMedium\":null,\"hidden\":null,\"past\":null,\"cbox\":null}"
        << true;
    // oneword and sort are required, sort must be a number, and past and cbox are rejected when of
    // the wrong type.
    QTest::newRow("no oneword") << "{\"id\":1,\"sort\":2,\"name\":\"n\",\"shortName\":\"s\"}" << false;
    QTest::newRow("sort text") << "{\"id\":1,\"sort\":\"2\",\"name\":\"n\",\"oneword\":\"o\",\"shortName\":\"s\"}" << false;
    QTest::newRow("sort missing") << "{\"id\":1,\"name\":\"n\",\"oneword\":\"o\",\"shortName\":\"s\"}" << false;
    QTest::newRow("past text") << "{\"id\":1,\"sort\":2,\"name\":\"n\",\"oneword\":\"o\",\"shortName\":\"s\",\"past\":\"y\"}" << false;
    QTest::newRow("cbox number") << "{\"id\":1,\"sort\":2,\"name\":\"n\",\"oneword\":\"o\",\"shortName\":\"s\",\"cbox\":1}" << false;
}

void TestArtists::artistJsonTypes()
{
    QFETCH(QString, json);
    QFETCH(bool, accepted);
    // One bad artist fails the whole document, and with it every category.
    m_server->onGet("/artist.json", {200, "[" + artistJson(5, "ok") + "," + json.toStdString() + "]"});
    ArtistRepository repo;
    if (accepted) {
        // The provider returns the document unfiltered, so both artists come back in order.
        const auto all = test::await(ArtistDataProvider().fetchArtistsRemote());
        QCOMPARE(all.size(), size_t(2));
        QVERIFY(!all[1].artistCategoryId && !all[1].artMedium && !all[1].hidden && !all[1].past && !all[1].cbox);
    } else {
        // Category 3 holds neither artist; the error comes from parsing the document, not from
        // filtering.
        QVERIFY_THROWS_EXCEPTION(JsonError, test::await(repo.getArtistsByCategoryId(3)));
    }
}

void TestArtists::categoryListHidesAndSorts()
{
    // Artist 1 has sort 5, 7 has sort -1 and the rest the default 1; 2 and 3 carry hidden false
    // and true, 4 hidden null, 5 is in category 4 and 6 has no category.
    const std::string doc = "[" + artistJson(1, "a", ",\"artistCategoryId\":3", 5) + "," +
                            artistJson(2, "b", ",\"artistCategoryId\":3,\"hidden\":false") + "," +
                            artistJson(3, "c", ",\"artistCategoryId\":3,\"hidden\":true") + "," +
                            artistJson(4, "d", ",\"artistCategoryId\":3,\"hidden\":null") + "," +
                            artistJson(5, "e", ",\"artistCategoryId\":4") + "," + artistJson(6, "f") + "," +
                            artistJson(7, "g", ",\"artistCategoryId\":3", -1) + "," +
                            artistJson(8, "h", ",\"artistCategoryId\":3") + "]";
    m_server->onGet("/artist.json", {200, doc});
    ArtistRepository repo;
    const auto inThree = test::await(repo.getArtistsByCategoryId(3));
    // 7 at -1, then 4 and 8 both at 1 in document order, then 1 at 5; 2 and 3, which carry a
    // non-null hidden, are left out, while 4 with hidden null stays.
    QCOMPARE(ids(inThree), (std::vector<int64_t>{7, 4, 8, 1}));
    QCOMPARE(ids(test::await(repo.getArtistsByCategoryId(4))), (std::vector<int64_t>{5}));
    // An artist with no category does not match category 0.
    QVERIFY(test::await(repo.getArtistsByCategoryId(0)).empty());
}

void TestArtists::artistCacheAndFailures()
{
    ArtistRepository repo;
    // A 500 status gives HttpError and an object body gives JsonError; neither is cached.
    m_server->onGet("/artist.json", {500, "[]"});
    QVERIFY_THROWS_EXCEPTION(HttpError, test::await(repo.getArtistsByCategoryId(3)));
    m_server->onGet("/artist.json", {200, "{}"});
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(repo.getArtistsByCategoryId(3)));
    m_server->onGet("/artist.json", {200, "[]"});
    // An empty array is a valid, empty answer but is not cached, so the name lookup that follows
    // fetches again: four GETs so far.
    QVERIFY(test::await(repo.getArtistsByCategoryId(3)).empty());
    QVERIFY(test::await(repo.fetchArtistByNameRemote("a")).empty());
    QCOMPARE(m_server->count("GET", "/artist.json"), 4);

    // The first non-empty reply fills the cache, on the fifth GET.
    m_server->onGet("/artist.json", {200, "[" + artistJson(1, "a", ",\"artistCategoryId\":3") + "]"});
    QCOMPARE(ids(test::await(repo.getArtistsByCategoryId(3))), (std::vector<int64_t>{1}));
    m_server->onGet("/artist.json", {200, "[]"});
    // With the server emptied and the base moved away, a new repository still gets artist 1, and
    // so does the name lookup: both read the same process-wide cache.
    GlobalCdnConfig::values().albumJson = QStringLiteral("127.0.0.1:1");
    QCOMPARE(ids(test::await(ArtistRepository().getArtistsByCategoryId(3))), (std::vector<int64_t>{1}));
    QCOMPARE(ids(test::await(repo.fetchArtistByNameRemote("a"))), (std::vector<int64_t>{1}));
    QCOMPARE(m_server->count("GET", "/artist.json"), 5);
}

void TestArtists::findsByShortNameIncludingHidden()
{
    m_server->onGet("/artist.json", {200, "[" + artistJson(1, "pastor", ",\"hidden\":true") + "," +
                                              artistJson(2, "Pastor") + "," + artistJson(3, "pastor") + "," +
                                              artistJson(4, "pastor ") + "]"});
    ArtistRepository repo;
    // Matching is exact: "Pastor" differs in case and "pastor " has a trailing space, so only 1
    // and 3 match, hidden 1 included, in document order.
    QCOMPARE(ids(test::await(repo.fetchArtistByNameRemote("pastor"))), (std::vector<int64_t>{1, 3}));
    QVERIFY(test::await(repo.fetchArtistByNameRemote("nobody")).empty());
}

void TestArtists::dayArtistsWithoutNetwork()
{
    // A base away from the server shows category 99 needs no network; the zero request count below
    // confirms it.
    GlobalCdnConfig::values().albumJson = QStringLiteral("127.0.0.1:1");
    // From 2024-03-01 the thirty days run back to 2024-02-01, passing 2024-02-29 because 2024 is a
    // leap year.
    const QDateTime now(QDate(2024, 3, 1), QTime(0, 5));
    const auto days = test::await(ArtistRepository().getArtistsByCategoryId(99, now));
    QCOMPARE(days.size(), size_t(30));
    // The date as a yyyyMMdd integer is the id, and as text it is the name and short name; oneword
    // is the weekday in Chinese, Friday for 2024-03-01.
    QCOMPARE(days.front().id, 20240301);
    QCOMPARE(days.front().oneword, QString("星期五"));
    QCOMPARE(days.front().name, QString("20240301"));
    QCOMPARE(days.front().shortName, QString("20240301"));
    QCOMPARE(days.front().sort, 1);
    QVERIFY(!days.front().artistCategoryId && !days.front().artMedium && !days.front().hidden &&
            !days.front().past && !days.front().cbox);
    QCOMPARE(days[1].id, 20240229);
    QCOMPARE(days.back().id, 20240201);
    QCOMPARE(days.back().oneword, QString("星期四"));
    QCOMPARE(m_server->requests().size(), size_t(0));

    // Without an injected instant it is today, local time.
    const auto today = test::await(ArtistRepository().getArtistsByCategoryId(99));
    QCOMPARE(today.front().name, QDate::currentDate().toString("yyyyMMdd"));
}

void TestArtists::dayArtistsAcrossClockChanges_data()
{
    QTest::addColumn<QDateTime>("now");
    // Berlin's clocks go forward on 2024-03-31 and back on 2024-10-27. From 2024-04-01 00:30,
    // stepping back 24 hours lands on 2024-03-30 23:30 and skips the 31st; from 2024-10-27 23:30
    // it lands on 2024-10-27 00:30 and repeats the 27th. The third instant reaches back across 27
    // October from later.
    const QTimeZone berlin("Europe/Berlin");
    QTest::newRow("after spring forward") << QDateTime(QDate(2024, 4, 1), QTime(0, 30), berlin);
    QTest::newRow("fall back evening") << QDateTime(QDate(2024, 10, 27), QTime(23, 30), berlin);
    QTest::newRow("days after fall back") << QDateTime(QDate(2024, 11, 20), QTime(23, 30), berlin);
}

void TestArtists::dayArtistsAcrossClockChanges()
{
    QFETCH(QDateTime, now);
    // Fails plainly if the zone could not be built, rather than comparing days against an invalid
    // instant.
    QVERIFY(now.isValid());
    // A day is never skipped nor repeated, even where a day is 23 or 25 hours long.
    const auto days = ArtistDataProvider().get90DayArtists(now);
    QCOMPARE(days.size(), size_t(30));
    for (int i = 0; i < 30; ++i)
        QCOMPARE(days[size_t(i)].name, now.date().addDays(-i).toString("yyyyMMdd"));
}

void TestArtists::artistCategories()
{
    // 5 and 9 have sort 2 and 1, 7 has sort 1 with hidden null, 6 has no sort and 8 carries hidden
    // false.
    m_server->onGet("/artistCategory.json",
                    {200, "[{\"id\":5,\"sort\":2,\"name\":\"two\"},{\"id\":6,\"name\":\"none\"},"
                          "{\"id\":7,\"sort\":1,\"name\":\"one\",\"hidden\":null},"
                          "{\"id\":8,\"sort\":0,\"name\":\"hidden\",\"hidden\":false},"
                          "{\"id\":9,\"sort\":1,\"name\":\"one again\"}]"});
    ArtistCategoryRepository repo;
    const auto categories = test::await(repo.getArtistCategories());
    // The two built-ins come first with ids 0 and 99, then the document sorted by sort with ties
    // in file order and missing sort last; 8, which carries hidden false, is left out.
    QCOMPARE(names(categories), (QStringList{"当日节目", "每日更新", "one", "one again", "two", "none"}));
    QCOMPARE(categories[0].id, 0);
    QCOMPARE(categories[1].id, 99);

    // The provider keeps the built-ins, then the document, hidden ones included; cached once non-empty.
    m_server->onGet("/artistCategory.json", {200, "[]"});
    const auto raw = test::await(ArtistCategoryDataProvider().fetchArtistCategoriesRemote());
    // Two built-ins plus all five document entries, unsorted and unfiltered, so raw[2] is the
    // document's first entry; the reply is now an empty array, yet the cached list answers and the
    // repository still gives six.
    QCOMPARE(raw.size(), size_t(7));
    QCOMPARE(raw[2].name, QString("two"));
    QCOMPARE(test::await(repo.getArtistCategories()).size(), size_t(6));
    QCOMPARE(m_server->count("GET", "/artistCategory.json"), 1);
}

void TestArtists::artistCategoryFailureLosesBuiltIns()
{
    ArtistCategoryRepository repo;
    // An empty document yields just the built-ins and is not cached, so each call fetches.
    m_server->onGet("/artistCategory.json", {200, "[]"});
    QCOMPARE(names(test::await(repo.getArtistCategories())), (QStringList{"当日节目", "每日更新"}));
    QCOMPARE(names(test::await(repo.getArtistCategories())), (QStringList{"当日节目", "每日更新"}));
    QCOMPARE(m_server->count("GET", "/artistCategory.json"), 2);

    m_server->onGet("/artistCategory.json", {503, ""});
    // On failure the call throws instead of falling back to the built-ins.
    QVERIFY_THROWS_EXCEPTION(HttpError, test::await(repo.getArtistCategories()));
    // A category without a name is rejected.
    m_server->onGet("/artistCategory.json", {200, "[{\"id\":5,\"sort\":2}]"});
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(repo.getArtistCategories()));
    QCOMPARE(m_server->count("GET", "/artistCategory.json"), 4);
}

void TestArtists::pastGroups()
{
    // Groups keep document order; albumCategory absent or null both read as empty, and nested
    // albums follow the album parsing rules.
    m_server->onGet("/pastor_albums.json",
                    {200, "[{\"id\":1,\"title\":\"2019\",\"albums\":[{\"id\":10,\"name\":\"a\",\"songCount\":3}]},"
                          "{\"id\":2,\"title\":\"2020\",\"albums\":[],\"albumCategory\":"
                          "{\"id\":4000,\"name\":\"C\",\"image\":\"c.jpg\"}},"
                          "{\"id\":3,\"title\":\"2021\",\"albums\":[],\"albumCategory\":null}]"});
    ArtistPastRepository repo;
    // The name becomes the path /pastor_albums.json.
    const auto groups = test::await(repo.getArtistPasts("pastor"));
    QCOMPARE(groups.size(), size_t(3));
    QCOMPARE(groups[0].title, QString("2019"));
    QCOMPARE(groups[0].albums.size(), size_t(1));
    QCOMPARE(groups[0].albums[0].songCount, 3);
    QVERIFY(!groups[0].albumCategory);
    QCOMPARE(groups[1].albumCategory->id, 4000);
    QVERIFY(!groups[2].albumCategory);
    (void)test::await(repo.getArtistPasts("pastor"));
    QCOMPARE(m_server->count("GET", "/pastor_albums.json"), 2); // never cached

    m_server->onGet("/nobody_albums.json", {200, "[]"});
    // An empty document is an empty result, not an error.
    QVERIFY(test::await(repo.getArtistPasts("nobody")).empty());

    // The name stays one path segment: a "?" cannot cut the path short.
    m_server->onGet("/a?b_albums.json", {200, "[{\"id\":1,\"title\":\"t\",\"albums\":[]}]"});
    QCOMPARE(test::await(repo.getArtistPasts("a?b")).size(), size_t(1));
}

void TestArtists::pastGroupFailures_data()
{
    QTest::addColumn<QString>("group");
    // Each row is the second group, after a valid one, so one bad group fails the whole reply;
    // nested albums need songCount and a nested category needs its required keys too.
    QTest::newRow("id text") << "{\"id\":\"1\",\"title\":\"t\",\"albums\":[]}";
    QTest::newRow("id missing") << "{\"title\":\"t\",\"albums\":[]}";
    QTest::newRow("albums missing") << "{\"id\":1,\"title\":\"t\"}";
    QTest::newRow("bad album") << "{\"id\":1,\"title\":\"t\",\"albums\":[{\"id\":1,\"name\":\"a\"}]}";
    QTest::newRow("bad category") << "{\"id\":1,\"title\":\"t\",\"albums\":[],\"albumCategory\":{\"id\":1}}";
    QTest::newRow("title missing") << "{\"id\":1,\"albums\":[]}";
}

void TestArtists::pastGroupFailures()
{
    QFETCH(QString, group);
    m_server->onGet("/p_albums.json", {200, "[{\"id\":9,\"title\":\"ok\",\"albums\":[]}," + group.toStdString() + "]"});
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(ArtistPastRepository().getArtistPasts("p")));
}

void TestArtists::linkJsonRoundTrip()
{
    // Keys come in a shuffled order and every optional field is set.
    const Artist full = parseArtist("{\"cbox\":\"https://chat.example/1\",\"hidden\":false,\"past\":true,"
                                    "\"artMedium\":\"m.jpg\",\"shortName\":\"s\",\"oneword\":\"一句\",\"name\":\"名\","
                                    "\"artistCategoryId\":3,\"sort\":4,\"id\":12}");
    // The link JSON writes these eight keys in this order, whatever the input order, and leaves
    // out hidden and cbox.
    QCOMPARE(QString::fromStdString(full.toLinkJson().dump()),
             QString("{\"id\":12,\"name\":\"名\",\"oneword\":\"一句\",\"artMedium\":\"m.jpg\",\"shortName\":\"s\","
                     "\"artistCategoryId\":3,\"sort\":4,\"past\":true}"));
    // Parsing the link JSON back gives the original minus hidden and cbox.
    Artist expected = full;
    expected.hidden.reset();
    expected.cbox.reset();
    QCOMPARE(parseArtist(full.toLinkJson().dump()), expected);

    const Artist day = Artist::forDay(QDate(2024, 3, 15));
    // For a day artist the unset optional fields are written as null rather than dropped, and they
    // parse back to the same day artist; 2024-03-15 is a Friday.
    QCOMPARE(QString::fromStdString(day.toLinkJson().dump()),
             QString("{\"id\":20240315,\"name\":\"20240315\",\"oneword\":\"星期五\",\"artMedium\":null,"
                     "\"shortName\":\"20240315\",\"artistCategoryId\":null,\"sort\":1,\"past\":null}"));
    QCOMPARE(parseArtist(day.toLinkJson().dump()), day);
}

ORVEL_TEST_MAIN(TestArtists)
#include "test_artists.moc"
