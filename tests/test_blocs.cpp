// The catalogue containers: state sequences, the album and past-album
// decisions, failures and their console lines, close.
#include "blocs/album_bloc.h"
#include "blocs/album_category_bloc.h"
#include "blocs/artist_bloc.h"
#include "blocs/artist_category_bloc.h"
#include "blocs/artist_past_bloc.h"
#include "blocs/bible_book_bloc.h"
#include "blocs/bible_chapter_bloc.h"
#include "blocs/bible_verse_bloc.h"
#include "config/global_cdn_config.h"
#include "repositories/album_data_provider.h"
#include "repositories/artist_category_data_provider.h"
#include "repositories/artist_data_provider.h"
#include "quick/catalog_list_model.h"
#include "bloc_recorder.h"
#include "stderr_capture.h"
#include "test_files.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <unistd.h>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

using orvel::test::StderrCapture;

using Recorder = orvel::test::BlocRecorder;

// Attaches the recorder before adding the event, so the recorded sequence starts at the Empty
// state every test here expects first. It then waits up to timeoutMs for the container to settle:
// 5000 by default, and 120000 in the 50 MB test. The recorder is returned so the caller can read
// kinds() and states().
template <typename B, typename E>
std::unique_ptr<Recorder> run(const std::shared_ptr<B> &bloc, E event, int timeoutMs = 5000)
{
    auto recorder = std::make_unique<Recorder>(*bloc);
    bloc->add(std::move(event));
    recorder->waitSettled(timeoutMs);
    return recorder;
}

// Returns null when the final state is of another kind. Callers dereference it only after a
// QCOMPARE on kinds(), which returns from the test on mismatch.
template <typename S>
std::shared_ptr<const S> last(const Recorder &r)
{
    return std::dynamic_pointer_cast<const S>(r.states().back());
}

// Builds one album's JSON text. For example, album(7, 507) gives {"id": 7, "name": "a7",
// "songCount": 1, "albumCategoryId": 507}. With std::nullopt the albumCategoryId key is left out,
// which gives an album without a category id.
std::string album(int id, std::optional<int> category)
{
    std::string s = "{\"id\": " + std::to_string(id) + ", \"name\": \"a" + std::to_string(id) + "\", \"songCount\": 1";
    if (category)
        s += ", \"albumCategoryId\": " + std::to_string(*category);
    return s + "}";
}

// Builds one past-album group. The given album texts are joined with ", ", so group(1, {}) gives
// {"id": 1, "title": "g1", "albums": []}. A category adds the group's own albumCategory object,
// with name "own" and image "o.png".
std::string group(int id, const std::vector<std::string> &albums, std::optional<int> category = std::nullopt)
{
    std::string s = "{\"id\": " + std::to_string(id) + ", \"title\": \"g" + std::to_string(id) + "\", \"albums\": [";
    for (size_t i = 0; i < albums.size(); ++i)
        s += (i ? ", " : "") + albums[i];
    s += "]";
    if (category)
        s += ", \"albumCategory\": {\"id\": " + std::to_string(*category) + ", \"name\": \"own\", \"image\": \"o.png\"}";
    return s + "}";
}

} // namespace

class TestBlocs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void shippedListsLoad();
    void emptyResultIsLoadedNotEmpty();
    void albumRouting_data();
    void albumRouting();
    void artistPastCategory_data();
    void artistPastCategory();
    void failuresPrintOnlyWhereAsked_data();
    void failuresPrintOnlyWhereAsked();
    void hostileListsFailWithOneLine_data();
    void hostileListsFailWithOneLine();
    void fiftyMegabyteListsLoad();
    void equalStatesBothReachObservers();
    void closeDropsLaterEmissions();
    void listModelShowsEveryKind_data();
    void listModelShowsEveryKind();
    void listModelExtrasAndFailures();

private:
    // One server for the whole case. It is created in initTestCase, and its handlers and request
    // counts are cleared in init before every test.
    std::unique_ptr<TestHttpsServer> m_server;
    // The assets directory as it was at start. Some tests point ORVEL_ASSETS_DIR at temporary
    // directories, and init restores this value before the next test.
    QByteArray m_realAssets;
};

void TestBlocs::initTestCase()
{
    m_realAssets = qgetenv("ORVEL_ASSETS_DIR");
    // Without the shipped files, every shipped-list expectation below would fail, so the whole
    // case stops here.
    QVERIFY2(!m_realAssets.isEmpty(), "ORVEL_ASSETS_DIR must name the shipped files");
    m_server = std::make_unique<TestHttpsServer>();
}

void TestBlocs::cleanupTestCase()
{
    m_server.reset();
}

void TestBlocs::init()
{
    // Undoes any temporary assets directory that the previous test set.
    qputenv("ORVEL_ASSETS_DIR", m_realAssets);
    // Config and provider caches are reset so that a list cached by an earlier test cannot hide a
    // request count, a failure or a stubbed body.
    GlobalCdnConfig::reset();
    // Both remote bases point at the test server, so every remote list is answered by its onGet
    // stubs.
    GlobalCdnConfig::values().albumJson = m_server->base();
    GlobalCdnConfig::values().json = m_server->base();
    AlbumDataProvider::resetCachesForTesting();
    ArtistDataProvider::resetCacheForTesting();
    ArtistCategoryDataProvider::resetCacheForTesting();
    m_server->reset();
}

void TestBlocs::shippedListsLoad()
{
    // Each family must pass through Empty, Loading and Loaded; for example, expect("BibleBook")
    // yields BibleBookEmpty, BibleBookLoading, BibleBookLoaded.
    const QStringList loaded{"%1Empty", "%1Loading", "%1Loaded"};
    auto expect = [&loaded](const QString &family) {
        QStringList out;
        for (const auto &k : loaded)
            out << k.arg(family);
        return out;
    };

    // The ids are requested out of order; the result follows the shipped file, as the checks below
    // show.
    auto categories = run(AlbumCategoryBloc::create(), FetchAlbumCategory{{4002, 4000, 4001}});
    QCOMPARE(categories->kinds(), expect("AlbumCategory"));
    const auto cats = last<AlbumCategoryLoaded>(*categories)->albumCategories;
    QCOMPARE(cats.size(), size_t(3));
    QCOMPARE(cats[0].id, int64_t(4000)); // file order, not request order
    QCOMPARE(cats[2].id, int64_t(4002));

    // true selects the set of 27 books whose first _id is 40; false selects 39 books.
    auto newBooks = run(BibleBookBloc::create(), FetchBibleBook{true});
    QCOMPARE(newBooks->kinds(), expect("BibleBook"));
    const auto books = last<BibleBookLoaded>(*newBooks)->bibleBooks;
    QCOMPARE(books.size(), size_t(27));
    QCOMPARE(books.front()._id, int64_t(40));
    auto oldBooks = run(BibleBookBloc::create(), FetchBibleBook{false});
    QCOMPARE(last<BibleBookLoaded>(*oldBooks)->bibleBooks.size(), size_t(39));

    auto chapters = run(BibleChapterBloc::create(), FetchBibleChapter{1});
    QCOMPARE(chapters->kinds(), expect("BibleChapter"));
    const auto ch = last<BibleChapterLoaded>(*chapters)->bibleChapters;
    QCOMPARE(ch.size(), size_t(50));
    QCOMPARE(ch.front().ZBOOKID, int64_t(1));

    // Book 43, chapter 3: every returned verse must carry chapter "3".
    auto verses = run(BibleVerseBloc::create(), FetchBibleVerse{43, 3});
    QCOMPARE(verses->kinds(), expect("BibleVerse"));
    const auto vs = last<BibleVerseLoaded>(*verses)->bibleVerses;
    QVERIFY(vs.size() > 16);
    for (const auto &v : vs)
        QCOMPARE(v.chapter.toInt(), 3);

    // Every family here reads shipped files only, so the server must have seen no request.
    QVERIFY(m_server->requests().empty());
}

void TestBlocs::emptyResultIsLoadedNotEmpty()
{
    // An id matching no shipped category still ends in Loaded, with an empty list, rather than
    // returning to Empty.
    auto categories = run(AlbumCategoryBloc::create(), FetchAlbumCategory{{987654}});
    QCOMPARE(categories->kinds(), (QStringList{"AlbumCategoryEmpty", "AlbumCategoryLoading", "AlbumCategoryLoaded"}));
    QVERIFY(last<AlbumCategoryLoaded>(*categories)->albumCategories.empty());

    // The only served artist has category 3 while category 4 is requested, so the filter leaves
    // nothing.
    m_server->onGet("/artist.json", {200, "[{\"id\": 5, \"sort\": 1, \"name\": \"n\", \"oneword\": \"w\", "
                                          "\"shortName\": \"s\", \"artistCategoryId\": 3}]"});
    auto artists = run(ArtistBloc::create(), FetchArtist{4});
    QCOMPARE(artists->kinds(), (QStringList{"ArtistEmpty", "ArtistLoading", "ArtistLoaded"}));
    QVERIFY(last<ArtistLoaded>(*artists)->artists.empty());
}

void TestBlocs::albumRouting_data()
{
    QTest::addColumn<qint64>("categoryId");
    QTest::addColumn<qint64>("firstAlbum");
    // Counts of GET requests to the remote album list expected for each row.
    QTest::addColumn<int>("remoteRequests");
    // The edition categories read their shipped lists, whatever the remote list holds.
    QTest::newRow("505") << qint64(505) << qint64(50001) << 0;
    QTest::newRow("506") << qint64(506) << qint64(60001) << 0;
    QTest::newRow("508") << qint64(508) << qint64(80001) << 0;
    // For 507 the remote list is fetched once and filtered by category: album 7 (507) is kept,
    // album 8 (505) is dropped, so the first id is 7.
    QTest::newRow("507 goes to the category lookup") << qint64(507) << qint64(7) << 1;
}

void TestBlocs::albumRouting()
{
    QFETCH(qint64, categoryId);
    QFETCH(qint64, firstAlbum);
    QFETCH(int, remoteRequests);
    // Served for every row, so the 505, 506 and 508 rows show that the remote list is not fetched
    // at all.
    m_server->onGet("/albums_dlm_otg.json", {200, "[" + album(7, 507) + ", " + album(8, 505) + "]"});
    auto r = run(AlbumBloc::create(), FetchAlbum{categoryId});
    QCOMPARE(r->kinds(), (QStringList{"AlbumEmpty", "AlbumLoading", "AlbumLoaded"}));
    const auto albums = last<AlbumLoaded>(*r)->albums;
    QVERIFY(!albums.empty());
    QCOMPARE(albums.front().id, firstAlbum);
    for (const auto &a : albums)
        QCOMPARE(a.albumCategoryId, std::optional<int64_t>(categoryId));
    QCOMPARE(m_server->count("GET", "/albums_dlm_otg.json"), remoteRequests);
}

void TestBlocs::artistPastCategory_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("outcome"); // "Loaded" or "Error"
    QTest::addColumn<int>("groups");
    // Together with groups, this tells which past-album group and album decide the category.
    QTest::addColumn<qint64>("category"); // -1: none

    // An empty array still loads, with no groups and no category.
    QTest::newRow("empty array") << "[]" << "Loaded" << 0 << qint64(-1);
    // Only the first group is looked at. It has no albums and no category of its own, so no
    // category results, even though the second group carries 4002.
    QTest::newRow("first group without albums decides")
        << QString::fromStdString("[" + group(1, {}) + ", " + group(2, {album(21, 4001)}, 4002) + "]") << "Loaded"
        << 2 << qint64(-1);
    // The group's own category 777 is taken over its album's 4001.
    QTest::newRow("first group's own category")
        << QString::fromStdString("[" + group(1, {album(11, 4000)}, 777) + "]") << "Loaded" << 1 << qint64(777);
    // Without an own category, the first album of the first group decides: 4001 is looked up in
    // the shipped categories. The second album's 4002 and the second group's 4000 are ignored.
    QTest::newRow("looked up by the first album")
        << QString::fromStdString("[" + group(1, {album(11, 4001), album(12, 4002)}) + ", " +
                                  group(2, {album(21, 4000)}, 4000) + "]")
        << "Loaded" << 2 << qint64(4001);
    // Category 123456 is not in the shipped categories, so the lookup fails and the whole fetch
    // ends in Error.
    QTest::newRow("category not shipped")
        << QString::fromStdString("[" + group(1, {album(11, 123456)}) + "]") << "Error" << 0 << qint64(-1);
    // The first album has no category id, so the fetch fails even though the second album has
    // 4000.
    QTest::newRow("first album without category id")
        << QString::fromStdString("[" + group(1, {album(11, std::nullopt), album(12, 4000)}) + "]") << "Error" << 0
        << qint64(-1);
}

void TestBlocs::artistPastCategory()
{
    QFETCH(QString, body);
    QFETCH(QString, outcome);
    QFETCH(int, groups);
    QFETCH(qint64, category);
    // The short name "abc" requested below is served at /abc_albums.json.
    m_server->onGet("/abc_albums.json", {200, body.toStdString()});
    auto r = run(ArtistPastBloc::create(), FetchArtistPast{QStringLiteral("abc")});
    QCOMPARE(r->kinds(), (QStringList{"ArtistPastEmpty", "ArtistPastLoading", "ArtistPast" + outcome}));
    // For failing rows only the state sequence is checked.
    if (outcome == "Error")
        return;
    const auto loaded = last<ArtistPastLoaded>(*r);
    QCOMPARE(int(loaded->artistPasts.size()), groups);
    // A category must be present exactly when the row gives one (-1 means none).
    QCOMPARE(loaded->albumCategory.has_value(), category >= 0);
    if (loaded->albumCategory)
        QCOMPARE(loaded->albumCategory->id, category);
}

void TestBlocs::failuresPrintOnlyWhereAsked_data()
{
    // Each family is made to fail. The printed column says whether its failure writes exactly one
    // console line (true) or none (false).
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("printed");
    QTest::newRow("AlbumCategory") << "AlbumCategory" << true;
    QTest::newRow("ArtistCategory") << "ArtistCategory" << true;
    QTest::newRow("Artist") << "Artist" << true;
    QTest::newRow("BibleBook") << "BibleBook" << true;
    QTest::newRow("BibleVerse") << "BibleVerse" << true;
    QTest::newRow("Album") << "Album" << false;
    QTest::newRow("ArtistPast") << "ArtistPast" << false;
    QTest::newRow("BibleChapter") << "BibleChapter" << false;
}

void TestBlocs::failuresPrintOnlyWhereAsked()
{
    QFETCH(QString, family);
    QFETCH(bool, printed);
    // Shipped files that are not JSON; remote lists that answer 500.
    QTemporaryDir broken;
    // "[{" is not valid JSON. These four names replace the shipped files only inside the temporary
    // directory.
    for (const char *name : {"albumCategory.json", "bible_book.json", "bible_chapter.json", "bible_verse.json"}) {
        orvel::test::writeFile(broken.path() + "/" + name, QByteArray("[{"));
    }
    // Restored by init before the next test, so the other tests still read the real files.
    qputenv("ORVEL_ASSETS_DIR", broken.path().toUtf8());
    // Every remote list used by the families answers 500.
    for (const char *path : {"/artist.json", "/artistCategory.json", "/albums_dlm_otg.json", "/abc_albums.json"})
        m_server->onGet(path, {500, "{}"});

    // Standard error is captured only around the run, so the line count below covers just this
    // container's failure.
    StderrCapture capture;
    std::unique_ptr<Recorder> r;
    if (family == "AlbumCategory")
        r = run(AlbumCategoryBloc::create(), FetchAlbumCategory{{4000}});
    else if (family == "ArtistCategory")
        r = run(ArtistCategoryBloc::create(), FetchArtistCategory{});
    else if (family == "Artist")
        r = run(ArtistBloc::create(), FetchArtist{3});
    else if (family == "BibleBook")
        r = run(BibleBookBloc::create(), FetchBibleBook{true});
    else if (family == "BibleVerse")
        r = run(BibleVerseBloc::create(), FetchBibleVerse{1, 1});
    else if (family == "Album")
        r = run(AlbumBloc::create(), FetchAlbum{507});
    else if (family == "ArtistPast")
        r = run(ArtistPastBloc::create(), FetchArtistPast{QStringLiteral("abc")});
    else
        r = run(BibleChapterBloc::create(), FetchBibleChapter{1});
    const QString console = capture.finish();

    QCOMPARE(r->kinds(), (QStringList{family + "Empty", family + "Loading", family + "Error"}));
    // Lines are counted by newline characters. The message is printed by QVERIFY2 when the count
    // is wrong.
    const int lines = int(console.count(QLatin1Char('\n')));
    QVERIFY2(lines == (printed ? 1 : 0), qPrintable(console));
}

void TestBlocs::hostileListsFailWithOneLine_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why"); // part of the console line
    // Valid artist fields shared by the rows; each row breaks the record in one way.
    const QByteArray artist = R"("name": "n", "oneword": "o", "shortName": "s", "artistCategoryId": 3, "sort": 1)";
    // 30 decimal digits do not fit in 64 bits, and the reported reason is "invalid JSON".
    QTest::newRow("id beyond 64 bits") << "[{\"id\": 123456789012345678901234567890, " + artist + "}]"
                                       << "invalid JSON";
    // 18446744073709551615 fits an unsigned 64-bit value but not int64, which is reported as out
    // of range.
    QTest::newRow("id beyond int64") << "[{\"id\": 18446744073709551615, " + artist + "}]" << "out of range";
    // 50000 nested arrays exceed the reader's depth limit.
    QTest::newRow("deep nesting") << QByteArray(50000, '[') + QByteArray(50000, ']') << "too deep";
    // 0xC3 starts a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
    QTest::newRow("invalid UTF-8") << "[{\"id\": 1, \"cbox\": \"\xc3\x28\", " + artist + "}]" << "UTF-8";
    QTest::newRow("object for text") << "[{\"id\": 1, \"cbox\": {\"a\": 1}, " + artist + "}]"
                                     << "\"cbox\" must be text, is object";
    // The id key appears twice and the last value is the text "2". The failure names id, so the
    // repeated key's last value is what gets checked.
    QTest::newRow("repeated key, wrong last") << "[{\"id\": 1, " + artist + ", \"id\": \"2\"}]"
                                              << "\"id\" must be an integer";
    // The array and object are never closed.
    QTest::newRow("cut short") << "[{\"id\": 1, " + artist << "invalid JSON";
}

void TestBlocs::hostileListsFailWithOneLine()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, why);
    m_server->onGet("/artist.json", {200, body.toStdString()});
    StderrCapture capture;
    const auto r = run(ArtistBloc::create(), FetchArtist{3});
    const QString console = capture.finish();
    QCOMPARE(r->kinds(), (QStringList{"ArtistEmpty", "ArtistLoading", "ArtistError"}));
    // However the artist list fails, exactly one console line is written.
    QCOMPARE(console.count(QLatin1Char('\n')), 1);
    QVERIFY2(console.contains(why), qPrintable(console));
}

void TestBlocs::fiftyMegabyteListsLoad()
{
    // A remote artist list and a shipped verse file of 50 MB each, as a broken
    // host or a careless edit could leave them: slow, but loaded whole.
    constexpr qsizetype kSize = 50 * 1024 * 1024;
    std::string artists = "[";
    int count = 0;
    uint32_t noise = 12345;
    // Records are appended until the text reaches at least 50 MB. count ends as the number of
    // records written and the expected row count.
    while (qsizetype(artists.size()) < kSize) {
        std::string text;
        for (int i = 0; i < 50; ++i) {
            // A linear congruential step. Shifting right by 8 drops the low bits, and 50 numbers
            // make each record's cbox text long and different from the others.
            noise = noise * 1664525u + 1013904223u;
            text += std::to_string(noise >> 8);
        }
        // Every record has category 3, the one requested below, so none are filtered out. The
        // non-ASCII name puts multi-byte UTF-8 in every record.
        artists += (count ? "," : "") + std::string("{\"id\": ") + std::to_string(count) +
                   R"(, "name": "名字", "oneword": "o", "shortName": "s", "artistCategoryId": 3, "sort": )" +
                   std::to_string(count % 97) + ", \"cbox\": \"" + text + "\"}";
        ++count;
    }
    artists += "]";
    // Served as opaque bytes: the test server would otherwise spend minutes
    // compressing it at its highest level.
    m_server->onGet("/artist.json", {200, artists, "application/octet-stream"});
    // 120 seconds instead of the default 5, for the large transfer and parse.
    const auto r = run(ArtistBloc::create(), FetchArtist{3}, 120000);
    QCOMPARE(r->kinds().last(), QString("ArtistLoaded"));
    QCOMPARE(int(last<ArtistLoaded>(*r)->artists.size()), count);

    QTemporaryDir dir;
    QFile verses(dir.path() + "/bible_verse.json");
    QVERIFY(verses.open(QIODevice::WriteOnly));
    verses.write("[");
    // written starts at 1 to count the opening "[", which write() was not checked for.
    qint64 written = 1, rows = 0;
    while (written < kSize) {
        // Every row is in book 1, and its chapter cycles through 1..50 as rows % 50 + 1.
        const QByteArray row = (rows ? QByteArray(",") : QByteArray()) + R"({"_id": ")" + QByteArray::number(rows) +
                               R"(", "book": "1", "chapter": ")" + QByteArray::number(rows % 50 + 1) +
                               R"(", "verse": "1", "con": ")" + QByteArray(300, 'v') + "\"}";
        written += verses.write(row);
        ++rows;
    }
    verses.write("]");
    verses.close();
    qputenv("ORVEL_ASSETS_DIR", dir.path().toUtf8());
    const auto chapter = run(BibleVerseBloc::create(), FetchBibleVerse{1, 7}, 120000);
    QCOMPARE(chapter->kinds().last(), QString("BibleVerseLoaded"));
    // Chapter 7 matches the rows whose index r satisfies r % 50 == 6. There are (rows + 43) / 50
    // of them: for example, with 7 rows only r = 6 matches and (7 + 43) / 50 = 1, while with 6
    // rows, 49 / 50 = 0.
    QCOMPARE(qint64(last<BibleVerseLoaded>(*chapter)->bibleVerses.size()), (rows + 43) / 50);
}

void TestBlocs::equalStatesBothReachObservers()
{
    auto bloc = BibleBookBloc::create();
    Recorder recorder(*bloc);
    // Two identical events are added back to back.
    bloc->add(FetchBibleBook{true});
    bloc->add(FetchBibleBook{true});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.kinds().count("BibleBookLoaded"), 2, 5000);
    // Five states in all, two of them Loaded; the two runs may interleave.
    QCOMPARE(recorder.kinds().size(), 5);
    // A handler may finish before the second one starts: find the two results by kind.
    std::vector<std::shared_ptr<const BibleBookLoaded>> loaded;
    for (const auto &state : recorder.states()) {
        if (auto l = std::dynamic_pointer_cast<const BibleBookLoaded>(state))
            loaded.push_back(l);
    }
    QCOMPARE(loaded.size(), size_t(2));
    const auto first = loaded[0];
    const auto second = loaded[1];
    // Two separate state objects with equal books: an equal state is not dropped before it reaches
    // observers.
    QVERIFY(first != second);
    QVERIFY(first->bibleBooks == second->bibleBooks);
}

void TestBlocs::closeDropsLaterEmissions()
{
    // The answer is delayed by 300 ms, so close() runs while the request is still in flight.
    m_server->onGet("/artistCategory.json", {200, "[{\"id\": 3, \"name\": \"c\"}]", "application/json", 300});
    // Tracks the container after the block drops the only shared_ptr held by the test.
    std::weak_ptr<ArtistCategoryBloc> weak;
    QStringList kinds;
    {
        auto bloc = ArtistCategoryBloc::create();
        weak = bloc;
        // The observer is not called with the state current at registration: only Loading is
        // recorded below, not Empty.
        bloc->observe([&kinds](const BlocBase::StatePtr &s) { kinds << s->kind(); });
        bloc->add(FetchArtistCategory{});
        bloc->close();
    }
    // The running handler keeps the container alive, silently, until it ends.
    QVERIFY(!weak.expired());
    // The container is freed once the handler ends, within 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(weak.expired(), 5000);
    // Closing does not cancel the request; the server still receives it once.
    QCOMPARE(m_server->count("GET", "/artistCategory.json"), 1);
    // Loading was emitted before close(); the Loaded produced after close() never reaches the
    // observer.
    QCOMPARE(kinds, QStringList{"ArtistCategoryLoading"});
}

void TestBlocs::listModelShowsEveryKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QString>("loadedKind");
    // rows gives the expected count, or -1 where only a non-empty result is required. An invalid
    // firstValue means only that the first row's value must be valid.
    QTest::addColumn<int>("rows");    // -1: at least one
    QTest::addColumn<QString>("role");
    QTest::addColumn<QVariant>("firstValue");
    using K = CatalogListModel::Kind;
    // A presenter record passed whole as a QVariant to the Songs kind.
    Artist presenter;
    presenter.id = 49;
    presenter.name = QStringLiteral("讲员");
    presenter.shortName = QStringLiteral("dp");
    QTest::newRow("album categories") << int(K::AlbumCategories)
        << QVariantMap{{"categoryIds", QVariantList{4002, 4000, 4001.5}}} << "AlbumCategoryLoaded" << 2
        << "id" << QVariant(qint64(4000));
    // Category 507 is read from the remote list stubbed in the test, whose only album is "a7".
    QTest::newRow("albums") << int(K::Albums) << QVariantMap{{"categoryId", 507}} << "AlbumLoaded" << 1 << "name"
                            << QVariant(QString("a7"));
    QTest::newRow("artist categories") << int(K::ArtistCategories) << QVariantMap{} << "ArtistCategoryLoaded" << -1
                                       << "name" << QVariant();
    QTest::newRow("artists") << int(K::Artists) << QVariantMap{{"categoryId", 3}} << "ArtistLoaded" << 1
                             << "shortName" << QVariant(QString("s"));
    QTest::newRow("artist pasts") << int(K::ArtistPasts) << QVariantMap{{"shortName", "abc"}} << "ArtistPastLoaded"
                                  << 1 << "title" << QVariant(QString("g1"));
    // newFlag true gives the 27-book set starting at _id 40, as in shippedListsLoad.
    QTest::newRow("bible books") << int(K::BibleBooks) << QVariantMap{{"newFlag", true}} << "BibleBookLoaded" << 27
                                 << "_id" << QVariant(qint64(40));
    QTest::newRow("bible chapters") << int(K::BibleChapters) << QVariantMap{{"bookId", 1}} << "BibleChapterLoaded"
                                    << 50 << "ZCHAPTERID" << QVariant(qint64(1));
    QTest::newRow("bible verses") << int(K::BibleVerses) << QVariantMap{{"bookId", 43}, {"chapterId", 3}}
                                  << "BibleVerseLoaded" << -1 << "chapter" << QVariant(QString("3"));
    QTest::newRow("songs of a presenter record") << int(K::Songs)
        << QVariantMap{{"artist", QVariant::fromValue(presenter)}} << "SongLoaded" << -1 << "path" << QVariant();
}

void TestBlocs::listModelShowsEveryKind()
{
    QFETCH(int, kind);
    QFETCH(QVariantMap, request);
    QFETCH(QString, loadedKind);
    QFETCH(int, rows);
    QFETCH(QString, role);
    QFETCH(QVariant, firstValue);
    // Every remote list any row might need is stubbed, so each kind can reach Loaded.
    m_server->onGet("/albums_dlm_otg.json", {200, "[" + album(7, 507) + "]"});
    m_server->onGet("/artist.json", {200, "[{\"id\": 5, \"sort\": 1, \"name\": \"n\", \"oneword\": \"w\", "
                                          "\"shortName\": \"s\", \"artistCategoryId\": 3}]"});
    m_server->onGet("/artistCategory.json", {200, "[{\"id\": 3, \"sort\": 1, \"name\": \"c\"}]"});
    m_server->onGet("/abc_albums.json", {200, "[" + group(1, {album(11, 4001)}) + "]"});

    CatalogListModel model;
    QSignalSpy status(&model, &CatalogListModel::statusChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setKind(CatalogListModel::Kind(kind));
    // Before any fetch, the model reports Empty, and the container's state kind ends in "Empty".
    QCOMPARE(model.status(), CatalogListModel::Status::Empty);
    QVERIFY(model.stateKind().endsWith("Empty"));
    model.fetch(request);
    // A small shipped file can be read before fetch returns; either way the
    // model passes through Loading (two status changes below).
    QVERIFY(model.status() == CatalogListModel::Status::Loading ||
            model.status() == CatalogListModel::Status::Loaded);
    QTRY_COMPARE_WITH_TIMEOUT(model.status(), CatalogListModel::Status::Loaded, 5000);
    QCOMPARE(model.stateKind(), loadedKind);
    // Exactly two status changes: Empty to Loading, then Loading to Loaded.
    QCOMPARE(status.count(), 2);
    if (rows >= 0)
        QCOMPARE(model.count(), rows);
    else
        QVERIFY(model.count() > 0);
    QCOMPARE(model.rowCount(), model.count());

    // Roles are the record's field names; the first row reads through them.
    const QHash<int, QByteArray> roles = model.roleNames();
    // Finds the role number by name, or -1 when the model has no such role.
    const int r = roles.key(role.toUtf8(), -1);
    QVERIFY2(r >= 0, qPrintable(role));
    const QVariant value = model.data(model.index(0), r);
    if (firstValue.isValid())
        QCOMPARE(value, firstValue);
    else
        QVERIFY(value.isValid());
    // rowMap() must give the same value under the role's name.
    QCOMPARE(model.rowMap(0).value(role), value);
    // A row goes back to C++ whole.
    QVERIFY(model.record(0).isValid());
    // An index one past the last row yields an invalid record.
    QVERIFY(!model.record(model.count()).isValid());
}

void TestBlocs::listModelExtrasAndFailures()
{
    // Past albums carry their one category; a short-name request its artist.
    m_server->onGet("/abc_albums.json", {200, "[" + group(1, {album(11, 4001)}) + "]"});
    CatalogListModel pasts;
    pasts.setKind(CatalogListModel::Kind::ArtistPasts);
    pasts.fetch({{"shortName", "abc"}});
    QTRY_COMPARE_WITH_TIMEOUT(pasts.status(), CatalogListModel::Status::Loaded, 5000);
    // The category comes from the first album's 4001, looked up in the shipped categories.
    QCOMPARE(pasts.category().value<AlbumCategory>().id, int64_t(4001));
    // The group holds one album, so its albumCount role reads 1.
    QCOMPARE(pasts.data(pasts.index(0), pasts.roleNames().key("albumCount")), QVariant(qint64(1)));

    // A failing list ends in the error status with no rows.
    m_server->onGet("/artist.json", {500, "boom"});
    CatalogListModel artists;
    artists.setKind(CatalogListModel::Kind::Artists);
    {
        // Keeps the failure's console line out of the test output. The capture ends once Error is
        // reached.
        StderrCapture quiet;
        artists.fetch({{"categoryId", 3}});
        QTRY_COMPARE_WITH_TIMEOUT(artists.status(), CatalogListModel::Status::Error, 5000);
    }
    QCOMPARE(artists.count(), 0);
    QCOMPARE(artists.stateKind(), QString("ArtistError"));

    // Dropping the model while its request runs closes the container quietly.
    TestHttpsServer::Response slow{200, "[]"};
    slow.delayMs = 300;
    m_server->onGet("/artistCategory.json", slow);
    {
        // The model is destroyed at the end of this block, while its request is still waiting for
        // the delayed reply.
        CatalogListModel gone;
        gone.setKind(CatalogListModel::Kind::ArtistCategories);
        gone.fetch();
    }
    // The request still reaches the server after the model is gone.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("GET", "/artistCategory.json"), 1, 5000);
    QTest::qWait(400); // the reply arrives after the model is gone: nothing may touch it
}

ORVEL_TEST_MAIN(TestBlocs)
#include "test_blocs.moc"
