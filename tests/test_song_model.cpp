/*
 * Exercises SongModel, the play queue, with the classes built on it: PlayerController for the
 * player screen, QueueMemory for saving and restoring the queue, ListeningOptions for speed,
 * volume, leveling and the sleep timer, and QueueModel for the list view. Most tests drive a
 * FakeAudioPlayer that records each command as a string in calls and can hold, refuse or emit
 * player signals on demand. Two tests use MpvAudioPlayer on generated MP3s served over the test
 * HTTPS server. init points the analytics base at the server's /marks path, so play marks can be
 * counted per test.
 */
#include "blocs/abp_mark_bloc.h"
#include "config/host_config.h"
#include "fake_audio_player.h"
#include "player/mpv_audio_player.h"
#include "playback/player_controller.h"
#include "playback/listening_options.h"
#include "playback/queue_memory.h"
#include "platform/preferences.h"
#include "playback/song_model.h"
#include "test_audio.h"
#include "test_main.h"
#include "models/record_fields.h"
#include "quick/now_playing.h"
#include "quick/queue_model.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace orvel;
using orvel::test::FakeAudioPlayer;
using orvel::test::TestHttpsServer;
using std::chrono::milliseconds;

namespace {

// Titles come out as 第1集, 第2集 and so on, which the restore and queue-view tests compare against.
Song song(qint64 id, const QString &path)
{
    Song s;
    s.id = id;
    s.path = path;
    s.title = QStringLiteral("第%1集").arg(id);
    return s;
}

// Three songs with ids 1 to 3 and paths 1.mp3 to 3.mp3, so index i holds id i + 1.
std::vector<Song> three()
{
    return {song(1, "https://a/1.mp3"), song(2, "https://a/2.mp3"), song(3, "https://a/3.mp3")};
}

// player is declared before model so that it exists when model is built. model takes ownership
// through the unique_ptr, and player stays a non-owning pointer for scripting and reading calls.
// initAudioPlayer runs at once, so the model is set up before a test drives it.
struct Fixture {
    FakeAudioPlayer *player = new FakeAudioPlayer;
    SongModel model{std::unique_ptr<AudioPlayer>(player)};
    Fixture() { model.initAudioPlayer(); }
};

} // namespace

class TestSongModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void settersNotifyOnceAndContextIsExclusive();
    void albumWithoutCategoryClearsTheCategory();
    void wrapAround_data();
    void wrapAround();
    void shorterListAndNoList();
    void playNewAddressMarksOnceAfterAcceptance();
    void playSameAddressResumesWithoutMark();
    void refusedPlaySendsNothing();
    void completionAdvancesAndWraps();
    void playerErrorStopsPlaying();
    void signalsSayWhatChanged();
    void queueModelMarksOnlyTheCurrentRow();

    void formatDuration_data();
    void formatDuration();
    void sliderValue_data();
    void sliderValue();
    void dragRoundsAndSeeks();
    void dragBeforeDurationDoesNotSeek();
    void controlsOpeningAndButtons();
    void playAfterAFailedStartTriesAgain();
    void playNowPlaysOnEachRedraw();
    void eventsAfterCloseChangeNothing();

    void desktopControlsActOnTheQueue();
    void speedIsOfferedRememberedAndApplied();
    void levelingAndVolumeAreRememberedAndApplied();
    void queueComesBackWhereItWasLeft();
    void brokenStreamIsTakenUpAgain();
    void unreadableStoredQueueIsDropped_data();
    void unreadableStoredQueueIsDropped();
    void sleepTimerPausesOrStopsAtTheEpisodeEnd();
    void sleepTimerWithTheRealPlayer();

    void realQueuePlaysAlbumAndWraps();

private:
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestSongModel::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    // Every built-in host on the test server, so marks need no host label.
    qputenv("ORVEL_HOSTS", m_server->base().toUtf8());
}

void TestSongModel::init()
{
    m_server->reset();
    // Each test starts with the played mark scripted and the analytics base moved to /marks, on a
    // freshly reset server, so mark counts start at zero.
    m_server->onPost("/marks/api/app/song/mark-song-played", {200, "{}"});
    GlobalCdnConfig::values().dtUrl = m_server->base() + "/marks";
}

void TestSongModel::settersNotifyOnceAndContextIsExclusive()
{
    Fixture f;
    QSignalSpy changed(&f.model, &SongModel::changed);
    // Five setters, five changed signals: songs, index, album, category and artist.
    f.model.setSongs(three());
    f.model.setCurrentIndex(1);
    Album album;
    album.id = 7;
    album.name = "a";
    AlbumCategory category;
    category.id = 4000;
    f.model.setCurrentAlbum(album);
    f.model.setCurrentAlbumCategory(category);
    Artist artist;
    artist.id = 12;
    f.model.setCurrentArtist(artist);
    QCOMPARE(changed.count(), 5);
    // Setting the artist dropped the album, but the category set before it stays.
    QVERIFY(!f.model.currentAlbum());
    QCOMPARE(f.model.currentArtist()->id, 12);
    QCOMPARE(f.model.currentAlbumCategory()->id, 4000);
    // Setting the album again drops the artist; this is the sixth changed signal.
    f.model.setCurrentAlbum(album);
    QVERIFY(!f.model.currentArtist());
    QCOMPARE(changed.count(), 6);
    // Reading does not notify.
    (void)f.model.currentSong();
    (void)f.model.length();
    QCOMPARE(changed.count(), 6);
}

void TestSongModel::albumWithoutCategoryClearsTheCategory()
{
    // An album from a category, then one from search (no category): the
    // record and the album share show the default picture, not the old one.
    Fixture f;
    f.model.setSongs(three());
    Album fromCategory;
    fromCategory.id = 7;
    AlbumCategory category;
    category.id = 4000;
    category.image = QStringLiteral("cat/4000.png");
    // setAlbumContext takes album and category as QVariants; the empty QVariant given later stands
    // for no category.
    f.model.setAlbumContext(QVariant::fromValue(fromCategory), QVariant::fromValue(category));
    QCOMPARE(f.model.currentAlbumCategory()->id, 4000);
    QVERIFY(NowPlaying::recordPictureFor(f.model).endsWith(QStringLiteral("cat/4000.png")));

    Album fromSearch;
    fromSearch.id = 8;
    QSignalSpy categoryChanged(&f.model, &SongModel::currentAlbumCategoryChanged);
    f.model.setAlbumContext(QVariant::fromValue(fromSearch), QVariant());
    QVERIFY(!f.model.currentAlbumCategory());
    QCOMPARE(categoryChanged.count(), 1);
    QCOMPARE(f.model.currentAlbum()->id, 8);
    // Without a category, the record picture falls back to /orvl.png, and so does the share
    // request below.
    QVERIFY(NowPlaying::recordPictureFor(f.model).endsWith(QStringLiteral("/orvl.png")));
    const auto share = NowPlaying::albumShareRequest(*f.model.currentSong(), f.model.currentAlbumCategory());
    QVERIFY(share.imageUrl.value_or(QString()).endsWith(QStringLiteral("/orvl.png")));
}

void TestSongModel::wrapAround_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("to");
    // The rows cover wrapping in both directions and a one-song queue, where next and previous
    // both stay at index 0.
    QTest::newRow("last to first") << 3 << 2 << true << 0;
    QTest::newRow("first back to last") << 3 << 0 << false << 2;
    QTest::newRow("middle back") << 3 << 1 << false << 0;
    QTest::newRow("one song forward") << 1 << 0 << true << 0;
    QTest::newRow("one song back") << 1 << 0 << false << 0;
}

void TestSongModel::wrapAround()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, to);
    Fixture f;
    auto songs = three();
    // Shrinks the three songs to count, so the same helper serves the one-song rows.
    songs.resize(size_t(count));
    f.model.setSongs(songs);
    f.model.setCurrentIndex(from);
    QSignalSpy changed(&f.model, &SongModel::changed);
    // Each move emits changed once and returns the song at the new index, whose id is that index +
    // 1.
    const auto got = forward ? f.model.nextSong() : f.model.prevSong();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.model.currentIndex(), to);
    QCOMPARE(got->id, qint64(to + 1));
}

void TestSongModel::shorterListAndNoList()
{
    Fixture f;
    QVERIFY(!f.model.currentSong());
    QVERIFY(!f.model.nextSong());
    QVERIFY(!f.model.prevSong());
    f.model.next(); // nothing to play, nothing happens
    QVERIFY(f.player->calls.isEmpty());
    f.model.setSongs(three());
    f.model.setCurrentIndex(2);
    // Replacing the queue leaves index 2 in place on a one-song list; nextSong from there lands on
    // 0.
    f.model.setSongs({song(9, "https://a/9.mp3")});
    QCOMPARE(f.model.currentIndex(), 2); // not reset
    QCOMPARE(f.model.currentSong()->id, 9); // beyond the end: the first song
    QCOMPARE(f.model.nextSong()->id, 9);
    QCOMPARE(f.model.currentIndex(), 0);
}

void TestSongModel::playNewAddressMarksOnceAfterAcceptance()
{
    Fixture f;
    auto bloc = AbpMarkBloc::create();
    f.model.setAbpMarkBloc(bloc);
    // holdPlay keeps the fake's play pending until release, so the state before acceptance can be
    // checked.
    f.player->holdPlay = true;
    const Song s = song(5, "https://a/5.mp3");
    auto task = f.model.play(s);
    // Until the player accepted the source, nothing changed.
    QVERIFY(f.model.urlValue() == std::nullopt);
    QVERIFY(!f.model.isPlaying());
    f.player->release();
    orvel::test::await(std::move(task));
    QCOMPARE(f.model.url(), QString("https://a/5.mp3"));
    QVERIFY(f.model.isPlaying());
    // The mark is posted asynchronously after play resolves, so the count is polled; exactly one
    // post is expected.
    QTRY_COMPARE(m_server->count("POST", "/marks/api/app/song/mark-song-played"), 1);
    // Song 5 has no album, artist or name, so all three are null in the body.
    QCOMPARE(QString::fromStdString(m_server->requests()[0].body),
             QString("{\"appType\":6,\"songId\":5,\"albumId\":null,\"artistId\":null,\"sermonTitle\":null}"));
}

void TestSongModel::playSameAddressResumesWithoutMark()
{
    Fixture f;
    f.model.setAbpMarkBloc(AbpMarkBloc::create());
    const Song s = song(5, "https://a/5.mp3");
    orvel::test::await(f.model.play(s));
    orvel::test::await(f.player->pause());
    // The model is told it is paused, so the second play sees the same address while not playing.
    f.model.setPlaying(false);
    f.player->calls.clear();
    orvel::test::await(f.model.play(s));
    // Goes on where it was: no new source, no second mark, url unchanged.
    QCOMPARE(f.player->calls, QStringList{"resume"});
    QVERIFY(f.model.isPlaying());
    // Gives any second mark time to reach the server before the count is checked.
    QTest::qWait(100);
    QCOMPARE(m_server->count("POST", "/marks/api/app/song/mark-song-played"), 1);
}

void TestSongModel::refusedPlaySendsNothing()
{
    Fixture f;
    f.model.setAbpMarkBloc(AbpMarkBloc::create());
    f.player->refuse = true;
    // refuse makes the fake reject play with AudioPlayerError; the model must then store no url,
    // not play and send no mark.
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, orvel::test::await(f.model.play(song(1, "https://a/1.mp3"))));
    QVERIFY(!f.model.isPlaying());
    QVERIFY(f.model.urlValue() == std::nullopt);
    QTest::qWait(100);
    QCOMPARE(m_server->count("POST", "/marks/api/app/song/mark-song-played"), 0);
}

void TestSongModel::completionAdvancesAndWraps()
{
    Fixture f;
    f.model.setSongs(three());
    f.model.setCurrentIndex(2);
    // Completion of the last song, index 2, wraps to index 0 and plays 1.mp3.
    emit f.player->completed();
    QTRY_COMPARE(f.model.url(), QString("https://a/1.mp3"));
    QCOMPARE(f.model.currentIndex(), 0);
    QCOMPARE(f.player->calls, QStringList{"play https://a/1.mp3"});
}

void TestSongModel::playerErrorStopsPlaying()
{
    Fixture f;
    orvel::test::await(f.model.play(song(1, "https://a/1.mp3")));
    QVERIFY(f.model.isPlaying());
    // A player error clears isPlaying at once, with no waiting.
    emit f.player->errorOccurred("lost");
    QVERIFY(!f.model.isPlaying());
}

void TestSongModel::formatDuration_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // -1 stands for no duration and shows --:--. Seconds are truncated: 59600 ms shows 0:59.
    // Minutes do not roll into hours: 3725000 ms is 62 min 5 s, shown as 62:05.
    QTest::newRow("none") << qint64(-1) << "--:--";
    QTest::newRow("5 s") << qint64(5000) << "0:05";
    QTest::newRow("59.6 s") << qint64(59600) << "0:59";
    QTest::newRow("60 s") << qint64(60000) << "1:00";
    QTest::newRow("3:07") << qint64(187000) << "3:07";
    QTest::newRow("12:40") << qint64(760000) << "12:40";
    QTest::newRow("62:05") << qint64(3725000) << "62:05";
    QTest::newRow("75:02") << qint64(4502000) << "75:02";
}

void TestSongModel::formatDuration()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    const auto d = ms < 0 ? std::nullopt : std::optional<milliseconds>(ms);
    QCOMPARE(PlayerController::formatDuration(d), text);
}

void TestSongModel::sliderValue_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<double>("value");
    // Position counts in whole seconds: 59600 ms gives 59 s, and 59 / 200 = 0.295. At or past the
    // end, and with no duration, the value is 0.
    QTest::newRow("59.6 of 200") << qint64(59600) << qint64(200000) << 59.0 / 200.0;
    QTest::newRow("under a second") << qint64(900) << qint64(200000) << 0.0;
    QTest::newRow("at the end") << qint64(200000) << qint64(200000) << 0.0;
    QTest::newRow("past the end") << qint64(201000) << qint64(200000) << 0.0;
    QTest::newRow("no duration") << qint64(5000) << qint64(-1) << 0.0;
}

void TestSongModel::sliderValue()
{
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(double, value);
    const auto d = duration < 0 ? std::nullopt : std::optional<milliseconds>(duration);
    QCOMPARE(PlayerController::sliderValueFor(milliseconds(position), d), value);
}

void TestSongModel::dragRoundsAndSeeks()
{
    Fixture f;
    f.model.setSongs(three());
    PlayerController controls;
    // Opened with no mark bloc and without playing on open.
    controls.open(&f.model, nullptr, false);
    // Duration 241 s, so a slider at 0.5 means 120.5 s.
    emit f.player->durationChanged(241000);
    controls.dragStarted();
    controls.dragMoved(0.5);
    QCOMPARE(controls.positionText(), QString("2:01")); // 120.5 s rounds away from zero
    // While dragging, the player's position reports are ignored.
    emit f.player->positionChanged(10000);
    QCOMPARE(controls.positionText(), QString("2:01"));
    QVERIFY(!f.model.position());
    // Ending the drag seeks to the rounded 121000 ms; the controller counts as seeking until
    // seekCompleted.
    controls.dragEnded(0.5);
    QTRY_COMPARE(f.player->calls.last(), QString("seek 121000"));
    emit f.player->seekCompleted();
    QVERIFY(!controls.isSeeking());
    // After seekCompleted, position reports reach both the controller's text and the model again.
    emit f.player->positionChanged(122000);
    QCOMPARE(controls.positionText(), QString("2:02"));
    QCOMPARE(*f.model.position(), milliseconds(122000));
}

void TestSongModel::dragBeforeDurationDoesNotSeek()
{
    Fixture f;
    f.model.setSongs(three());
    PlayerController controls;
    controls.open(&f.model, nullptr, false);
    controls.dragStarted();
    controls.dragMoved(0.7);
    // With no duration known, a drag has nothing to map to, so no seek is sent and the slider
    // stays at 0.
    controls.dragEnded(0.7);
    QVERIFY(!controls.isSeeking());
    QCOMPARE(controls.sliderValue(), 0.0);
    QCOMPARE(controls.durationText(), QString("--:--"));
    QVERIFY(f.player->calls.isEmpty());
}

void TestSongModel::controlsOpeningAndButtons()
{
    Fixture f;
    f.model.setSongs(three());
    // One bloc is shared by both controllers, so each open call is checked to hand it to the
    // model.
    auto marks = AbpMarkBloc::create();
    {
        // Not playing, playOnOpen false: nothing starts, but the marks are wired.
        PlayerController controls;
        controls.open(&f.model, marks, false);
        QCOMPARE(f.model.abpMarkBloc(), marks);
        QVERIFY(f.player->calls.isEmpty());
    }
    PlayerController controls;
    // playOnOpen true starts the current song at index 0.
    controls.open(&f.model, marks, true);
    QTRY_COMPARE(f.player->calls, QStringList{"play https://a/1.mp3"});
    QTRY_VERIFY(controls.isPlaying());
    controls.playPause();
    QTRY_VERIFY(!f.model.isPlaying());
    QCOMPARE(f.player->calls.last(), QString("pause"));
    controls.playPause();
    QTRY_VERIFY(f.model.isPlaying());
    controls.next();
    QTRY_COMPARE(f.player->calls.last(), QString("play https://a/2.mp3"));
    controls.previous();
    QTRY_COMPARE(f.player->calls.last(), QString("play https://a/1.mp3"));
    // Previous from index 0 wraps to the last song, 3.mp3.
    controls.previous();
    QTRY_COMPARE(f.player->calls.last(), QString("play https://a/3.mp3"));
    // A failed pause changes neither the model nor the display.
    f.player->refuse = true;
    controls.playPause();
    QTest::qWait(50);
    QVERIFY(f.model.isPlaying());
    // A stopped player is an error: times drop to zero.
    f.player->setState(AudioPlayer::State::Stopped);
    QCOMPARE(controls.positionText(), QString("0:00"));
    QCOMPARE(controls.durationText(), QString("0:00"));
}

void TestSongModel::playAfterAFailedStartTriesAgain()
{
    Fixture f;
    f.model.setSongs(three());
    // The episode cannot be opened: nothing is loaded, nothing plays.
    f.player->refuse = true;
    PlayerController controls;
    // The start is refused, but the fake still records the play call it rejected.
    controls.open(&f.model, nullptr, true);
    QTRY_COMPARE(f.player->calls, QStringList{"play https://a/1.mp3"});
    QTest::qWait(50);
    QVERIFY(!controls.isPlaying());
    // Play has nothing to resume; it opens the current episode again.
    controls.playPause();
    QTRY_COMPARE(f.player->calls, (QStringList{"play https://a/1.mp3", "play https://a/1.mp3"}));
    QTRY_VERIFY(controls.isPlaying());
    // A loaded, paused episode is resumed where it is, not opened again.
    controls.playPause();
    QTRY_VERIFY(!controls.isPlaying());
    controls.playPause();
    QTRY_VERIFY(controls.isPlaying());
    // mid(2) skips the two play calls, leaving pause and resume.
    QCOMPARE(f.player->calls.mid(2), (QStringList{"pause", "resume"}));
}

void TestSongModel::playNowPlaysOnEachRedraw()
{
    Fixture f;
    f.model.setSongs(three());
    PlayerController controls;
    controls.open(&f.model, nullptr, false);
    f.model.setCurrentIndex(1);
    // While playNow is set, the current song plays; once cleared, a later index change starts
    // nothing.
    f.model.setPlayNow(true);
    QTRY_VERIFY(f.player->calls.contains("play https://a/2.mp3"));
    f.model.setPlayNow(false);
    const int calls = f.player->calls.size();
    f.model.setCurrentIndex(2);
    // Leaves 60 ms for any unwanted play to show up in calls.
    QTest::qWait(60);
    QCOMPARE(f.player->calls.size(), calls);
}

void TestSongModel::eventsAfterCloseChangeNothing()
{
    Fixture f;
    f.model.setSongs(three());
    PlayerController controls;
    controls.open(&f.model, nullptr, false);
    // After close, player signals and buttons must reach neither the controller's texts nor the
    // model.
    controls.close();
    emit f.player->durationChanged(100000);
    emit f.player->positionChanged(5000);
    f.player->setState(AudioPlayer::State::Stopped);
    QCOMPARE(controls.durationText(), QString("--:--"));
    QVERIFY(!f.model.position());
    controls.next();
    QVERIFY(f.player->calls.isEmpty());
}

void TestSongModel::desktopControlsActOnTheQueue()
{
    Fixture f;
    f.model.setSongs(three());
    f.model.setCurrentIndex(0);
    // Nothing loaded: seeking has nothing to act on.
    f.model.seekTo(1000);
    QVERIFY(f.player->calls.isEmpty());
    // With nothing loaded, toggling play opens the current song; after that it pauses and resumes.
    f.model.togglePlayPause();
    QTRY_COMPARE(f.player->calls, QStringList{"play https://a/1.mp3"});
    QTRY_VERIFY(f.model.isPlaying());
    f.model.togglePlayPause();
    QTRY_VERIFY(!f.model.isPlaying());
    f.model.togglePlayPause();
    QTRY_VERIFY(f.model.isPlaying());
    QCOMPARE(f.player->calls.mid(1), (QStringList{"pause", "resume"}));

    f.player->calls.clear();
    // Duration 5000 and position 2000: +10000 gives 12000, clamped to 5000; -30000 from that
    // target gives 0; +1500 gives 1500, so each step starts from the last seek target.
    f.model.setDuration(milliseconds(5000));
    emit f.player->positionChanged(2000);
    f.model.seekBy(10000); // clamped to the end
    f.model.seekBy(-30000); // and to the start
    f.model.seekBy(1500);
    QTRY_COMPARE(f.player->calls, (QStringList{"seek 5000", "seek 0", "seek 1500"}));
    QCOMPARE(f.model.positionMs(), 1500);

    f.player->calls.clear();
    f.model.previous(); // wraps to the last
    QTRY_COMPARE(f.player->calls, QStringList{"play https://a/3.mp3"});
    QCOMPARE(f.model.currentIndex(), 2);

    // The live channel is never sought.
    Song live = song(1000, HostConfig::current().liveStreamAddress);
    f.model.setSongs({live});
    f.model.setCurrentIndex(0);
    orvel::test::await(f.model.play(live));
    QVERIFY(f.model.isLive());
    f.player->calls.clear();
    f.model.seekBy(10000);
    f.model.seekTo(0);
    QVERIFY(f.player->calls.isEmpty());
}

void TestSongModel::brokenStreamIsTakenUpAgain()
{
    Fixture f;
    f.model.setSongs(three());
    f.model.setCurrentIndex(0);
    orvel::test::await(f.model.play(*f.model.currentSong()));
    f.player->calls.clear();
    QSignalSpy reconnecting(&f.model, &SongModel::reconnectingChanged);

    // Broken at 5 s: the first try after a second, from there; a refused try
    // waits twice as long; the queue does not move on meanwhile.
    f.player->refuse = true;
    QElapsedTimer clock;
    clock.start();
    // The fake refuses while the model retries. The first retry comes about 1 s after the break
    // and the next about 2 s later, so the third call is checked against 2700 ms of the 3 s total.
    emit f.player->streamBroken(5000);
    QVERIFY(f.model.reconnecting());
    QCOMPARE(reconnecting.count(), 1);
    QTRY_COMPARE(f.player->calls, QStringList{"play https://a/1.mp3"});
    // Coarse timers may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= 900);
    QTRY_COMPARE_WITH_TIMEOUT(f.player->calls.size(), 3, 10000);
    QVERIFY(clock.elapsed() >= 2700);
    // The accepted retry reopens the file and seeks back to the break point, 5000 ms.
    QCOMPARE(f.player->calls.mid(1), (QStringList{"play https://a/1.mp3", "seek 5000"}));
    QTRY_VERIFY(!f.model.reconnecting());
    QVERIFY(f.model.isPlaying());
    QCOMPARE(f.model.currentIndex(), 0);

    // Broken again right where it went on: the file ends there after all.
    emit f.player->streamBroken(5200);
    QTRY_COMPARE(f.model.currentIndex(), 1);
    QVERIFY(!f.model.reconnecting());

    // A listener's own choice while reconnecting wins over the retries.
    f.player->calls.clear();
    emit f.player->errorOccurred("connection reset");
    QVERIFY(f.model.reconnecting());
    // pausePlayback clears reconnecting; 1.3 s is past the first retry delay, yet only the pause
    // was sent.
    f.model.pausePlayback();
    QVERIFY(!f.model.reconnecting());
    QTest::qWait(1300);
    QCOMPARE(f.player->calls, QStringList{"pause"});

    // The live channel: an end is a break, taken up again at the live edge
    // (no seek); after a pause it rejoins live rather than resuming.
    Song live = song(1000, HostConfig::current().liveStreamAddress);
    f.model.setSongs({live});
    f.model.setCurrentIndex(0);
    orvel::test::await(f.model.play(live));
    f.player->calls.clear();
    // On the live channel, completed counts as a break rather than the end of a song.
    emit f.player->completed();
    QVERIFY(f.model.reconnecting());
    QTRY_COMPARE(f.player->calls, QStringList{"play " + live.path});
    QTRY_VERIFY(!f.model.reconnecting());
    orvel::test::await(f.player->pause());
    f.player->calls.clear();
    // Playing live after a pause reopens live.path instead of resuming.
    orvel::test::await(f.model.play(live));
    QCOMPARE(f.player->calls, QStringList{"play " + live.path});
}

void TestSongModel::queueComesBackWhereItWasLeft()
{
    Album album;
    album.id = 101;
    album.name = QStringLiteral("平安 & 喜乐");
    {
        Fixture f;
        QueueMemory memory(&f.model);
        f.model.setSongs(three());
        f.model.setCurrentIndex(1);
        f.model.setCurrentAlbum(album);
        orvel::test::await(f.model.play(*f.model.currentSong()));
        emit f.player->positionChanged(4200);
        // save runs inside the block, so the stored queue is all that carries over to the second
        // fixture.
        memory.save();
    }
    Fixture f;
    QueueMemory memory(&f.model);
    QVERIFY(memory.restore());
    QCOMPARE(f.model.length(), 3);
    QCOMPARE(f.model.currentIndex(), 1);
    QCOMPARE(f.model.currentSong()->title, QString("第2集"));
    QCOMPARE(f.model.currentAlbum()->name, album.name);
    // restore loads the source paused at the saved 4200 ms, which the fake records as source ...
    // from 4200, and does not start playback.
    QTRY_COMPARE(f.player->calls, (QStringList{"source https://a/2.mp3 from 4200"}));
    QCOMPARE(f.model.url(), QString("https://a/2.mp3"));
    QVERIFY(!f.model.isPlaying());
    // Play goes on from there, without starting the file again.
    orvel::test::await(f.model.play(*f.model.currentSong()));
    QCOMPARE(f.player->calls.last(), QString("resume"));

    // An address with escapes (spaces, Chinese) comes back exactly as it was played.
    {
        // The path stays percent-encoded; the restored path must match this string exactly.
        const QString escaped = QStringLiteral("https://a/1%20Old%20Testament/%E5%88%9B%E4%B8%96%E8%AE%B0%201.mp3");
        Fixture g;
        QueueMemory memory3(&g.model);
        g.model.setSongs({song(5, escaped)});
        g.model.setCurrentIndex(0);
        memory3.save();
        Fixture h;
        QueueMemory memory4(&h.model);
        QVERIFY(memory4.restore());
        QCOMPARE(h.model.currentSong()->path, escaped);
    }

    // The live channel comes back as a queue only: it is rejoined live when played.
    Song live = song(1000, HostConfig::current().liveStreamAddress);
    f.model.setSongs({live});
    f.model.setCurrentIndex(0);
    // A 90 s position on live is saved, but after restore the player gets no command at all.
    emit f.player->positionChanged(90000);
    memory.save();
    Fixture again;
    QueueMemory memory2(&again.model);
    QVERIFY(memory2.restore());
    QVERIFY(again.model.isLive());
    QTest::qWait(50);
    QVERIFY(again.player->calls.isEmpty());
}

void TestSongModel::unreadableStoredQueueIsDropped_data()
{
    QTest::addColumn<QString>("stored");
    // Each row is broken in a different way; restore must refuse it, leave the queue empty, send
    // the player nothing and clear the stored string.
    QTest::newRow("not JSON") << "{\"songs\": [";
    QTest::newRow("wrong shape") << "{\"songs\": {}, \"index\": 0}";
    QTest::newRow("song without path") << "{\"songs\": [{\"id\": 1}], \"index\": 0}";
    QTest::newRow("index beyond") << "{\"songs\": [{\"id\": 1, \"path\": \"https://a/1.mp3\"}], \"index\": 3}";
    QTest::newRow("empty list") << "{\"songs\": [], \"index\": 0}";
}

void TestSongModel::unreadableStoredQueueIsDropped()
{
    QFETCH(QString, stored);
    Preferences::open()->setString("RESUME_QUEUE", stored);
    Fixture f;
    QueueMemory memory(&f.model);
    QVERIFY(!memory.restore());
    QCOMPARE(f.model.length(), 0);
    QVERIFY(f.player->calls.isEmpty());
    // value_or("x") tells a missing key from an empty one: the key must still be present, holding
    // an empty string.
    QCOMPARE(Preferences::open()->getString("RESUME_QUEUE").value_or("x"), QString());
}

void TestSongModel::speedIsOfferedRememberedAndApplied()
{
    {
        Fixture f;
        ListeningOptions options(&f.model);
        QCOMPARE(options.speed(), 1.0);
        QSignalSpy changed(&options, &ListeningOptions::speedChanged);
        // 1.1 is not among the offered speeds and 1.0 is the current one, so neither call emits.
        options.setSpeed(1.1); // not offered
        options.setSpeed(1.0); // already so
        QCOMPARE(changed.count(), 0);
        options.setSpeed(1.5);
        QCOMPARE(changed.count(), 1);
        // The new speed is stored and sent to the player at once.
        QTRY_COMPARE(f.player->calls, QStringList{"speed 1.5"});
    }
    {
        // The next start finds it and applies it before anything plays.
        Fixture f;
        ListeningOptions options(&f.model);
        // A new fixture reads 1.5 from the preferences, but only applyStored sends it to the
        // player.
        QCOMPARE(options.speed(), 1.5);
        options.applyStored();
        QTRY_COMPARE(f.player->calls, QStringList{"speed 1.5"});
        // A refused speed leaves the player as it was and the choice stored.
        f.player->refuse = true;
        options.setSpeed(2.0);
        // The stored choice follows the setter even when the player refuses.
        QCOMPARE(options.speed(), 2.0);
        // Back to 1.0, so the last block starts at the default speed.
        options.setSpeed(1.0);
    }
    Fixture f;
    ListeningOptions options(&f.model);
    options.applyStored();
    // At the default speed applyStored sends nothing.
    QCOMPARE(options.speed(), 1.0);
    QVERIFY(f.player->calls.isEmpty());
}

void TestSongModel::levelingAndVolumeAreRememberedAndApplied()
{
    {
        Fixture f;
        ListeningOptions options(&f.model);
        QVERIFY(!options.loudnessLeveling());
        QCOMPARE(options.volume(), 100);
        QSignalSpy leveling(&options, &ListeningOptions::loudnessLevelingChanged);
        QSignalSpy volume(&options, &ListeningOptions::volumeChanged);
        options.setLoudnessLeveling(false); // already so
        options.setLoudnessLeveling(true);
        options.setVolume(400);             // clamped to the most
        options.setVolume(150);             // already so
        QCOMPARE(leveling.count(), 1);
        QCOMPARE(volume.count(), 1);
        // The test expects maxVolume to be 150, the value that 400 was clamped to and that the
        // next call found already set.
        QCOMPARE(options.volume(), options.maxVolume());
        QTRY_COMPARE(f.player->calls, (QStringList{"leveling on", "volume 150"}));
    }
    {
        // The next start applies both before anything plays.
        Fixture f;
        ListeningOptions options(&f.model);
        QVERIFY(options.loudnessLeveling());
        QCOMPARE(options.volume(), 150);
        options.applyStored();
        QTRY_COMPARE(f.player->calls, (QStringList{"leveling on", "volume 150"}));
        f.player->calls.clear();
        options.setLoudnessLeveling(false);
        // -5 is clamped to 0, sent as volume 0.
        options.setVolume(-5);
        QTRY_COMPARE(f.player->calls, (QStringList{"leveling off", "volume 0"}));
        // Back to the default 100, so the last block finds nothing to send.
        options.setVolume(100);
    }
    // At their defaults nothing is sent.
    Fixture f;
    ListeningOptions options(&f.model);
    options.applyStored();
    QVERIFY(!options.loudnessLeveling());
    QVERIFY(f.player->calls.isEmpty());
}

void TestSongModel::sleepTimerPausesOrStopsAtTheEpisodeEnd()
{
    Fixture f;
    ListeningOptions options(&f.model);
    QSignalSpy slept(&options, &ListeningOptions::sleptNow);
    f.model.setSongs(three());
    f.model.setCurrentIndex(0);
    orvel::test::await(f.model.play(*f.model.currentSong()));
    QVERIFY(f.model.isPlaying());

    QElapsedTimer sinceSet;
    sinceSet.start();
    options.sleepAfterMs(60000);
    QVERIFY(options.sleepActive());
    const int remaining = options.sleepRemainingMs();
    // remaining must lie between 60000 minus the time since the call, less 1 ms for rounding, and
    // 60000.
    QVERIFY2(remaining <= 60000 && remaining >= 60000 - sinceSet.elapsed() - 1, qPrintable(QString::number(remaining)));
    options.cancelSleep();
    QVERIFY(!options.sleepActive());
    QCOMPARE(options.sleepRemainingMs(), 0);

    // With playback running, 80 ms runs out: sleptNow fires once, playback pauses and the timer
    // goes inactive.
    options.sleepAfterMs(80);
    QTRY_COMPARE(slept.count(), 1);
    QTRY_VERIFY(!f.model.isPlaying());
    QVERIFY(f.player->calls.contains("pause"));
    QVERIFY(!options.sleepActive());

    // The countdown stands still while nothing plays, and goes on at play.
    options.sleepAfterMs(60000);
    QCOMPARE(options.sleepRemainingMs(), 60000);
    QTest::qWait(30);
    QCOMPARE(options.sleepRemainingMs(), 60000);
    QVERIFY(options.sleepActive());
    orvel::test::await(f.model.play(*f.model.currentSong()));
    // The countdown runs only while playing, so after play starts it drops below 60000.
    QTRY_VERIFY(options.sleepRemainingMs() < 60000);
    f.model.pausePlayback();
    QTRY_VERIFY(!f.model.isPlaying());
    const int standing = options.sleepRemainingMs();
    QTest::qWait(30);
    QCOMPARE(options.sleepRemainingMs(), standing);
    options.cancelSleep();

    // End of the episode: playback stops after it, with the next item loaded
    // paused (play goes on with it); then the queue moves on again as usual.
    orvel::test::await(f.model.play(*f.model.currentSong()));
    options.sleepAtEndOfCurrentEpisode();
    QVERIFY(options.sleepAtEndOfEpisode());
    f.player->calls.clear();
    // With end-of-episode sleep set, completion emits sleptNow, moves to index 1 and loads 2.mp3
    // paused; the fake records source without a position.
    emit f.player->completed();
    QCOMPARE(slept.count(), 2);
    QVERIFY(!f.model.isPlaying());
    QCOMPARE(f.model.currentIndex(), 1);
    QTRY_COMPARE(f.player->calls, QStringList{"source https://a/2.mp3"});
    QVERIFY(!options.sleepActive());
    orvel::test::await(f.model.play(*f.model.currentSong()));
    QCOMPARE(f.player->calls.last(), QString("resume"));
    // With no sleep set, completion advances to the next index as usual.
    emit f.player->completed();
    QTRY_COMPARE(f.model.currentIndex(), 2);

    // Choosing minutes after "end of episode" drops the stop at the end.
    options.sleepAtEndOfCurrentEpisode();
    // The minute countdown replaces end-of-episode, so completion from index 2 wraps to 0 and
    // sleptNow stays at 2.
    options.sleepAfterMs(60000);
    emit f.player->completed();
    QTRY_COMPARE(f.model.currentIndex(), 0);
    QCOMPARE(slept.count(), 2);
}

void TestSongModel::sleepTimerWithTheRealPlayer()
{
    // Two short real episodes, decoded as fast as they can be.
    std::vector<Song> songs;
    for (int i = 1; i <= 2; ++i) {
        const std::string path = "/sleep/" + std::to_string(i) + ".mp3";
        // Each episode is a generated MP3 served at its own path, so the real player fetches it
        // over HTTPS.
        m_server->onGet(path, {200, orvel::test::makeMp3(0.6, 500 + 100 * i).toStdString(), "audio/mpeg"});
        songs.push_back(song(i, "https://" + m_server->base() + QString::fromStdString(path)));
    }
    // untimedNullOutput lets mpv decode without real-time audio output, so the short episodes
    // finish quickly.
    SongModel model(std::make_unique<MpvAudioPlayer>(MpvAudioPlayer::Options{.untimedNullOutput = true}));
    model.initAudioPlayer();
    ListeningOptions options(&model);
    QSignalSpy slept(&options, &ListeningOptions::sleptNow);
    model.setSongs(songs);
    model.setCurrentIndex(0);

    // "播完本集": the first episode plays to its end, then playback stops
    // with the second one loaded paused at its beginning.
    options.sleepAtEndOfCurrentEpisode();
    orvel::test::await(model.play(*model.currentSong()));
    QTRY_COMPARE_WITH_TIMEOUT(slept.count(), 1, 15000);
    QVERIFY(!model.isPlaying());
    QCOMPARE(model.currentIndex(), 1);
    // url changes once the next source is loaded, which may lag the index change, so it is polled.
    QTRY_COMPARE(model.url(), songs[1].path);
    // The real player must report Paused, not Stopped, for the loaded second episode.
    QCOMPARE(model.audioPlayer().state(), AudioPlayer::State::Paused);
    QTest::qWait(200);
    QVERIFY(!model.isPlaying());
    QCOMPARE(model.currentIndex(), 1);

    // A countdown set while paused waits: nothing plays, nothing sleeps.
    options.sleepAfterMs(60000);
    QCOMPARE(options.sleepRemainingMs(), 60000);
    // Play goes on with the second episode, and then round the queue as usual.
    options.cancelSleep();
    QStringList started;
    connect(&model, &SongModel::urlChanged, this, [&] { started << model.url(); });
    orvel::test::await(model.play(*model.currentSong()));
    // Seeing the first episode's url again means the second played to its end and the queue
    // wrapped round.
    QTRY_VERIFY_WITH_TIMEOUT(started.contains(songs[0].path), 15000);
    QCOMPARE(slept.count(), 1);
}

void TestSongModel::realQueuePlaysAlbumAndWraps()
{
    // Three real episodes over HTTPS, played by the real player to the end and round again.
    std::vector<Song> album;
    for (int i = 1; i <= 3; ++i) {
        const std::string path = "/album/" + std::to_string(i) + ".mp3";
        m_server->onGet(path, {200, orvel::test::makeMp3(0.6, 300 + 100 * i).toStdString(), "audio/mpeg"});
        album.push_back(song(i, "https://" + m_server->base() + QString::fromStdString(path)));
    }
    SongModel model(std::make_unique<MpvAudioPlayer>(MpvAudioPlayer::Options{.untimedNullOutput = true}));
    model.initAudioPlayer();
    model.setAbpMarkBloc(AbpMarkBloc::create());
    model.setSongs(album);
    model.setCurrentIndex(0);
    QStringList started;
    // Records each distinct url in order and ignores changed signals that keep the same url.
    connect(&model, &SongModel::changed, this, [&] {
        if (!model.url().isEmpty() && (started.isEmpty() || started.last() != model.url()))
            started << model.url();
    });
    orvel::test::await(model.play(*model.currentSong()));
    QTRY_VERIFY_WITH_TIMEOUT(started.size() >= 4, 20000);
    QCOMPARE(started.mid(0, 4), (QStringList{album[0].path, album[1].path, album[2].path, album[0].path}));
    // Four starts, so at least four played marks.
    QTRY_VERIFY(m_server->count("POST", "/marks/api/app/song/mark-song-played") >= 4);
}

void TestSongModel::signalsSayWhatChanged()
{
    Fixture f;
    QSignalSpy position(&f.model, &SongModel::positionChanged);
    QSignalSpy songs(&f.model, &SongModel::songsChanged);
    QSignalSpy index(&f.model, &SongModel::currentIndexChanged);
    QSignalSpy playing(&f.model, &SongModel::playingChanged);
    QSignalSpy album(&f.model, &SongModel::currentAlbumChanged);
    QSignalSpy artist(&f.model, &SongModel::currentArtistChanged);
    QSignalSpy any(&f.model, &SongModel::changed);

    // A position tick is only a position tick.
    f.model.setPosition(milliseconds(1000));
    QCOMPARE(position.count(), 1);
    QCOMPARE(songs.count() + index.count() + playing.count() + album.count() + artist.count(), 0);
    QCOMPARE(any.count(), 1);

    f.model.setSongs(three());
    f.model.setCurrentIndex(2);
    f.model.setCurrentIndex(2); // the same index: listeners are told, the index is not
    QCOMPARE(songs.count(), 1);
    QCOMPARE(index.count(), 1);
    // any counts 4: the position tick, the songs, and both index calls, the repeated one included.
    QCOMPARE(any.count(), 4);

    // Album and artist exclude each other, and each says so.
    f.model.setCurrentArtist(Artist{});
    f.model.setCurrentAlbum(Album{});
    QCOMPARE(album.count(), 1);
    // artist counts 2, once when set and once when cleared by setting the album; album counts
    // once.
    QCOMPARE(artist.count(), 2);
    // The cleared artist reads back as an invalid QVariant, and the album as the default Album it
    // was set to.
    QVERIFY(!f.model.currentArtistValue().isValid());
    QCOMPARE(f.model.currentAlbumValue().value<Album>(), Album{});
    QCOMPARE(position.count(), 1);
}

void TestSongModel::queueModelMarksOnlyTheCurrentRow()
{
    Fixture f;
    // Two rows of the same song: only the row at the current index is marked.
    std::vector<Song> songs = three();
    // Row 3 repeats song 1, so marking by song instead of by index would mark rows 0 and 3.
    songs.push_back(songs.front());
    f.model.setSongs(songs);
    f.model.setCurrentIndex(3);
    QueueModel queue;
    queue.setModel(&f.model);
    QCOMPARE(queue.count(), 4);
    // Role numbers are looked up by name from roleNames instead of being hard-coded.
    const int current = queue.roleNames().key("current");
    const int title = queue.roleNames().key("title");
    auto marked = [&] {
        QList<int> rows;
        for (int r = 0; r < queue.rowCount(); ++r)
            if (queue.data(queue.index(r), current).toBool())
                rows << r;
        return rows;
    };
    QCOMPARE(marked(), QList<int>{3});
    QCOMPARE(queue.data(queue.index(0), title).toString(), QString("第1集"));

    // Moving on redraws the two rows whose mark changed, nothing else.
    QSignalSpy changed(&queue, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&queue, &QAbstractItemModel::modelReset);
    // nextSong from 3 wraps to 0: rows 3 and 0 change, giving two dataChanged signals and no
    // reset.
    f.model.nextSong();
    QCOMPARE(marked(), QList<int>{0});
    QCOMPARE(changed.count(), 2);
    QCOMPARE(resets.count(), 0);
    // A new queue resets the list.
    f.model.setSongs(three());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(queue.count(), 3);
}

ORVEL_TEST_MAIN(TestSongModel)
#include "test_song_model.moc"
