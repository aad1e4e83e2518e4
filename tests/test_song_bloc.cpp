// SongBloc: selector precedence, the Bible hand-off, failures, and that only
// the latest request's result is shown.
#include "blocs/song_bloc.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "repositories/artist_data_provider.h"
#include "bloc_recorder.h"
#include "test_files.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QFile>

using namespace orvel;
using orvel::test::TestHttpsServer;

// Registers FetchSong as a Qt metatype so that QTest::addColumn<FetchSong> and QFETCH can store
// whole events in data rows.
Q_DECLARE_METATYPE(orvel::FetchSong)

namespace {

std::string song(qint64 id, const std::string &extra = {})
{
    const std::string partner = HostConfig::current().partnerStorageHost.toStdString();
    std::string s = "{\"id\": " + std::to_string(id) + ", \"path\": \"https://" + partner + "/f/" +
                    std::to_string(id) + ".mp3\"";
    if (!extra.empty())
        s += ", " + extra;
    return s + "}";
}

// The albumId field is written only when album holds a value, so passing nullopt makes the Bible
// song without an album that the failure row for book 2 depends on.
std::string bibleSong(qint64 id, int book, int chapter, std::optional<int> album)
{
    std::string extra = "\"bookId\": " + std::to_string(book) + ", \"chapterId\": " + std::to_string(chapter);
    if (album)
        extra += ", \"albumId\": " + std::to_string(*album);
    return song(id, extra);
}

// Leaving out albumCategoryId when category is nullopt produces album 50003, which the "album
// without category" failure row uses.
std::string album(int id, std::optional<int> category)
{
    std::string s = "{\"id\": " + std::to_string(id) + ", \"name\": \"a" + std::to_string(id) + "\", \"songCount\": 3";
    if (category)
        s += ", \"albumCategoryId\": " + std::to_string(*category);
    return s + "}";
}

std::string category(int id)
{
    return "{\"id\": " + std::to_string(id) + ", \"name\": \"c" + std::to_string(id) + "\", \"image\": \"c.png\"}";
}

// The fields mirror artistRecord below, so an artist read from the server's artist.json and one
// built in the test carry the same values.
std::string artist(int id, const std::string &shortName)
{
    return "{\"id\": " + std::to_string(id) + ", \"sort\": 1, \"name\": \"n" + shortName +
           "\", \"oneword\": \"w\", \"shortName\": \"" + shortName + "\"}";
}

// Joins already-serialised items with ", " and adds no separator before the first one; an empty
// vector yields "[]".
std::string array(const std::vector<std::string> &items)
{
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i)
        s += (i ? ", " : "") + items[i];
    return s + "]";
}

Artist artistRecord(qint64 id, const QString &shortName)
{
    Artist a;
    a.id = id;
    a.sort = 1;
    a.name = QStringLiteral("n") + shortName;
    a.oneword = QStringLiteral("w");
    a.shortName = shortName;
    return a;
}

// Keeps the songs' order, so each QCOMPARE against these ids checks both which songs arrived and
// in what order.
QList<qint64> ids(const std::vector<Song> &songs)
{
    QList<qint64> out;
    for (const auto &s : songs)
        out << s.id;
    return out;
}

using Recorder = orvel::test::BlocRecorder;

// A run is settled once its last recorded state is terminal. SongEmpty counts only when more than
// two states exist, because every run starts with an initial SongEmpty, and the Bible hand-off
// ends with a second one as its fourth state.
bool settled(const Recorder &r)
{
    const QString last = r.kinds().last();
    return last == "SongLoaded" || last == "SongError" || (r.kinds().size() > 2 && last == "SongEmpty");
}

} // namespace

class TestSongBloc : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void selectorPrecedence_data();
    void selectorPrecedence();
    void failuresEndInError_data();
    void failuresEndInError();
    void bibleHandOff_data();
    void bibleHandOff();
    void newerRequestKeepsStateAfterHandOff();
    void olderReplyArrivingLastIsDropped();

private:
    void writeAsset(const QString &name, const std::string &content);

    std::unique_ptr<TestHttpsServer> m_server;
    QTemporaryDir m_assets;
};

// Writes into the temporary directory that initTestCase exports through ORVEL_ASSETS_DIR.
void TestSongBloc::writeAsset(const QString &name, const std::string &content)
{
    orvel::test::writeFile(m_assets.path() + QLatin1Char('/') + name, content);
}

// Asset files are written once for the whole test case, and every row reads them. The HTTPS server
// is created after the directory is exported.
void TestSongBloc::initTestCase()
{
    QVERIFY(m_assets.isValid());
    qputenv("ORVEL_ASSETS_DIR", m_assets.path().toUtf8());
    m_server = std::make_unique<TestHttpsServer>();

    writeAsset("dp_all_songs.json", array({song(491), song(492)}));
    // Albums 400 and 401 are interleaved, so the "shipped album" row (albumId 400) must filter and
    // still keep file order: 4001, then 4003.
    writeAsset("dlm_otg_songs.json", array({song(4001, "\"albumId\": 400"), song(4002, "\"albumId\": 401"),
                                            song(4003, "\"albumId\": 400")}));
    writeAsset("kesh_songs.json", "[]");
    writeAsset("qy_otg_songs.json", "[]");

    // Edition 5: book 1 whole (file order 2, 1, 3), book 2 without album,
    // book 3 whose album has no category, book 4 with a lone chapter 5, book 5
    // whose album's category is not shipped.
    writeAsset("bible_delmar_songs.json",
               array({bibleSong(5102, 1, 2, 50001), bibleSong(5101, 1, 1, 50001), bibleSong(5103, 1, 3, 50001),
                      bibleSong(5201, 2, 1, std::nullopt), bibleSong(5301, 3, 1, 50003),
                      bibleSong(5405, 4, 5, 50001), bibleSong(5501, 5, 1, 50005)}));
    // Album 50005 names category 999, which albumCategory.json lacks; this gives the "category not
    // shipped" row for book 5.
    writeAsset("bible_delmar_albums.json", array({album(50001, 505), album(50003, std::nullopt), album(50005, 999)}));
    writeAsset("bible_esv_songs.json", array({bibleSong(6101, 1, 1, 60001), bibleSong(6102, 1, 2, 60001)}));
    writeAsset("bible_esv_albums.json", array({album(60001, 506)}));
    writeAsset("bible_xiju_songs.json", array({bibleSong(8101, 1, 1, 80001), bibleSong(8102, 1, 2, 80001)}));
    writeAsset("bible_xiju_albums.json", array({album(80001, 508)}));
    // Categories 505, 506 and 508 match the albums of editions 5, 6 and 8, and no album written
    // here refers to 4000.
    writeAsset("albumCategory.json", array({category(505), category(506), category(508), category(4000)}));
}

void TestSongBloc::cleanupTestCase()
{
    m_server.reset();
}

// Runs before every row. It points both CDN bases at the test server and clears the artist cache,
// so each row fetches artist.json again. After the server reset, only the routes below exist;
// artist 14's list and album 78 are left unregistered for the failure rows.
void TestSongBloc::init()
{
    GlobalCdnConfig::reset();
    GlobalCdnConfig::values().albumJson = m_server->base() + QStringLiteral("/albumjson");
    GlobalCdnConfig::values().json = m_server->base() + QStringLiteral("/json");
    ArtistDataProvider::resetCacheForTesting();
    m_server->reset();
    m_server->onGet("/albumjson/artist.json", {200, array({artist(12, "abc"), artist(13, "xyz")})});
    m_server->onGet("/json/all_abc_songs.json", {200, array({song(101), song(102), song(103)})});
    m_server->onGet("/json/all_xyz_songs.json", {200, array({song(201), song(202)})});
    m_server->onGet("/albumjson/77.json", {200, array({song(773), song(771), song(772)})});
}

// Each row after the first removes the selector that won the row before it, which exposes the next
// one in precedence: short name, then artist, then dp, then remote album, then shipped album.
void TestSongBloc::selectorPrecedence_data()
{
    QTest::addColumn<FetchSong>("event");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::addColumn<QString>("foundArtist"); // empty: the state carries none

    FetchSong all;
    all.artistShortName = QStringLiteral("abc");
    all.artist = artistRecord(13, "xyz");
    all.loadDp = true;
    all.albumRemote = true;
    all.albumId = 77;
    // Catalogue artists' lists come newest first (reverse file order).
    QTest::newRow("short name over everything") << all << QList<qint64>{103, 102, 101} << "abc";

    FetchSong reversedShortName;
    reversedShortName.artistShortName = QStringLiteral("abc");
    reversedShortName.reversed = true;
    QTest::newRow("short name reversed") << reversedShortName << QList<qint64>{101, 102, 103} << "abc";

    FetchSong artistOver = all;
    artistOver.artistShortName.reset();
    // An artist given as a record yields its list newest first (202, 201), and the loaded state
    // carries no artist; only lookups by short name fill it.
    QTest::newRow("artist over dp and album") << artistOver << QList<qint64>{202, 201} << "";

    FetchSong dp = artistOver;
    dp.artist.reset();
    dp.reversed = true;
    // reversed is set here to show that the dp list ignores it and stays in file order.
    QTest::newRow("dp over album, never reversed") << dp << QList<qint64>{491, 492} << "";

    FetchSong remote;
    remote.albumId = 77;
    remote.albumRemote = true;
    QTest::newRow("remote album in file order") << remote << QList<qint64>{773, 771, 772} << "";

    FetchSong shipped;
    shipped.albumId = 400;
    shipped.albumRemote = false;
    QTest::newRow("shipped album") << shipped << QList<qint64>{4001, 4003} << "";

    FetchSong notBible = shipped;
    // Book type 7 is not one of the Bible editions (5, 6, 8), so the Bible fields are ignored and
    // the shipped album 400 still loads.
    notBible.bookType = 7;
    notBible.bookId = 1;
    notBible.chapterId = 1;
    QTest::newRow("book type 7 is not a Bible request") << notBible << QList<qint64>{4001, 4003} << "";

    FetchSong emptyAlbum;
    emptyAlbum.albumId = 12345;
    // No shipped song has albumId 12345, yet the expected result is SongLoaded with an empty list,
    // not SongError.
    QTest::newRow("album without songs") << emptyAlbum << QList<qint64>{} << "";
}

void TestSongBloc::selectorPrecedence()
{
    QFETCH(FetchSong, event);
    QFETCH(QList<qint64>, expected);
    QFETCH(QString, foundArtist);
    // Each row builds a new bloc, and the recorder captures its states from the initial SongEmpty
    // onward.
    auto bloc = SongBloc::create();
    Recorder recorder(*bloc);
    bloc->add(event);
    QTRY_VERIFY_WITH_TIMEOUT(settled(recorder), 5000);
    QCOMPARE(recorder.kinds(), (QStringList{"SongEmpty", "SongLoading", "SongLoaded"}));
    const auto loaded = std::dynamic_pointer_cast<const SongLoaded>(bloc->currentState());
    QVERIFY(loaded);
    QCOMPARE(ids(loaded->songs), expected);
    QCOMPARE(loaded->artist.has_value(), !foundArtist.isEmpty());
    if (loaded->artist) {
        QCOMPARE(loaded->artist->shortName, foundArtist);
        // Id 12 can only have come from the server's artist.json, since the event itself held
        // nothing but the short name.
        QCOMPARE(loaded->artist->id, int64_t(12));
    }
}

void TestSongBloc::failuresEndInError_data()
{
    QTest::addColumn<FetchSong>("event");

    // An event with no selector at all and no album id has nothing to load.
    QTest::newRow("no selector, no album") << FetchSong{};
    FetchSong book7;
    book7.bookType = 7;
    book7.bookId = 1;
    book7.chapterId = 1;
    QTest::newRow("book type 7 without album") << book7;
    FetchSong remoteNoId;
    remoteNoId.albumRemote = true;
    QTest::newRow("remote album without id") << remoteNoId;
    FetchSong unknownName;
    unknownName.artistShortName = QStringLiteral("nobody");
    QTest::newRow("short name not found") << unknownName;
    FetchSong missingList;
    missingList.artist = artistRecord(14, "gone");
    QTest::newRow("artist list 404") << missingList;
    FetchSong remote500;
    remote500.albumId = 78;
    remote500.albumRemote = true;
    QTest::newRow("remote album 404") << remote500;

    auto bible = [](int bookType, int book, int chapter) {
        FetchSong e;
        e.bookType = bookType;
        e.bookId = book;
        e.chapterId = chapter;
        return e;
    };
    // Edition 5's book 1 has chapters 1 to 3 only.
    QTest::newRow("chapter the edition lacks") << bible(5, 1, 9);
    QTest::newRow("Bible song without album") << bible(5, 2, 1);
    QTest::newRow("album without category") << bible(5, 3, 1);
    QTest::newRow("category not shipped") << bible(5, 5, 1);
    // Book 4 holds a single song, tagged chapter 5. The selected index is chapter minus one (see
    // the hand-off rows), so chapter 5 asks for position 4 in a one-song list.
    QTest::newRow("chapter beyond the book's songs") << bible(5, 4, 5);
    // Edition 6 ships book 1 only.
    QTest::newRow("book the edition lacks") << bible(6, 9, 1);
}

void TestSongBloc::failuresEndInError()
{
    QFETCH(FetchSong, event);
    auto bloc = SongBloc::create();
    Recorder recorder(*bloc);
    bloc->add(event);
    QTRY_VERIFY_WITH_TIMEOUT(settled(recorder), 5000);
    QCOMPARE(recorder.kinds(), (QStringList{"SongEmpty", "SongLoading", "SongError"}));
}

// Expected songs are every song of the requested book, in file order; index equals chapter minus
// one. Book 4's song 5405 shares album 50001 but is excluded because its book differs.
void TestSongBloc::bibleHandOff_data()
{
    QTest::addColumn<FetchSong>("event");
    QTest::addColumn<qint64>("album");
    QTest::addColumn<qint64>("category");
    QTest::addColumn<QList<qint64>>("songs");
    QTest::addColumn<int>("index");

    FetchSong e;
    e.bookType = 5;
    e.bookId = 1;
    e.chapterId = 1;
    // The Bible request wins over every other selector.
    e.artistShortName = QStringLiteral("abc");
    e.loadDp = true;
    e.albumId = 400;
    QTest::newRow("edition 5 chapter 1") << e << qint64(50001) << qint64(505) << QList<qint64>{5102, 5101, 5103}
                                         << 0;
    e.chapterId = 3;
    QTest::newRow("edition 5 chapter 3") << e << qint64(50001) << qint64(505) << QList<qint64>{5102, 5101, 5103}
                                         << 2;
    FetchSong esv;
    esv.bookType = 6;
    esv.bookId = 1;
    esv.chapterId = 2;
    QTest::newRow("edition 6") << esv << qint64(60001) << qint64(506) << QList<qint64>{6101, 6102} << 1;
    FetchSong xiju = esv;
    xiju.bookType = 8;
    xiju.chapterId = 1;
    // Copies the edition 6 row, keeping book 1, but switches to edition 8 and chapter 1.
    QTest::newRow("edition 8") << xiju << qint64(80001) << qint64(508) << QList<qint64>{8101, 8102} << 0;
}

void TestSongBloc::bibleHandOff()
{
    QFETCH(FetchSong, event);
    QFETCH(qint64, album);
    QFETCH(qint64, category);
    QFETCH(QList<qint64>, songs);
    QFETCH(int, index);
    auto bloc = SongBloc::create();
    Recorder recorder(*bloc);
    QElapsedTimer playedAt;
    // The timer starts when BibleSongPlayed is emitted. It is read once the final SongEmpty has
    // settled the run, so it measures how long the hand-off state was held.
    bloc->observe([&playedAt](const BlocBase::StatePtr &s) {
        if (s->kind() == "BibleSongPlayed")
            playedAt.start();
    });
    bloc->add(event);
    QTRY_VERIFY_WITH_TIMEOUT(settled(recorder), 5000);
    const qint64 heldMs = playedAt.elapsed();
    QCOMPARE(recorder.kinds(), (QStringList{"SongEmpty", "SongLoading", "BibleSongPlayed", "SongEmpty"}));
    // The bloc must hold BibleSongPlayed for at least kBibleHandOffMs before resetting to empty. A
    // 5 ms margin allows for coarse timers.
    QVERIFY2(heldMs >= SongBloc::kBibleHandOffMs - 5, qPrintable(QString::number(heldMs)));
    const auto played = std::dynamic_pointer_cast<const BibleSongPlayed>(recorder.states()[2]);
    QVERIFY(played);
    QCOMPARE(played->album.id, album);
    QCOMPARE(played->albumCategory.id, category);
    QCOMPARE(ids(played->songs), songs);
    QCOMPARE(played->index, index);
    // Bible data comes only from asset files, so no HTTP request reaches the server, even though
    // row one also named artist "abc".
    QVERIFY(m_server->requests().empty());
}

void TestSongBloc::newerRequestKeepsStateAfterHandOff()
{
    // A request sent during the hand-off window must not be reset to empty.
    auto bloc = SongBloc::create();
    Recorder recorder(*bloc);
    // Adds the newer request from inside the BibleSongPlayed notification, which is within the
    // hand-off window.
    bloc->observe([bloc = bloc.get()](const BlocBase::StatePtr &s) {
        if (s->kind() == "BibleSongPlayed") {
            FetchSong next;
            next.albumId = 77;
            next.albumRemote = true;
            bloc->add(next);
        }
    });
    FetchSong e;
    e.bookType = 6;
    e.bookId = 1;
    e.chapterId = 1;
    bloc->add(e);
    QTRY_COMPARE_WITH_TIMEOUT(bloc->currentState()->kind(), QString("SongLoaded"), 5000);
    // Both handlers, the hand-off's timer included, have ended.
    QTRY_COMPARE_WITH_TIMEOUT(bloc->runningHandlers(), 0, 5000);
    QCOMPARE(recorder.kinds(), (QStringList{"SongEmpty", "SongLoading", "BibleSongPlayed", "SongLoading", "SongLoaded"}));
}

void TestSongBloc::olderReplyArrivingLastIsDropped()
{
    const Artist a = artistRecord(12, "abc");
    auto bloc = SongBloc::create();
    Recorder recorder(*bloc);

    // The first flip's reply is held back; the second one's is not.
    m_server->onGet("/json/all_abc_songs.json", {200, array({song(101), song(102), song(103)}), "application/json", 800});
    FetchSong first;
    first.artist = a;
    first.reversed = false;
    bloc->add(first);
    // The route is replaced only after the first GET has arrived, so the first request is sure to
    // get the held-back reply and the second the prompt one.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("GET", "/json/all_abc_songs.json"), 1, 5000);
    m_server->onGet("/json/all_abc_songs.json", {200, array({song(101), song(102), song(103)})});
    FetchSong second = first;
    second.reversed = true;
    bloc->add(second);

    QTRY_COMPARE_WITH_TIMEOUT(bloc->currentState()->kind(), QString("SongLoaded"), 5000);
    // The first reply has come and gone: no handler is left running.
    QTRY_COMPARE_WITH_TIMEOUT(bloc->runningHandlers(), 0, 5000);
    QCOMPARE(m_server->count("GET", "/json/all_abc_songs.json"), 2);
    // Only one SongLoaded appears, so the first request's late reply produced no state.
    QCOMPARE(recorder.kinds(), (QStringList{"SongEmpty", "SongLoading", "SongLoading", "SongLoaded"}));
    const auto loaded = std::dynamic_pointer_cast<const SongLoaded>(bloc->currentState());
    // 101, 102, 103 is the reversed ordering of artist 12's newest-first list, which shows the
    // displayed list came from the second request.
    QCOMPARE(ids(loaded->songs), (QList<qint64>{101, 102, 103}));
}

// Expands to the program's main function, which runs every private slot of TestSongBloc.
ORVEL_TEST_MAIN(TestSongBloc)
#include "test_song_bloc.moc"
