// The listener's shelves ("继续收听", "收听历史"), the per-row states of a
// list, and playing a library entry again in its context.
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "fake_audio_player.h"
#include "library/library_store.h"
#include "playback/listening_library.h"
#include "playback/listening_tracker.h"
#include "playback/song_model.h"
#include "quick/continue_listening.h"
#include "quick/listening_history.h"
#include "quick/listening_states.h"
#include "quick/queue_model.h"
#include "repositories/artist_data_provider.h"
#include "test_files.h"
#include "test_main.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvel;
using orvel::test::FakeAudioPlayer;
using orvel::test::TestHttpsServer;

namespace {

// Twenty minutes in milliseconds (20 × 60 × 1000) is the duration every recorded play claims.
// 200000 ms of it shows as 3:20 and gives a progress of 1/6.
constexpr qint64 kTwentyMinutes = 1200000;
// 2026-03-14 10:00 local time: "today" of the history's headings.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 0));

Song song(qint64 id, std::optional<qint64> albumId = std::nullopt)
{
    Song s;
    s.id = id;
    s.path = QStringLiteral("https://a/%1.mp3").arg(id);
    s.title = QStringLiteral("第%1集").arg(id);
    s.albumId = albumId;
    return s;
}

// Builds a context on album `id` under category `categoryId`. The category's image is
// c<categoryId>.png, which is what the shelf's picture role is expected to end with.
ListeningContext onAlbum(qint64 id, qint64 categoryId)
{
    ListeningContext c;
    c.album = Album{};
    c.album->id = id;
    c.album->name = QStringLiteral("专辑%1").arg(id);
    c.albumCategory = AlbumCategory{};
    c.albumCategory->id = categoryId;
    c.albumCategory->image = QStringLiteral("c%1.png").arg(categoryId);
    return c;
}

// Builds a presenter context whose display name is "讲员" plus the short name. The shelf subtitle
// shows the full name, while the queue is matched by the short name.
ListeningContext byPresenter(qint64 id, const QString &shortName)
{
    ListeningContext c;
    c.artist = Artist{};
    c.artist->id = id;
    c.artist->name = QStringLiteral("讲员") + shortName;
    c.artist->shortName = shortName;
    return c;
}

std::string songJson(qint64 id, const std::string &extra = {})
{
    std::string s = "{\"id\": " + std::to_string(id) + ", \"path\": \"https://a/" + std::to_string(id) + ".mp3\"";
    if (!extra.empty())
        s += ", " + extra;
    return s + "}";
}

// Joins already formatted JSON values into an array, putting a separator only between items, so an
// empty vector gives "[]".
std::string array(const std::vector<std::string> &items)
{
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i)
        s += (i ? ", " : "") + items[i];
    return s + "]";
}

// Returns the queue's song ids as strings, with an absent song list reading as empty, so a whole
// queue compares in one QCOMPARE.
QStringList ids(const SongModel &model)
{
    QStringList out;
    for (const Song &s : model.songs().value_or(std::vector<Song>{}))
        out << QString::number(s.id);
    return out;
}

// A listening library in its own temporary folder whose store reads the time from `now`. The order
// and age of recorded plays are therefore set by the test, not by the wall clock.
struct Library {
    QTemporaryDir dir;
    ListeningLibrary library;
    // Starts at the fixed "today", so the history headings computed against kNow line up with the
    // recorded plays.
    qint64 now = kNow.toMSecsSinceEpoch();

    Library()
    {
        library.open(dir.path());
        // The lambda captures this, so every later change to now, including the temporary shift in
        // heard, is seen by the store's next record.
        library.store()->setClock([this] { return now; });
    }
    // One play of `item` that stopped at `positionMs`, `ago` before now.
    void heard(const Song &s, const ListeningContext &context, qint64 positionMs, qint64 agoMs = 0)
    {
        // Shifting now back for the two records and restoring it afterwards stamps this play agoMs
        // in the past without moving the clock for later plays.
        const qint64 was = now;
        now -= agoMs;
        const auto key = *ListeningKey::forSong(s, context);
        // A Start at 0 followed by a Pause at positionMs makes one play of a twenty-minute item
        // that stopped at positionMs. The key ties that progress to the song in this context.
        library.recordProgress(key, {s, context}, 0, kTwentyMinutes, ListeningEvent::Start);
        library.recordProgress(key, {s, context}, positionMs, kTwentyMinutes, ListeningEvent::Pause);
        now = was;
    }
};

// Reads a role by its QML name. QHash::key returns 0, the display role, for a name that is not
// registered.
QVariant role(const QAbstractListModel &model, int row, const char *name)
{
    return model.data(model.index(row), model.roleNames().key(name));
}

} // namespace

class TestListeningShelves : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void continueListeningShowsStartedItems();
    void historyGroupsPagesAndClears();
    void resumeInContext_data();
    void resumeInContext();
    void failedListLeavesTheQueue();
    void rowStatesFollowTheLibrary();
    void exportAndImportSayWhatHappened();

private:
    // The asset folder named by ORVEL_ASSETS_DIR for the whole run; it has to live as long as the
    // cases read from it.
    QTemporaryDir m_assets;
    // One HTTPS server shared by all cases; init points the CDN addresses at it.
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestListeningShelves::initTestCase()
{
    // Set before any code reads the assets, so the Bible list found later is the one written here:
    // two chapters of book 1 in album 50001, category 505, matching the "bible" row of
    // resumeInContext.
    qputenv("ORVEL_ASSETS_DIR", m_assets.path().toUtf8());
    const QString assets = m_assets.path() + QLatin1Char('/');
    test::writeFile(assets + "bible_delmar_songs.json",
                    array({songJson(5101, "\"bookId\": 1, \"chapterId\": 1, \"albumId\": 50001"),
                           songJson(5102, "\"bookId\": 1, \"chapterId\": 2, \"albumId\": 50001")}));
    test::writeFile(assets + "bible_delmar_albums.json",
                    "[{\"id\": 50001, \"name\": \"创世记\", \"songCount\": 2, \"albumCategoryId\": 505}]");
    test::writeFile(assets + "albumCategory.json", "[{\"id\": 505, \"name\": \"圣经\", \"image\": \"b.png\"}]");
    m_server = std::make_unique<TestHttpsServer>();
}

void TestListeningShelves::init()
{
    // Every case starts from default CDN settings, with album and presenter lists pointed at the
    // test server. The artist cache is dropped so a presenter list fetched in one data row cannot
    // answer another.
    GlobalCdnConfig::reset();
    GlobalCdnConfig::values().albumJson = m_server->base() + QStringLiteral("/albumjson");
    GlobalCdnConfig::values().json = m_server->base() + QStringLiteral("/json");
    ArtistDataProvider::resetCacheForTesting();
    m_server->reset();
}

void TestListeningShelves::continueListeningShowsStartedItems()
{
    Library lib;
    // Three plays: song 1 stopped at 3:20 a minute ago, song 2 ten seconds from its end 30 s ago,
    // and song 3 at 0:30 just now.
    lib.heard(song(1, 7), onAlbum(7, 40), 200000, 60000);
    lib.heard(song(2, 7), onAlbum(7, 40), 1190000, 30000); // in its last 30 s: played
    lib.heard(song(3), byPresenter(12, "abc"), 30000, 0);

    ContinueListening shelf;
    // Checks that the shelf's signals and indexes stay consistent through every change below,
    // failing the test otherwise.
    QAbstractItemModelTester tester(&shelf, QAbstractItemModelTester::FailureReportingMode::QtTest);
    shelf.setLibrary(&lib.library);
    QTRY_COMPARE(shelf.count(), 2);
    // The most recent first; a played item is not on the shelf.
    QCOMPARE(role(shelf, 0, "title").toString(), QString("第3集"));
    QCOMPARE(role(shelf, 0, "subtitle").toString(), QString("讲员abc"));
    QCOMPARE(role(shelf, 1, "title").toString(), QString("第1集"));
    QCOMPARE(role(shelf, 1, "subtitle").toString(), QString("专辑7"));
    QCOMPARE(role(shelf, 1, "positionMs").toLongLong(), 200000);
    QCOMPARE(role(shelf, 1, "durationMs").toLongLong(), kTwentyMinutes);
    QCOMPARE(role(shelf, 1, "progress").toDouble(), 200000.0 / kTwentyMinutes);
    // 200000 ms shows as 3:20 and 1200000 ms as 20:00.
    QCOMPARE(role(shelf, 1, "description").toString(), QString("已听 3:20 / 20:00"));
    QVERIFY(role(shelf, 1, "picture").toString().endsWith("/c40.png"));

    // It follows the library: a mark moves an item off, a new play on top.
    QVERIFY(shelf.setPlayed(0, true));
    QTRY_COMPARE(shelf.count(), 1);
    QCOMPARE(role(shelf, 0, "title").toString(), QString("第1集"));
    // Moving the clock one second past the earlier plays makes song 4's play strictly the newest,
    // so it lands on row 0.
    lib.now += 1000;
    lib.heard(song(4, 7), onAlbum(7, 40), 60000);
    QTRY_COMPARE(shelf.count(), 2);
    QCOMPARE(role(shelf, 0, "title").toString(), QString("第4集"));
    // "标为未听" takes its progress away: it leaves the shelf.
    QVERIFY(shelf.setPlayed(1, false));
    QTRY_COMPARE(shelf.count(), 1);
}

void TestListeningShelves::historyGroupsPagesAndClears()
{
    Library lib;
    // One day is 86400000 ms; the 1000LL keeps the product in 64 bits.
    const qint64 day = 24 * 3600 * 1000LL;
    // Plays three days ago, one day ago and one second ago, so each falls under a different
    // heading relative to kNow.
    lib.heard(song(1, 7), onAlbum(7, 40), 60000, 3 * day);
    lib.heard(song(2, 7), onAlbum(7, 40), 60000, day);
    lib.heard(song(3, 7), onAlbum(7, 40), 60000, 1000);

    ListeningHistory history;
    QAbstractItemModelTester tester(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Fixes "today" for the headings at kNow, whatever the machine's date.
    history.setClock([] { return kNow; });
    // With two rows a page, the first load stops before the oldest play and canLoadMore stays
    // true.
    history.setPageSize(2);
    history.setLibrary(&lib.library);
    QTRY_COMPARE(history.count(), 2);
    QVERIFY(history.canLoadMore());
    QCOMPARE(role(history, 0, "section").toString(), QString("今天"));
    QCOMPARE(role(history, 1, "section").toString(), QString("昨天"));
    history.loadMore();
    QTRY_COMPARE(history.count(), 3);
    QVERIFY(!history.canLoadMore());
    QCOMPARE(role(history, 2, "section").toString(), QString("3月11日"));
    QCOMPARE(role(history, 2, "title").toString(), QString("第1集"));

    // A play again is a new line on top.
    lib.now += 1000;
    // Song 1 again, one second later, becomes a second history line on row 0, while its earlier
    // line stays.
    lib.heard(song(1, 7), onAlbum(7, 40), 90000);
    QTRY_COMPARE(history.count(), 4);
    QCOMPARE(role(history, 0, "title").toString(), QString("第1集"));

    // "清除历史": the plays go, the progress stays.
    QVERIFY(history.clear());
    QCOMPARE(history.count(), 0);
    QVERIFY(!history.canLoadMore());
    // Song 1's progress survives the clear at its last position, 90000 ms.
    QCOMPARE(lib.library.store()->record(ListeningKey::forSongId(1))->state.positionMs, 90000);
    // With recording off, plays are not added.
    lib.library.setHistoryRecording(false);
    lib.heard(song(2, 7), onAlbum(7, 40), 95000);
    // Nothing is expected to change, so a short wait gives any queued update a chance to show up
    // before the count is checked.
    QTest::qWait(20);
    QCOMPARE(history.count(), 0);
}

void TestListeningShelves::resumeInContext_data()
{
    // What the library holds of one item, what its list answers, and the
    // queue it plays in.
    QTest::addColumn<qint64>("songId");
    QTest::addColumn<QString>("context"); // album:<id>, presenter:<shortName>, bible, none
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<int>("current");

    // Album 77's list, served by the server, holds 771–773, so 772 plays at index 1 of that list.
    QTest::newRow("an album's item, with the album") << 772LL << "album:77" << QStringList{"771", "772", "773"} << 1;
    // The presenter's list in the order the presenter's page shows it (newest first).
    QTest::newRow("a presenter's item, with the presenter")
        << 102LL << "presenter:abc" << QStringList{"103", "102", "101"} << 1;
    // The Bible list comes from the asset files written in initTestCase, not from the server.
    QTest::newRow("a Bible chapter, in its edition") << 5102LL << "bible" << QStringList{"5101", "5102"} << 1;
    // 999 is not in album 77's list, so it plays as a queue of one while keeping its album
    // context.
    QTest::newRow("gone from its album: alone, in its album") << 999LL << "album:77" << QStringList{"999"} << 0;
    QTest::newRow("of no list: alone") << 55LL << "none" << QStringList{"55"} << 0;
}

void TestListeningShelves::resumeInContext()
{
    QFETCH(qint64, songId);
    QFETCH(QString, context);
    QFETCH(QStringList, queue);
    QFETCH(int, current);

    // Both lists are served in every row; each row reads only the one its context names.
    m_server->onGet("/albumjson/77.json", {200, array({songJson(771, "\"albumId\": 77"),
                                                       songJson(772, "\"albumId\": 77"),
                                                       songJson(773, "\"albumId\": 77")})});
    // The presenter list arrives oldest first (101, 102, 103); the data row expects it reversed in
    // the queue.
    m_server->onGet("/json/all_abc_songs.json", {200, array({songJson(101), songJson(102), songJson(103)})});

    Library lib;
    Song s = song(songId);
    // Left default for "none", so the item has no album or artist.
    ListeningContext where;
    if (context.startsWith("album:")) {
        where = onAlbum(context.section(':', 1).toLongLong(), 40);
        // The song names the album, so the album's list is the one it belongs to.
        s.albumId = where.album->id;
    } else if (context.startsWith("presenter:")) {
        where = byPresenter(12, context.section(':', 1));
    } else if (context == "bible") {
        where = onAlbum(50001, 505);
        // Book and chapter point into the Bible asset list, where chapter 2 is song 5102.
        s.bookId = 1;
        s.chapterId = 2;
    }
    // Stopped at 200000 ms, the position the player must open the file at.
    lib.heard(s, where, 200000);

    // The model takes ownership of the player; the raw pointer stays usable while model lives and
    // is used to read the calls the player received.
    auto *player = new FakeAudioPlayer;
    SongModel model{std::unique_ptr<AudioPlayer>(player)};
    model.initAudioPlayer();
    ListeningTracker tracker(&model, &lib.library);
    ContinueListening shelf;
    shelf.setLibrary(&lib.library);
    shelf.setQueue(&model);
    QTRY_COMPARE(shelf.count(), 1);
    // The spy is made before play so the signal cannot be missed.
    QSignalSpy resumed(&shelf, &ListeningShelfModel::resumed);
    shelf.play(0);
    // Allows up to ten seconds, since the item's list may be fetched over HTTPS first.
    QTRY_COMPARE_WITH_TIMEOUT(resumed.count(), 1, 10000);

    QCOMPARE(ids(model), queue);
    QCOMPARE(model.currentIndex(), current);
    // The queue has the item's context, so its key is the one stored.
    QCOMPARE(model.itemAt(current)->key, ListeningKey::forSong(s, where));
    // Whichever context the item was heard in is the one the model now reports.
    if (where.artist)
        QCOMPARE(model.currentArtist()->shortName, where.artist->shortName);
    else if (where.album)
        QCOMPARE(model.currentAlbum()->id, where.album->id);
    else
        QVERIFY(!model.currentAlbum() && !model.currentArtist());
    if (context == "bible")
        QCOMPARE(model.currentAlbumCategory()->id, 505);
    // It plays from where it stopped: the file opens there.
    QTRY_COMPARE(player->calls, (QStringList{"play " + s.path + " from 200000"}));
    QVERIFY(model.isPlaying());
}

void TestListeningShelves::failedListLeavesTheQueue()
{
    // A server error for the album's list makes the resume fail.
    m_server->onGet("/albumjson/77.json", {500, "{}"});
    Library lib;
    lib.heard(song(772, 77), onAlbum(77, 40), 200000);

    auto *player = new FakeAudioPlayer;
    SongModel model{std::unique_ptr<AudioPlayer>(player)};
    model.initAudioPlayer();
    // The queue has its own two songs and is on the second; a failed resume must leave both as
    // they were.
    model.setSongs({song(1), song(2)});
    model.setCurrentIndex(1);
    ContinueListening shelf;
    shelf.setLibrary(&lib.library);
    shelf.setQueue(&model);
    QTRY_COMPARE(shelf.count(), 1);
    QSignalSpy failed(&shelf, &ListeningShelfModel::resumeFailed);
    shelf.play(0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(ids(model), (QStringList{"1", "2"}));
    QCOMPARE(model.currentIndex(), 1);
    // The player received no call at all.
    QVERIFY(player->calls.isEmpty());
}

void TestListeningShelves::rowStatesFollowTheLibrary()
{
    Library lib;
    auto *player = new FakeAudioPlayer;
    SongModel model{std::unique_ptr<AudioPlayer>(player)};
    model.initAudioPlayer();
    model.setSongs({song(1, 7), song(2, 7), song(3, 7)});
    // The queue plays album 7 in category 40, the same context the plays below are recorded in, so
    // the rows' keys match the stored ones.
    model.setAlbumContext(QVariant::fromValue(*onAlbum(7, 40).album), QVariant::fromValue(*onAlbum(7, 40).albumCategory));
    QueueModel rows;
    rows.setModel(&model);
    lib.heard(song(1, 7), onAlbum(7, 40), 200000);
    // Stopped one second before its end, which counts as listened through.
    lib.heard(song(2, 7), onAlbum(7, 40), kTwentyMinutes - 1000);

    ListeningStates states;
    states.setLibrary(&lib.library);
    states.setRows(&rows);
    QSignalSpy changed(&states, &ListeningStates::changed);
    // Waits for the first changed signal before reading any row.
    QTRY_VERIFY(changed.count() > 0);
    QCOMPARE(states.description(0), QString("已听 3:20 / 20:00"));
    QVERIFY(states.started(0) && !states.played(0));
    QCOMPARE(states.description(1), QString("已听完"));
    QCOMPARE(states.progress(1), 1.0);
    // A row with no record has an empty description and zero progress.
    QCOMPARE(states.description(2), QString());
    QCOMPARE(states.progress(2), 0.0);

    // A mark from a row, a play elsewhere, an edit of the rows: each is read again.
    const int revision = states.revision();
    QVERIFY(states.setPlayed(0, true));
    QTRY_VERIFY(states.revision() > revision);
    QCOMPARE(states.description(0), QString("已听完"));
    lib.heard(song(3, 7), onAlbum(7, 40), 60000);
    QTRY_COMPARE(states.description(2), QString("已听 1:00 / 20:00"));
    // Song 3 moves to the top: row 0 now shows its 1:00, and row 1 is song 1, marked played above.
    model.move(2, 0);
    QTRY_COMPARE(states.description(0), QString("已听 1:00 / 20:00"));
    QCOMPARE(states.description(1), QString("已听完"));
}

void TestListeningShelves::exportAndImportSayWhatHappened()
{
    Library from;
    from.heard(song(1, 7), onAlbum(7, 40), 200000);
    QTemporaryDir files;
    const QString file = files.filePath("library.json");
    // Export takes a file URL string, and its message starts with the count written, here one
    // record.
    const QString wrote = from.library.exportLibrary(QUrl::fromLocalFile(file).toString());
    QVERIFY2(wrote.startsWith("已导出 1 条收听进度"), qPrintable(wrote));

    Library to;
    ContinueListening shelf;
    shelf.setLibrary(&to.library);
    // Import takes a plain path here, and its message carries the count read.
    const QString took = to.library.importLibrary(file);
    QVERIFY2(took.contains('1'), qPrintable(took));
    QTRY_COMPARE(shelf.count(), 1);

    // The file is valid JSON but not an export, so import refuses it with a message and leaves the
    // shelf as it was.
    test::writeFile(files.filePath("bad.json"), "{\"not\": \"an export\"}");
    const QString refused = to.library.importLibrary(files.filePath("bad.json"));
    QVERIFY(!refused.isEmpty());
    QCOMPARE(shelf.count(), 1);
    // A library that could not be opened says so instead of pretending.
    ListeningLibrary closed;
    // This library was never opened, so export reports a failure rather than a count.
    QVERIFY(!closed.exportLibrary(file).startsWith("已导出"));
}

ORVEL_TEST_MAIN(TestListeningShelves)
#include "test_listening_shelves.moc"
