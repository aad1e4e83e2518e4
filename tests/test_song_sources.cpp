// Song sources (shipped and remote lists), the repository and the filters.
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "models/artist.h"
#include "platform/assets.h"
#include "platform/http.h"
#include "repositories/song_data_provider.h"
#include "repositories/song_repository.h"
#include "utils/song_util.h"
#include "test_files.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QThread>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

// One catalogue song object; the path names the partner storage host, so it
// resolves onto albumAudio.
std::string song(qint64 id, const std::string &extra = {})
{
    const std::string partner = HostConfig::current().partnerStorageHost.toStdString();
    std::string s = "{\"id\": " + std::to_string(id) + ", \"path\": \"https://" + partner + "/f/" +
                    std::to_string(id) + ".mp3\"";
    if (!extra.empty())
        s += ", " + extra;
    return s + "}";
}

// Builds a sermon-feed element, which has no "id" or "albumId" key. The id string goes into url,
// sermon_id and sermon_notes ("n" + id), and the tests later read these back as the song id, the
// title "n11" and the path. series_title is read back as the artist name.
std::string sermon(const std::string &id)
{
    const std::string partner = HostConfig::current().partnerStorageHost.toStdString();
    return "{\"url\": \"https://" + partner + "/s/" + id + ".mp3\", \"sermon_id\": \"" + id +
           "\", \"series_title\": \"系列\", \"sermon_publish_up\": \"2024-01-01\", \"sermon_notes\": \"n" + id +
           "\", \"avatar_sq\": \"https://img/a.jpg\"}";
}

// Joins already-rendered JSON texts with ", " between them and does no checking. A malformed
// element ends up in the array unchanged, which the failure rows rely on. An empty vector gives
// "[]".
std::string array(const std::vector<std::string> &items)
{
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i)
        s += (i ? ", " : "") + items[i];
    return s + "]";
}

// Keeps the input order, so each QCOMPARE on ids checks both which songs came back and their
// order.
QList<qint64> ids(const std::vector<Song> &songs)
{
    QList<qint64> out;
    for (const auto &s : songs)
        out << s.id;
    return out;
}

// Forwards to the shared test helper. The task is taken by value, so a task held in a variable
// must be passed with std::move.
template <typename T>
T await(QCoro::Task<T> task)
{
    return orvel::test::await(std::move(task));
}

// Holds pairs of album ids on each side of the routing boundaries that albumIdRouting_data checks.
// Every shipped list gets one song for each entry.
const qint64 kRoutedAlbums[] = {400, 401, 504, 505, 8999, 9000, 9144, 9145};

} // namespace

// Each private slot runs as one test case. initTestCase runs once, init runs before every case,
// and cleanupTestCase runs after the last one. The asset directory and the HTTPS server are shared
// across all cases.
class TestSongSources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void filters();
    void chapterFilterFailsWhenNothingMatches();
    void parseSongKeepsOrder();

    void albumIdRouting_data();
    void albumIdRouting();
    void unknownAlbumIsEmpty();
    void shippedListsWhole();
    void shippedFileMissingOrMalformedFails();
    void workerUsesSnapshotTakenAtRequestStart();

    void albumSongsRemote();
    void emptyBodiesGiveEmptyLists_data();
    void emptyBodiesGiveEmptyLists();
    void remoteFailures_data();
    void remoteFailures();

    void liveStreamArtist();
    void artist49FromShippedList();
    void artistAbove2000UsesIdAndSermonForm();
    void artist2000UsesShortName();
    void catalogueArtistIsReversed();
    void artistRecordOverload();
    void artistListFailures_data();
    void artistListFailures();

    void bibleBooksAndChapters_data();
    void bibleBooksAndChapters();
    void bibleChapterNotFoundFails();

private:
    // Writes into the temporary directory that ORVEL_ASSETS_DIR points at, so the providers read
    // these files as their shipped lists.
    void writeAsset(const QString &name, const std::string &content);

    // Created once for the whole run. init clears it before each case, so count() and requests()
    // only see the current case.
    std::unique_ptr<TestHttpsServer> m_server;
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_assets;
};

void TestSongSources::writeAsset(const QString &name, const std::string &content)
{
    orvel::test::writeFile(m_assets.path() + QLatin1Char('/') + name, content);
}

void TestSongSources::initTestCase()
{
    // Without a valid directory none of the shipped lists could be written.
    QVERIFY(m_assets.isValid());
    // Set before any provider or repository exists. shippedFileMissingOrMalformedFails points it
    // elsewhere for a while and then sets it back to this path.
    qputenv("ORVEL_ASSETS_DIR", m_assets.path().toUtf8());
    m_server = std::make_unique<TestHttpsServer>();

    // Every shipped list holds a song of every routed album, with ids that name
    // the list (1 partner, 2 exposition, 3 on-the-go), so routing shows in the ids.
    const std::pair<const char *, int> lists[] = {
        {"dlm_otg_songs.json", 1}, {"kesh_songs.json", 2}, {"qy_otg_songs.json", 3}};
    // Each list gets 10 songs: the 8 routed albums, a second song of album 401 and one without an
    // album. For prefix 2, album 401 gives id 200401, the extra 401 song gives 290401 and the
    // album-less song gives 299999.
    for (const auto &[file, prefix] : lists) {
        std::vector<std::string> items;
        for (qint64 album : kRoutedAlbums)
            items.push_back(song(prefix * 100000 + album, "\"albumId\": " + std::to_string(album)));
        // A second song of album 401 and one without album.
        items.push_back(song(prefix * 100000 + 90000 + 401, "\"albumId\": 401"));
        items.push_back(song(prefix * 100000 + 99999));
        writeAsset(QString::fromLatin1(file), array(items));
    }
    // These three songs have no album and back both artist 49 and fetchDpSongsFromAssets.
    writeAsset("dp_all_songs.json", array({song(491), song(492), song(493)}));

    // Bible editions: book 1 with chapters 1-3, book 2 with chapter 1 twice (the
    // first wins), ids naming the edition.
    const std::pair<const char *, int> bibles[] = {
        {"bible_delmar_songs.json", 5}, {"bible_esv_songs.json", 6}, {"bible_xiju_songs.json", 8}};
    // n counts up over the (book, chapter) pairs in order, so ids run from e+1 to e+5, where e =
    // edition * 1000. Book 1 holds e+1, e+3 and e+4 (chapters 1, 2, 3), and book 2 holds e+2 and
    // e+5, both chapter 1. bookType is set to the edition number.
    for (const auto &[file, edition] : bibles) {
        std::vector<std::string> items;
        int n = 0;
        for (const auto &[book, chapter] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {1, 3}, {2, 1}})
            items.push_back(song(edition * 1000 + (++n), "\"bookId\": " + std::to_string(book) +
                                                            ", \"chapterId\": " + std::to_string(chapter) +
                                                            ", \"bookType\": " + std::to_string(edition)));
        writeAsset(QString::fromLatin1(file), array(items));
    }
}

void TestSongSources::cleanupTestCase()
{
    // Stops the server inside the test run, before the test object is destroyed.
    m_server.reset();
}

void TestSongSources::init()
{
    // Restores the defaults, so bases changed by an earlier case such as albumAudio or json do not
    // carry over. Both list bases are then pointed at the test server: /albumjson for album lists
    // and /json for artist lists.
    GlobalCdnConfig::reset();
    GlobalCdnConfig::values().albumJson = m_server->base() + QStringLiteral("/albumjson");
    GlobalCdnConfig::values().json = m_server->base() + QStringLiteral("/json");
    // Clears the routes and recorded requests left by the previous case.
    m_server->reset();
}

// ---------------------------------------------------------------- filters

void TestSongSources::filters()
{
    // Builds a Song with only the id, a path and the optional keys the filters read.
    auto make = [](qint64 id, std::optional<qint64> album, std::optional<qint64> book, std::optional<qint64> chapter) {
        Song s;
        s.id = id;
        s.path = QStringLiteral("p");
        s.albumId = album;
        s.bookId = book;
        s.chapterId = chapter;
        return s;
    };
    // Album 7 appears on songs 1, 3 and 5. Song 2 has no album and song 4 has no book, so neither
    // can match a filter on the missing key.
    const std::vector<Song> songs{make(1, 7, 1, 1), make(2, std::nullopt, 1, 2), make(3, 7, 2, 1),
                                  make(4, 8, std::nullopt, 1), make(5, 7, 1, 2)};
    // Matches come back in input order. An album with no match, or an empty input, gives an empty
    // list rather than an error.
    QCOMPARE(ids(filterSongByAlbumId(songs, 7)), (QList<qint64>{1, 3, 5}));
    QCOMPARE(ids(filterSongByAlbumId(songs, 9)), QList<qint64>{});
    QCOMPARE(ids(filterBibleSongsByBookId(songs, 1)), (QList<qint64>{1, 2, 5}));
    // Book 1 chapter 2 matches songs 2 and 5, and the earlier one in input order is returned.
    QCOMPARE(filterBibleSongByBookIdAndChapterId(songs, 1, 2).id, qint64(2)); // the first of two
    QCOMPARE(filterBibleSongByBookIdAndChapterId(songs, 2, 1).id, qint64(3));
    QCOMPARE(ids(filterSongByAlbumId({}, 7)), QList<qint64>{});
}

void TestSongSources::chapterFilterFailsWhenNothingMatches()
{
    // The only song is book 1 chapter 1. Any other pair, or an empty input, throws instead of
    // returning a default Song.
    Song s;
    s.id = 1;
    s.bookId = 1;
    s.chapterId = 1;
    QVERIFY_THROWS_EXCEPTION(SongNotFoundError, (void)filterBibleSongByBookIdAndChapterId({s}, 1, 2));
    QVERIFY_THROWS_EXCEPTION(SongNotFoundError, (void)filterBibleSongByBookIdAndChapterId({s}, 2, 1));
    QVERIFY_THROWS_EXCEPTION(SongNotFoundError, (void)filterBibleSongByBookIdAndChapterId({}, 1, 1));
}

void TestSongSources::parseSongKeepsOrder()
{
    // The array order is kept as given. A top-level object, a non-object element or text that is
    // not JSON each throw JsonError. A remote "{}" body, by contrast, yields an empty list (see
    // emptyBodiesGiveEmptyLists).
    const QByteArray text = QByteArray::fromStdString(array({song(3), song(1), song(2)}));
    QCOMPARE(ids(SongDataProvider::parseSong(text)), (QList<qint64>{3, 1, 2}));
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)SongDataProvider::parseSong("{}"));
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)SongDataProvider::parseSong("[1]"));
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)SongDataProvider::parseSong("not json"));
}

// ---------------------------------------------------------------- shipped lists

void TestSongSources::albumIdRouting_data()
{
    // Each row gives an album id and the list prefix its songs must carry. Rows come in pairs
    // around boundaries: 401 to 504 go to exposition, 9000 to 9144 go to on-the-go, and the others
    // shown go to partner.
    QTest::addColumn<qint64>("albumId");
    QTest::addColumn<int>("list"); // 1 partner, 2 exposition, 3 on-the-go
    QTest::newRow("400 partner") << qint64(400) << 1;
    QTest::newRow("401 exposition") << qint64(401) << 2;
    QTest::newRow("504 exposition") << qint64(504) << 2;
    QTest::newRow("505 partner") << qint64(505) << 1;
    QTest::newRow("8999 partner") << qint64(8999) << 1;
    QTest::newRow("9000 on-the-go") << qint64(9000) << 3;
    QTest::newRow("9144 on-the-go") << qint64(9144) << 3;
    QTest::newRow("9145 partner") << qint64(9145) << 1;
}

void TestSongSources::albumIdRouting()
{
    QFETCH(qint64, albumId);
    QFETCH(int, list);
    SongRepository repository;
    // The result is filtered from whichever shipped list the album routes to.
    const auto songs = await(repository.getSongsByAlbumId(albumId));
    // Expected ids are built the way initTestCase built them. Album 9000 with list 3 gives 309000.
    QList<qint64> expected{list * 100000 + albumId};
    // Every list holds two songs of album 401. For exposition this adds 290401 after 200401, in
    // file order.
    if (albumId == 401)
        expected << list * 100000 + 90000 + 401;
    QCOMPARE(ids(songs), expected);
    // Filtering must leave albumId set on each song it returns.
    for (const auto &s : songs)
        QCOMPARE(s.albumId, std::optional<qint64>(albumId));
}

void TestSongSources::unknownAlbumIsEmpty()
{
    SongRepository repository;
    // No shipped song carries album 12345, so the filtered result is empty rather than an error.
    QVERIFY(await(repository.getSongsByAlbumId(12345)).empty());
}

void TestSongSources::shippedListsWhole()
{
    SongDataProvider provider;
    // 10 is the 8 routed songs plus the second 401 song plus the album-less song.
    QCOMPARE(await(provider.fetchSongs()).size(), size_t(10));
    // 200400 is the exposition list's first entry, prefix 2 with album 400. 399999 below is the
    // album-less on-the-go song, written last.
    QCOMPARE(await(provider.fetchKeshSongs()).front().id, qint64(200400));
    QCOMPARE(await(provider.fetchQyotgSongs()).back().id, qint64(399999));
    QCOMPARE(ids(await(provider.fetchDpSongsFromAssets())), (QList<qint64>{491, 492, 493}));
    // Each Bible file holds five entries. 6001 is the first ESV id and 8005 the last Xiju id.
    QCOMPARE(await(provider.fetchBibleDlmSongs()).size(), size_t(5));
    QCOMPARE(await(provider.fetchBibleEsvSongs()).front().id, qint64(6001));
    QCOMPARE(await(provider.fetchBibleXijuSongs()).back().id, qint64(8005));
    SongRepository repository;
    QCOMPARE(ids(await(repository.fetchDpSongsFromAssets())), (QList<qint64>{491, 492, 493}));
}

void TestSongSources::shippedFileMissingOrMalformedFails()
{
    QTemporaryDir other;
    // kesh_songs.json is an object instead of an array, and qy_otg_songs.json has an element
    // without an id. No other list is written here.
    orvel::test::writeFile(other.path() + "/kesh_songs.json", QByteArray(R"({"not": "an array"})"));
    orvel::test::writeFile(other.path() + "/qy_otg_songs.json", array({song(1), R"({"path": "p"})"}));

    qputenv("ORVEL_ASSETS_DIR", other.path().toUtf8());
    SongRepository repository;
    // Album 1 reads a list that does not exist in this directory, so it throws AssetError. Album
    // 401 reads the object-bodied exposition file and album 9000 reads the on-the-go file with the
    // bad element, so both throw JsonError. The ESV Bible file is also absent.
    QVERIFY_THROWS_EXCEPTION(AssetError, (void)await(repository.getSongsByAlbumId(1)));
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)await(repository.getSongsByAlbumId(401)));
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)await(repository.getSongsByAlbumId(9000)));
    QVERIFY_THROWS_EXCEPTION(AssetError, (void)await(repository.getBibleEsvSongsByBookId(1)));
    // Points the providers back at the full asset set for the cases that follow.
    qputenv("ORVEL_ASSETS_DIR", m_assets.path().toUtf8());
}

void TestSongSources::workerUsesSnapshotTakenAtRequestStart()
{
    // Saved so the test can check that no path uses the default album base, and so it can be put
    // back later.
    const QString defaults = CdnBases::defaults().albumAudio;
    GlobalCdnConfig::values().albumAudio = QStringLiteral("snapshot-album.test");
    SongDataProvider provider;
    auto task = provider.fetchDpSongsFromAssets(); // started: the snapshot is taken now
    // The holder moves on while the request runs; the worker must not see it.
    GlobalCdnConfig::values().albumAudio = QStringLiteral("later-album.test");
    const auto songs = await(std::move(task));
    QCOMPARE(songs.size(), size_t(3));
    const QString partner = HostConfig::current().partnerStorageHost;
    // The partner host in 491's path is rewritten onto the base captured at the call, not the one
    // set afterwards.
    QCOMPARE(songs[0].path, QString("https://snapshot-album.test/f/491.mp3"));
    for (const auto &s : songs) {
        // Neither the default base nor the untouched partner host may appear in any path.
        QVERIFY2(!s.path.contains(defaults), qPrintable(s.path));
        QVERIFY2(!s.path.contains(partner), qPrintable(s.path));
    }

    // The same through a repository request that filters.
    GlobalCdnConfig::values().albumAudio = QStringLiteral("second-snapshot.test");
    SongRepository repository;
    // Starts while "second-snapshot.test" is set. The line after it changes the base to defaults
    // before the await.
    auto byAlbum = repository.getSongsByAlbumId(9000);
    GlobalCdnConfig::values().albumAudio = defaults;
    const auto albumSongs = await(std::move(byAlbum));
    QCOMPARE(albumSongs.size(), size_t(1));
    // 309000 is album 9000's song in the on-the-go list, prefix 3.
    QCOMPARE(albumSongs[0].path, QString("https://second-snapshot.test/f/309000.mp3"));
}

// ---------------------------------------------------------------- remote lists

void TestSongSources::albumSongsRemote()
{
    // The server order 3, 1, 2 must come back unchanged, because album lists are not reversed.
    m_server->onGet("/albumjson/77.json", {200, array({song(3), song(1), song(2)})});
    GlobalCdnConfig::values().albumAudio = QStringLiteral("current-album.test");
    SongRepository repository;
    const auto songs = await(repository.fetchAlbumSongsRemote(77));
    QCOMPARE(ids(songs), (QList<qint64>{3, 1, 2}));
    // Decoded on the UI thread with the current bases.
    QCOMPARE(songs[0].path, QString("https://current-album.test/f/3.mp3"));
    // Exactly one GET, so the request is neither repeated nor cached elsewhere.
    QCOMPARE(m_server->count("GET", "/albumjson/77.json"), 1);
}

void TestSongSources::emptyBodiesGiveEmptyLists_data()
{
    QTest::addColumn<QString>("body");
    // Each row is a body that counts as empty: nothing, whitespace, [], {}, an empty string or
    // null.
    QTest::newRow("no body") << "";
    QTest::newRow("white space") << " \n";
    QTest::newRow("empty array") << "[]";
    QTest::newRow("empty object") << "{}";
    QTest::newRow("empty text") << "\"\"";
    QTest::newRow("null") << "null";
}

void TestSongSources::emptyBodiesGiveEmptyLists()
{
    QFETCH(QString, body);
    // The same body is served for album 5, for artist 12 under its short name "abc", and for
    // artist 2001 under its id, where the short name is ignored.
    m_server->onGet("/albumjson/5.json", {200, body.toStdString()});
    m_server->onGet("/json/all_abc_songs.json", {200, body.toStdString()});
    m_server->onGet("/json/all_2001_songs.json", {200, body.toStdString()});
    SongRepository repository;
    QVERIFY(await(repository.fetchAlbumSongsRemote(5)).empty());
    QVERIFY(await(repository.fetchSongsRemote(12, "abc")).empty());
    QVERIFY(await(repository.fetchSongsRemote(2001, "ignored", true)).empty());
}

void TestSongSources::remoteFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("failure"); // "http" or "json"
    // A non-2xx status fails as HttpError even when the body would parse.
    QTest::newRow("500") << 500 << "[]" << "http";
    QTest::newRow("404") << 404 << "" << "http";
    // Unlike "{}", an object with members is a JSON failure.
    QTest::newRow("non-empty object") << 200 << R"({"songs": []})" << "json";
    QTest::newRow("number") << 200 << "5" << "json";
    QTest::newRow("non-empty text") << 200 << "\"songs\"" << "json";
    QTest::newRow("not JSON") << 200 << "<html>" << "json";
    QTest::newRow("element not an object") << 200 << "[1]" << "json";
    // The second element has a string id, so the whole list fails even though the first element is
    // good.
    QTest::newRow("bad element") << 200 << QString::fromStdString(array({song(1), R"({"path": "p", "id": "2"})"}))
                                 << "json";
    QTest::newRow("element without id") << 200 << R"([{"path": "p"}])" << "json";
}

void TestSongSources::remoteFailures()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, failure);
    m_server->onGet("/albumjson/6.json", {status, body.toStdString()});
    SongRepository repository;
    // Each failure column is checked against the exception actually caught. An HttpError must also
    // carry the served status. Any other exception type escapes the case.
    try {
        (void)await(repository.fetchAlbumSongsRemote(6));
        QFAIL("the request must fail");
    } catch (const HttpError &e) {
        QVERIFY2(failure == "http", e.what());
        QCOMPARE(e.status(), status);
    } catch (const JsonError &e) {
        QVERIFY2(failure == "json", e.what());
    }
}

void TestSongSources::liveStreamArtist()
{
    // Nothing may be read: point the list base at a closed port as well.
    GlobalCdnConfig::values().json = QStringLiteral("127.0.0.1:1");
    SongRepository repository;
    // Both orderings must give the same single built-in song.
    for (bool reversed : {false, true}) {
        const auto songs = await(repository.fetchSongsRemote(1000, QStringLiteral("live"), reversed));
        QCOMPARE(songs.size(), size_t(1));
        Song expected;
        expected.time = QString(QLatin1String(""));
        expected.title = QStringLiteral("Lumetra");
        expected.artistId = 1000;
        expected.artistName = QStringLiteral("Lumetra");
        expected.path = HostConfig::current().liveStreamAddress;
        expected.id = 99999999;
        QVERIFY(songs[0] == expected);
        QVERIFY(songs[0].time.has_value() && songs[0].time->isEmpty());
        QVERIFY(!songs[0].albumId && !songs[0].wx && !songs[0].avatar_sq && !songs[0].bookId);
    }
    // The live artist must send no request at all to the test server.
    QVERIFY(m_server->requests().empty());
}

void TestSongSources::artist49FromShippedList()
{
    SongRepository repository;
    // Artist 49 reads the shipped dp list. Its default order is the file order and the flag
    // reverses it, which is the opposite of catalogue artists.
    QCOMPARE(ids(await(repository.fetchSongsRemote(49, "dp"))), (QList<qint64>{491, 492, 493}));
    QCOMPARE(ids(await(repository.fetchSongsRemote(49, "dp", true))), (QList<qint64>{493, 492, 491}));
    QVERIFY(m_server->requests().empty());
}

void TestSongSources::artistAbove2000UsesIdAndSermonForm()
{
    // all_short_songs.json is served as [] so that a wrongly chosen short-name path would show up
    // as an empty result.
    m_server->onGet("/json/all_2001_songs.json", {200, array({sermon("11"), sermon("12"), sermon("13")})});
    m_server->onGet("/json/all_short_songs.json", {200, "[]"});
    GlobalCdnConfig::values().albumAudio = QStringLiteral("current-album.test");
    SongRepository repository;
    const auto songs = await(repository.fetchSongsRemote(2001, QStringLiteral("short")));
    // Ids come from sermon_id, and artists above 2000 keep the server order by default.
    QCOMPARE(ids(songs), (QList<qint64>{11, 12, 13}));
    QCOMPARE(songs[0].title, std::optional<QString>("n11"));
    QCOMPARE(songs[0].artistName, std::optional<QString>("系列"));
    QCOMPARE(songs[0].path, QString("https://current-album.test/s/11.mp3"));
    // The sermon form sets no artistId.
    QVERIFY(!songs[0].artistId);
    QCOMPARE(ids(await(repository.fetchSongsRemote(2001, QStringLiteral("short"), true))),
             (QList<qint64>{13, 12, 11}));
    // Each call fetches the list again, giving two GETs for the two calls.
    QCOMPARE(m_server->count("GET", "/json/all_2001_songs.json"), 2);
    QCOMPARE(m_server->count("GET", "/json/all_short_songs.json"), 0);

    // A catalogue element fails the sermon form.
    m_server->onGet("/json/all_2002_songs.json", {200, array({song(1)})});
    // Artist 2002 also reads by id, and a catalogue element lacks the sermon fields.
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)await(repository.fetchSongsRemote(2002, "x")));
}

void TestSongSources::artist2000UsesShortName()
{
    // Artist 2000 reads by short name and is reversed by default, so 1, 2 comes back as 2, 1.
    m_server->onGet("/json/all_s2000_songs.json", {200, array({song(1), song(2)})});
    m_server->onGet("/json/all_2000_songs.json", {200, "[]"});
    SongRepository repository;
    QCOMPARE(ids(await(repository.fetchSongsRemote(2000, QStringLiteral("s2000")))), (QList<qint64>{2, 1}));
    QCOMPARE(m_server->count("GET", "/json/all_s2000_songs.json"), 1);
    QCOMPARE(m_server->count("GET", "/json/all_2000_songs.json"), 0);
    // A sermon-feed element fails the catalogue form.
    m_server->onGet("/json/all_x_songs.json", {200, array({sermon("1")})});
    // Artist 12 reads the catalogue form, and a sermon element without "id" fails it.
    QVERIFY_THROWS_EXCEPTION(JsonError, (void)await(repository.fetchSongsRemote(12, "x")));
}

void TestSongSources::catalogueArtistIsReversed()
{
    // Elements a, b, c (ids 1, 2, 3) for artist 12.
    m_server->onGet("/json/all_abc_songs.json", {200, array({song(1), song(2), song(3)})});
    SongRepository repository;
    // Catalogue artists are reversed by default, and the flag restores the server order. The
    // provider alone gives the same reversed result.
    QCOMPARE(ids(await(repository.fetchSongsRemote(12, QStringLiteral("abc")))), (QList<qint64>{3, 2, 1}));
    QCOMPARE(ids(await(repository.fetchSongsRemote(12, QStringLiteral("abc"), true))), (QList<qint64>{1, 2, 3}));
    SongDataProvider provider;
    QCOMPARE(ids(await(provider.fetchSongsRemote(12, QStringLiteral("abc")))), (QList<qint64>{3, 2, 1}));
}

void TestSongSources::artistRecordOverload()
{
    m_server->onGet("/json/all_abc_songs.json", {200, array({song(1), song(2), song(3)})});
    m_server->onGet("/json/all_3001_songs.json", {200, array({sermon("5"), sermon("6")})});
    // The Artist overload routes on id. id 12 uses shortName "abc", id 3001 ignores its shortName
    // and reads by id, and id 1000 gives the built-in live song.
    Artist catalogue;
    catalogue.id = 12;
    catalogue.shortName = QStringLiteral("abc");
    catalogue.name = QStringLiteral("讲员");
    Artist dated;
    dated.id = 3001;
    dated.shortName = QStringLiteral("unused");
    Artist live;
    live.id = 1000;
    SongRepository repository;
    QCOMPARE(ids(await(repository.fetchSongsRemote(catalogue))), (QList<qint64>{3, 2, 1}));
    QCOMPARE(ids(await(repository.fetchSongsRemote(catalogue, true))), (QList<qint64>{1, 2, 3}));
    // Sermon-form artists keep the server order 5, 6.
    QCOMPARE(ids(await(repository.fetchSongsRemote(dated))), (QList<qint64>{5, 6}));
    QCOMPARE(ids(await(repository.fetchSongsRemote(live, true))), (QList<qint64>{99999999}));
    SongDataProvider provider;
    QCOMPARE(ids(await(provider.fetchSongsRemote(dated))), (QList<qint64>{5, 6}));
    // Above 2000 the path uses the id. At 2000 and below it uses the short name.
    QCOMPARE(SongDataProvider::artistSongsPath(2001, "x"), QString("/all_2001_songs.json"));
    QCOMPARE(SongDataProvider::artistSongsPath(2000, "x"), QString("/all_x_songs.json"));
}

void TestSongSources::artistListFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("500") << 500 << "[]";
    QTest::newRow("non-array body") << 200 << R"({"a": 1})";
    // "path" is a number here instead of a string.
    QTest::newRow("bad element") << 200 << R"([{"path": 1, "id": 1}])";
}

void TestSongSources::artistListFailures()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    m_server->onGet("/json/all_abc_songs.json", {status, body.toStdString()});
    SongRepository repository;
    // Any std::exception is caught, but only HttpError or JsonError passes. If nothing is thrown,
    // failed stays false and the final check fails.
    bool failed = false;
    try {
        (void)await(repository.fetchSongsRemote(12, QStringLiteral("abc"), true));
    } catch (const std::exception &e) {
        failed = true;
        QVERIFY2(dynamic_cast<const HttpError *>(&e) || dynamic_cast<const JsonError *>(&e), e.what());
    }
    QVERIFY(failed);
}

// ---------------------------------------------------------------- Bible

void TestSongSources::bibleBooksAndChapters_data()
{
    // Each edition matches the id prefix and bookType written in initTestCase.
    QTest::addColumn<int>("edition");
    QTest::newRow("delmar") << 5;
    QTest::newRow("esv") << 6;
    QTest::newRow("xiju") << 8;
}

void TestSongSources::bibleBooksAndChapters()
{
    QFETCH(int, edition);
    SongRepository repository;
    std::vector<Song> book1, book2, book3;
    Song chapter, repeated;
    const qint64 e = edition * 1000;
    // Each edition has its own set of repository methods, and the default branch covers edition 8.
    switch (edition) {
    case 5:
        book1 = await(repository.getBibleDlmSongsByBookId(1));
        book2 = await(repository.getBibleDlmSongsByBookId(2));
        book3 = await(repository.getBibleDlmSongsByBookId(3));
        chapter = await(repository.getBibleDlmSongsByBookIdChapterId(1, 3));
        repeated = await(repository.getBibleDlmSongsByBookIdChapterId(2, 1));
        break;
    case 6:
        book1 = await(repository.getBibleEsvSongsByBookId(1));
        book2 = await(repository.getBibleEsvSongsByBookId(2));
        book3 = await(repository.getBibleEsvSongsByBookId(3));
        chapter = await(repository.getBibleEsvSongsByBookIdChapterId(1, 3));
        repeated = await(repository.getBibleEsvSongsByBookIdChapterId(2, 1));
        break;
    default:
        book1 = await(repository.getBibleXijuSongsByBookId(1));
        book2 = await(repository.getBibleXijuSongsByBookId(2));
        book3 = await(repository.getBibleXijuSongsByBookId(3));
        chapter = await(repository.getBibleXijuSongsByBookIdChapterId(1, 3));
        repeated = await(repository.getBibleXijuSongsByBookIdChapterId(2, 1));
        break;
    }
    // For edition 5 this is 5001, 5003 and 5004 in file order.
    QCOMPARE(ids(book1), (QList<qint64>{e + 1, e + 3, e + 4}));
    QCOMPARE(ids(book2), (QList<qint64>{e + 2, e + 5}));
    // No entry carries book 3, so the result is empty rather than an error.
    QVERIFY(book3.empty());
    // Book 1 chapter 3 is the fourth entry written, e+4.
    QCOMPARE(chapter.id, e + 4);
    QCOMPARE(chapter.chapterId, std::optional<qint64>(3));
    // Both book 2 entries are chapter 1, and the earlier one, e+2, wins.
    QCOMPARE(repeated.id, e + 2); // the first of the two
}

void TestSongSources::bibleChapterNotFoundFails()
{
    SongRepository repository;
    // Book 1 has only chapters 1 to 3, book 3 does not exist, and book 2 has only chapter 1, so
    // each call throws instead of returning a default Song.
    QVERIFY_THROWS_EXCEPTION(SongNotFoundError, (void)await(repository.getBibleDlmSongsByBookIdChapterId(1, 4)));
    QVERIFY_THROWS_EXCEPTION(SongNotFoundError, (void)await(repository.getBibleEsvSongsByBookIdChapterId(3, 1)));
    QVERIFY_THROWS_EXCEPTION(SongNotFoundError, (void)await(repository.getBibleXijuSongsByBookIdChapterId(2, 2)));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
ORVEL_TEST_MAIN(TestSongSources)
#include "test_song_sources.moc"
