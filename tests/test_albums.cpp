/*
 * Checks how albums and album categories are found. Category ids are routed either to one of two
 * remote lists, served by the scripted HTTPS server, or to shipped JSON files in a temporary
 * assets folder. The results are then filtered, sorted and parsed with strict key types. The
 * server and folder are made once per process; init() clears the config, the provider caches and
 * the server before every test function and data row, then lays down fresh shipped files and
 * remote routes. Remote lists are cached process-wide only after a non-empty success, while
 * shipped files are read on every call, and the server's GET counts show which happened.
 */
#include "config/global_cdn_config.h"
#include "repositories/album_category_repository.h"
#include "repositories/album_repository.h"
#include "platform/assets.h"
#include "utils/album_category_util.h"
#include "utils/album_util.h"
#include "stderr_capture.h"
#include "test_files.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

using orvel::test::StderrCapture;
using orvel::test::writeFile;

// Category ids in pairs on either side of each point where routesByCategoryId_data expects the
// serving list to change; each id also becomes an album in every list, so any of them finds
// exactly one album whichever list answers.
const int64_t kRoutedIds[] = {400, 500, 401, 499, 3000, 3008, 2999, 3009, 997, 999, 996, 1000};

// One album per routed id, named after the list it comes from.
std::string albumListMarked(const char *source)
{
    std::string out = "[";
    for (int64_t id : kRoutedIds) {
        // Only the opening bracket has been written before the first element (size 1), so the
        // comma goes before every element but the first.
        if (out.size() > 1)
            out += ",";
        // Each album's id and albumCategoryId both equal the routed id and its name is the source
        // marker, e.g. for "kesh":
        // [{"id":400,"name":"kesh","albumCategoryId":400,"songCount":1},...], so the name tells
        // which list served a lookup.
        out += "{\"id\":" + std::to_string(id) + ",\"name\":\"" + source + "\",\"albumCategoryId\":" +
               std::to_string(id) + ",\"songCount\":1}";
    }
    return out + "]";
}

// Keeps list order, so a comparison checks sorting as well as membership.
std::vector<int64_t> ids(const std::vector<Album> &albums)
{
    std::vector<int64_t> out;
    for (const auto &a : albums)
        out.push_back(a.id);
    return out;
}

} // namespace

class TestAlbums : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void routesByCategoryId_data();
    void routesByCategoryId();
    void categoryFilterHidesAndSorts();
    void remoteCacheFillsOnlyOnNonEmptyReply();
    void remoteFailuresLeaveCacheEmpty_data();
    void remoteFailuresLeaveCacheEmpty();
    void concurrentFirstCallsBothFetch();
    void albumJsonTypes_data();
    void albumJsonTypes();
    void shippedListsFailWholeAndAreReadAgain();
    void bibleAlbumsById();
    void categoriesInFileOrder();

private:
    // Made once in initTestCase, so its port and base stay the same across every test function.
    std::unique_ptr<TestHttpsServer> m_server;
    // Files written here stay until overwritten or removed; init rewrites only the two album
    // lists.
    QTemporaryDir m_assets;
};

void TestAlbums::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    QVERIFY(m_assets.isValid());
    // Set before any repository runs, so every shipped-file read in this process looks in the
    // temporary folder.
    qputenv("ORVEL_ASSETS_DIR", m_assets.path().toUtf8());
}

void TestAlbums::init()
{
    GlobalCdnConfig::reset();
    GlobalCdnConfig::values().albumJson = m_server->base();
    // The remote caches are process-wide; clearing them keeps a list cached by one test from
    // answering the next and upsetting its exact GET counts.
    AlbumDataProvider::resetCachesForTesting();
    m_server->reset();
    // Rewritten each time because shippedListsFailWholeAndAreReadAgain breaks and removes these
    // files.
    writeFile(m_assets.filePath("albums_kesh.json"), albumListMarked("kesh"));
    writeFile(m_assets.filePath("albums_other.json"), albumListMarked("other"));
    m_server->onGet("/albums_dlm_otg.json", {200, albumListMarked("dlm")});
    m_server->onGet("/albums_qy_otg.json", {200, albumListMarked("qyotg")});
}

void TestAlbums::routesByCategoryId_data()
{
    QTest::addColumn<qint64>("categoryId");
    QTest::addColumn<QString>("source");
    // Each pair straddles a boundary: 401 and 499 come from the kesh file while 400 and 500 go to
    // the dlm list; likewise 3000 and 3008 for qyotg and 997 and 999 for other, with the ids one
    // step outside going to dlm.
    QTest::newRow("400") << qint64(400) << "dlm";
    QTest::newRow("500") << qint64(500) << "dlm";
    QTest::newRow("401") << qint64(401) << "kesh";
    QTest::newRow("499") << qint64(499) << "kesh";
    QTest::newRow("3000") << qint64(3000) << "qyotg";
    QTest::newRow("3008") << qint64(3008) << "qyotg";
    QTest::newRow("2999") << qint64(2999) << "dlm";
    QTest::newRow("3009") << qint64(3009) << "dlm";
    QTest::newRow("997") << qint64(997) << "other";
    QTest::newRow("999") << qint64(999) << "other";
    QTest::newRow("996") << qint64(996) << "dlm";
    QTest::newRow("1000") << qint64(1000) << "dlm";
}

void TestAlbums::routesByCategoryId()
{
    QFETCH(qint64, categoryId);
    QFETCH(QString, source);
    AlbumRepository repo;
    // Every list carries every routed id, so a single match whose name is the source proves which
    // list was consulted.
    const auto albums = test::await(repo.getAlbumsByCategoryId(categoryId));
    QCOMPARE(albums.size(), size_t(1));
    QCOMPARE(albums[0].name, source);
    QCOMPARE(albums[0].id, categoryId);
    // Shipped files cause no GET, and a dlm or qyotg lookup fetches only its own list, once.
    QCOMPARE(m_server->count("GET", "/albums_dlm_otg.json"), source == "dlm" ? 1 : 0);
    QCOMPARE(m_server->count("GET", "/albums_qy_otg.json"), source == "qyotg" ? 1 : 0);
}

void TestAlbums::categoryFilterHidesAndSorts()
{
    const QByteArray text = "["
                            "{\"id\":1,\"name\":\"no sort a\",\"albumCategoryId\":7,\"songCount\":1},"
                            "{\"id\":2,\"name\":\"three\",\"albumCategoryId\":7,\"sort\":3,\"songCount\":1},"
                            "{\"id\":3,\"name\":\"hidden true\",\"albumCategoryId\":7,\"sort\":0,\"hidden\":true,\"songCount\":1},"
                            "{\"id\":4,\"name\":\"one\",\"albumCategoryId\":7,\"sort\":1,\"songCount\":1},"
                            "{\"id\":5,\"name\":\"other category\",\"albumCategoryId\":8,\"sort\":-5,\"songCount\":1},"
                            "{\"id\":6,\"name\":\"hidden false\",\"albumCategoryId\":7,\"sort\":0,\"hidden\":false,\"songCount\":1},"
                            "{\"id\":7,\"name\":\"two\",\"albumCategoryId\":7,\"sort\":2,\"hidden\":null,\"songCount\":1},"
                            "{\"id\":8,\"name\":\"no sort b\",\"albumCategoryId\":7,\"sort\":null,\"songCount\":1},"
                            "{\"id\":9,\"name\":\"two again\",\"albumCategoryId\":7,\"sort\":2,\"songCount\":1},"
                            "{\"id\":10,\"name\":\"no category\",\"sort\":1,\"songCount\":1}"
                            "]";
    const std::vector<Album> all = parseAlbum(text);
    const std::vector<Album> before = all;
    // Expected order: ids with a sort ascending (4 at 1, then 7 and 9 both at 2 in document order,
    // then 2 at 3), then those with no or null sort (1, 8) in document order. Ids 3 and 6, the two
    // carrying hidden, true or false, are left out; 7 with hidden null stays; 10 has no category.
    QCOMPARE(ids(filterAlbumByCategoryId(all, 7)), (std::vector<int64_t>{4, 7, 9, 2, 1, 8}));
    QCOMPARE(ids(filterAlbumByCategoryId(all, 8)), (std::vector<int64_t>{5}));
    // A category with no members gives an empty list, not an error.
    QVERIFY(filterAlbumByCategoryId(all, 9).empty());
    QCOMPARE(all, before); // the input list is left alone

    // filterAlbumById ignores hidden and takes the first match.
    QCOMPARE(filterAlbumById(all, 3).name, QString("hidden true"));
    // An absent id throws instead of returning an empty album.
    QVERIFY_THROWS_EXCEPTION(AlbumNotFoundError, (void)filterAlbumById(all, 42));
}

void TestAlbums::remoteCacheFillsOnlyOnNonEmptyReply()
{
    AlbumRepository repo;
    // Category 4000 lies outside the shipped ranges and goes to the dlm list. An empty array, an
    // empty body and a JSON null each give an empty result without an error, and none is cached,
    // so every pass sends a GET: three in all.
    for (const char *body : {"[]", "", "null"}) {
        m_server->onGet("/albums_dlm_otg.json", {200, body});
        QVERIFY(test::await(repo.getAlbumsByCategoryId(4000)).empty());
    }
    QCOMPARE(m_server->count("GET", "/albums_dlm_otg.json"), 3);

    m_server->onGet("/albums_dlm_otg.json", {200, albumListMarked("dlm")});
    // The first non-empty reply fills the cache; this is the fourth GET.
    QCOMPARE(test::await(repo.getAlbumsByCategoryId(400)).size(), size_t(1));
    QCOMPARE(m_server->count("GET", "/albums_dlm_otg.json"), 4);

    // From now on the cache answers, whatever the host says or where the base points.
    m_server->onGet("/albums_dlm_otg.json", {500, "{}"});
    // The base now points away from the test server, which is also scripted to fail.
    GlobalCdnConfig::values().albumJson = QStringLiteral("127.0.0.1:1");
    StderrCapture capture;
    // A fresh repository still hits the cache, so the cache is shared beyond one repository
    // instance.
    const auto cached = test::await(AlbumRepository().getAlbumsByCategoryId(500));
    const QString console = capture.finish();
    QCOMPARE(cached.size(), size_t(1));
    QCOMPARE(cached[0].name, QString("dlm"));
    QCOMPARE(test::await(repo.getAlbumsByCategoryId(400)).size(), size_t(1)); // a hit leaves the cache whole
    QCOMPARE(m_server->count("GET", "/albums_dlm_otg.json"), 4);
    // A cache hit logs the cached list's size to stderr; with twelve routed ids the line reads
    // "cachedDlmAlbums: 12".
    QVERIFY2(console.contains(QStringLiteral("cachedDlmAlbums: %1\n").arg(std::size(kRoutedIds))), qPrintable(console));

    // The on-the-go list has a cache of its own.
    GlobalCdnConfig::values().albumJson = m_server->base();
    // 3000 lies in the qyotg range, so this first call fetches that list; 3008 is then served from
    // its own cache, giving one GET in all.
    QCOMPARE(test::await(repo.getAlbumsByCategoryId(3000))[0].name, QString("qyotg"));
    StderrCapture capture2;
    QCOMPARE(test::await(repo.getAlbumsByCategoryId(3008))[0].name, QString("qyotg"));
    QVERIFY(capture2.finish().contains(QStringLiteral("cachedQyotgAlbums: %1").arg(std::size(kRoutedIds))));
    QCOMPARE(m_server->count("GET", "/albums_qy_otg.json"), 1);
}

void TestAlbums::remoteFailuresLeaveCacheEmpty_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    // A bad status fails even with a parseable body; an object, non-JSON text or one element
    // missing songCount each fail the whole list.
    QTest::newRow("status 500") << 500 << "[]";
    QTest::newRow("status 404") << 404 << "";
    QTest::newRow("object body") << 200 << "{\"id\":1}";
    QTest::newRow("not JSON") << 200 << "<html>";
    QTest::newRow("bad element") << 200 << "[{\"id\":1,\"name\":\"x\"}]";
}

void TestAlbums::remoteFailuresLeaveCacheEmpty()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    m_server->onGet("/albums_qy_otg.json", {status, body.toStdString()});
    AlbumRepository repo;
    // 3001 lies in the qyotg range; any std::exception is accepted because the failure type
    // differs by row.
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(repo.getAlbumsByCategoryId(3001)));
    // Nothing was cached: the next call asks again and gets the good list.
    m_server->onGet("/albums_qy_otg.json", {200, albumListMarked("qyotg")});
    QCOMPARE(test::await(repo.getAlbumsByCategoryId(3000)).size(), size_t(1));
    // Two GETs, the failed one and the good one, show the failure left nothing cached.
    QCOMPARE(m_server->count("GET", "/albums_qy_otg.json"), 2);
}

void TestAlbums::concurrentFirstCallsBothFetch()
{
    // The fields fill status, body, content type and a 300 ms delay in declaration order; the
    // delay lets both fetches be under way before either can fill the cache.
    m_server->onGet("/albums_dlm_otg.json", {200, albumListMarked("dlm"), "application/json", 300});
    AlbumDataProvider provider;
    auto first = provider.fetchDlmAlbumsRemote();
    auto second = provider.fetchDlmAlbumsRemote();
    QCOMPARE(test::await(std::move(first)).size(), std::size(kRoutedIds));
    QCOMPARE(test::await(std::move(second)).size(), std::size(kRoutedIds));
    // A fetch in flight is not shared: both calls reach the server.
    QCOMPARE(m_server->count("GET", "/albums_dlm_otg.json"), 2);
    (void)test::await(provider.fetchDlmAlbumsRemote());
    // Once filled, the cache answers the third call without a GET.
    QCOMPARE(m_server->count("GET", "/albums_dlm_otg.json"), 2);
}

void TestAlbums::albumJsonTypes_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("failingKey");
    // The three keys every element needs; songCount 2 tells an accepted row apart from element 0.
    const QString base = "\"id\":1,\"name\":\"n\",\"songCount\":2";
    QTest::newRow("minimal") << "{" + base + "}" << true << "";
    QTest::newRow("all keys, extras ignored")
        << "{" + base + ",\"hidden\":null,\"albumCategoryId\":4,\"artistId\":5,\"artistName\":\"a\","
                        "\"shortName\":\"s\",\"sort\":null,\"pdf\":\"x.pdf\",\"stared\":true,\"unknown\":[1]}"
        << true << "";
    QTest::newRow("pdf and stared null") << "{" + base + ",\"pdf\":null,\"stared\":null}" << true << "";
    // songCount must be present and not null, unlike the optional keys above.
    QTest::newRow("no songCount") << "{\"id\":1,\"name\":\"n\"}" << false << "songCount";
    QTest::newRow("songCount null") << "{\"id\":1,\"name\":\"n\",\"songCount\":null}" << false << "songCount";
    QTest::newRow("sort text") << "{" + base + ",\"sort\":\"1\"}" << false << "sort";
    // 1.0 is integral in value but not an integer in JSON, and the id is rejected.
    QTest::newRow("id float") << "{\"id\":1.0,\"name\":\"n\",\"songCount\":2}" << false << "id";
    QTest::newRow("hidden text") << "{" + base + ",\"hidden\":\"yes\"}" << false << "hidden";
    QTest::newRow("pdf number") << "{" + base + ",\"pdf\":3}" << false << "pdf";
    QTest::newRow("stared text") << "{" + base + ",\"stared\":\"true\"}" << false << "stared";
    QTest::newRow("name number") << "{\"id\":1,\"name\":7,\"songCount\":2}" << false << "name";
}

void TestAlbums::albumJsonTypes()
{
    QFETCH(QString, element);
    QFETCH(bool, accepted);
    QFETCH(QString, failingKey);
    // The element sits second so a failure must name index 1.
    const QByteArray text = "[{\"id\":9,\"name\":\"ok\",\"songCount\":0}," + element.toUtf8() + "]";
    if (accepted) {
        const auto albums = parseAlbum(text);
        QCOMPARE(albums.size(), size_t(2));
        QCOMPARE(albums[1].songCount, 2);
        return;
    }
    try {
        (void)parseAlbum(text);
        QFAIL("the list was accepted");
    } catch (const JsonError &e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.contains("element 1") && what.contains("\"" + failingKey + "\""), e.what());
    }
}

void TestAlbums::shippedListsFailWholeAndAreReadAgain()
{
    AlbumRepository repo;
    // The first element is valid but the second's sort is text, so the whole shipped list is
    // rejected rather than returning album 1.
    writeFile(m_assets.filePath("albums_kesh.json"),
              "[{\"id\":1,\"name\":\"a\",\"albumCategoryId\":401,\"songCount\":1},"
              "{\"id\":2,\"name\":\"b\",\"albumCategoryId\":401,\"sort\":\"2\",\"songCount\":1}]");
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(repo.getAlbumsByCategoryId(401)));

    // Nothing is kept between calls: a changed file is seen at once.
    writeFile(m_assets.filePath("albums_kesh.json"),
              "[{\"id\":1,\"name\":\"a\",\"albumCategoryId\":401,\"songCount\":1}]");
    QCOMPARE(ids(test::await(repo.getAlbumsByCategoryId(401))), (std::vector<int64_t>{1}));

    // 998 lies between 997 and 999 and so is read from albums_other.json.
    writeFile(m_assets.filePath("albums_other.json"), "not json");
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(repo.getAlbumsByCategoryId(998)));
    QFile::remove(m_assets.filePath("albums_other.json"));
    // A missing file throws AssetError, distinct from the JsonError for unreadable content.
    QVERIFY_THROWS_EXCEPTION(AssetError, test::await(repo.getAlbumsByCategoryId(998)));
}

void TestAlbums::bibleAlbumsById()
{
    // Bible lists need no albumCategoryId; the ESV and DLM editions are separate files with
    // overlapping ids.
    writeFile(m_assets.filePath("bible_esv_albums.json"),
              "[{\"id\":601,\"name\":\"Genesis\",\"songCount\":50,\"hidden\":true},"
              "{\"id\":602,\"name\":\"Exodus\",\"songCount\":40}]");
    writeFile(m_assets.filePath("bible_delmar_albums.json"), "[{\"id\":601,\"name\":\"创世记\",\"songCount\":50}]");
    AlbumRepository repo;
    // The whole list comes back in file order, the hidden Genesis included.
    QCOMPARE(ids(test::await(repo.getBibleEsvAlbums())), (std::vector<int64_t>{601, 602}));
    QCOMPARE(test::await(repo.getBibleEsvAlbumById(601)).name, QString("Genesis")); // hidden is not consulted
    QCOMPARE(test::await(repo.getBibleDlmAlbumById(601)).name, QString("创世记"));
    QVERIFY_THROWS_EXCEPTION(AlbumNotFoundError, test::await(repo.getBibleEsvAlbumById(603)));
    // No drama-edition file in this folder.
    QVERIFY_THROWS_EXCEPTION(AssetError, test::await(repo.getBibleXijuAlbums()));
}

void TestAlbums::categoriesInFileOrder()
{
    writeFile(m_assets.filePath("albumCategory.json"),
              "[{\"id\":4000,\"name\":\"A\",\"image\":\"a.jpg\",\"desc\":\"d\"},"
              "{\"id\":4001,\"name\":\"B\",\"image\":\"b.jpg\"},"
              "{\"id\":4002,\"name\":\"C\",\"image\":\"c/c.jpg\",\"desc\":null}]");
    AlbumCategoryRepository repo;
    // Results follow the file's order, not the order of the asked ids, and the unknown 12345 is
    // skipped without an error.
    const auto picked = test::await(repo.getAlbumCategoriesByCategoryIds({4002, 4000, 12345}));
    QCOMPARE(picked.size(), size_t(2));
    QCOMPARE(picked[0].id, 4000);
    QCOMPARE(picked[1].id, 4002);

    const AlbumCategory c = test::await(repo.getAlbumCategoriesById(4002));
    QCOMPARE(c.name, QString("C"));
    GlobalCdnConfig::values().img = QStringLiteral("img.example/pics");
    QCOMPARE(c.imageUrl(), QString("https://img.example/pics/c/c.jpg"));
    QVERIFY_THROWS_EXCEPTION(AlbumCategoryNotFoundError, test::await(repo.getAlbumCategoriesById(4003)));

    // desc may be absent or null (4001 and 4002 above), but a number is rejected.
    writeFile(m_assets.filePath("albumCategory.json"), "[{\"id\":4000,\"name\":\"A\",\"image\":\"a.jpg\",\"desc\":1}]");
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(repo.getAlbumCategoriesByCategoryIds({4000})));
    // image is required: without it the list fails.
    writeFile(m_assets.filePath("albumCategory.json"), "[{\"id\":4000,\"name\":\"A\"}]");
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(repo.getAlbumCategoriesByCategoryIds({4000})));
}

ORVEL_TEST_MAIN(TestAlbums)
#include "test_albums.moc"
