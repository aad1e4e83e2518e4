/*
 * Tests how listening is tracked and how the play queue behaves, driving a SongModel either
 * through a fake player whose signals the test emits or through the real mpv player. Each Fixture
 * connects a fake player, a SongModel that owns it, and a ListeningTracker that writes a
 * ListeningLibrary in its own temporary folder, so every test starts with an empty store. The
 * data-driven tests write their scenarios as space-separated step strings, and a loop turns each
 * step into a call or an emitted signal. The same executable also runs as a child player process
 * when main gets "--player" arguments; the kill test uses it to check what survives a SIGKILL.
 */
#include "config/host_config.h"
#include "fake_audio_player.h"
#include "library/library_store.h"
#include "player/mpv_audio_player.h"
#include "playback/listening_library.h"
#include "playback/listening_tracker.h"
#include "playback/queue_memory.h"
#include "playback/song_model.h"
#include "quick/now_playing.h"
#include "quick/queue_model.h"
#include "test_audio.h"
#include "test_main.h"

#include <QAbstractItemModelTester>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvel;
using orvel::test::FakeAudioPlayer;
using orvel::test::TestHttpsServer;
using std::chrono::milliseconds;

namespace {

// Emitted as the duration after each play step and passed as the length to recordProgress; the
// end-zone rows (595000, 590000) sit close to this length.
constexpr qint64 kLength = 600000; // a ten-minute episode

// albumId defaults to 7, so songs belong to album 7 unless std::nullopt is passed, as the
// live-channel and presenter items do.
Song song(qint64 id, const QString &path, std::optional<qint64> albumId = 7)
{
    Song s;
    s.id = id;
    s.path = path;
    s.title = QStringLiteral("第%1集").arg(id);
    s.albumId = albumId;
    return s;
}

std::vector<Song> album7(int count = 3)
{
    std::vector<Song> songs;
    for (int i = 1; i <= count; ++i)
        songs.push_back(song(i, QStringLiteral("https://a/%1.mp3").arg(i)));
    return songs;
}

Album album(qint64 id)
{
    Album a;
    a.id = id;
    a.name = QStringLiteral("专辑%1").arg(id);
    return a;
}

AlbumCategory category(qint64 id)
{
    AlbumCategory c;
    c.id = id;
    c.image = QStringLiteral("cat/%1.png").arg(id);
    return c;
}

// Builds the context that the comparisons expect; queueEdits pairs album N with category N*10, so
// album 8 gets category 80 and the picture cat/80.png.
ListeningContext albumContext(qint64 albumId, qint64 categoryId)
{
    ListeningContext context;
    context.album = album(albumId);
    context.albumCategory = category(categoryId);
    return context;
}

// A queue on a player the test drives, with its tracker writing a library in
// a folder of its own.
struct Fixture {
    // Member order matters: dir exists before library opens it, player before the model that takes
    // ownership of it, and model and library before the tracker that holds their addresses.
    QTemporaryDir dir;
    ListeningLibrary library;
    // The raw pointer is kept after ownership passes to model, so tests can emit the player's
    // signals and read its recorded calls.
    FakeAudioPlayer *player = new FakeAudioPlayer;
    SongModel model{std::unique_ptr<AudioPlayer>(player)};
    ListeningTracker tracker{&model, &library};

    Fixture()
    {
        // A new folder per Fixture: records written by one Fixture are not seen by the next, yet
        // queue memory restores across Fixtures, so it must be kept outside this folder.
        library.open(dir.path());
        model.initAudioPlayer();
    }
    std::optional<ListeningRecord> record(qint64 id) const
    {
        // Empty when the tracker wrote nothing for that song id.
        return library.store()->record(ListeningKey::forSongId(id));
    }
    // Each start of playback adds one history entry, so the count of up to 100 entries serves as
    // the number of plays.
    int plays() const { return int(library.store()->history(100).size()); }
};

// A process that plays `file` (song 1) with the real player, decoding as fast
// as it can, keeping its record in `folder`; it prints every position it
// knows ("at <ms>"), and, by `mode`, seeks to 1:30 once past 5 s ("sought")
// or pauses once past 47 s ("paused"). It plays until it is killed.
// Pausing plays in time at 4x: decoding as fast as it can, a busy machine
// could reach the end of the file before the pause is applied.
int runPlayer(const QString &folder, const QString &file, const QString &mode)
{
    ListeningLibrary library;
    library.open(folder);
    if (!library.available())
        return 2;
    // Only pause mode plays in real time; the other modes decode untimed so positions race ahead.
    const bool timed = mode == QLatin1String("pause");
    SongModel model(std::make_unique<MpvAudioPlayer>(MpvAudioPlayer::Options{.untimedNullOutput = !timed}));
    model.initAudioPlayer();
    if (timed)
        model.audioPlayer().setSpeed(4.0);
    ListeningTracker tracker(&model, &library);
    model.setSongs({song(1, file)});
    model.setCurrentIndex(0);
    bool acted = false;
    // Positions are printed only while playing and not seeking, so the parent never reads a stale
    // position from before a seek.
    QObject::connect(&model.audioPlayer(), &AudioPlayer::positionChanged, &model, [&](qint64 ms) {
        if (model.seeking() || !model.isPlaying())
            return;
        std::printf("at %lld\n", static_cast<long long>(ms));
        std::fflush(stdout);
        // std::exchange returns the old false only on the first match and sets acted, so the seek
        // or pause happens once.
        if (mode == QLatin1String("seek") && ms >= 5000 && !std::exchange(acted, true)) {
            // An immediately invoked coroutine lets the slot await the seek; "sought" is printed
            // only once the seek has finished, and the parent kills the process after that line.
            [](SongModel *m) -> QCoro::Task<> {
                auto seek = m->seek(milliseconds(90000));
                co_await std::move(seek);
                std::printf("sought\n");
                std::fflush(stdout);
            }(&model);
        } else if (mode == QLatin1String("pause") && ms >= 47000 && !std::exchange(acted, true)) {
            model.pausePlayback();
        }
    });
    // In pause mode, "paused" reaches the parent only after the pause requested above has taken
    // effect.
    QObject::connect(&model, &SongModel::playingChanged, &model, [&] {
        if (acted && !model.isPlaying()) {
            std::printf("paused\n");
            std::fflush(stdout);
        }
    });
    playLogged(&model, *model.currentSong());
    // The event loop runs until the parent kills the process.
    return QCoreApplication::exec();
}

} // namespace

// One test class covers two areas: what the tracker stores as playback goes on, and how queue
// edits change order, current row, album and context.
class TestListening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void trackerWritesTheStore_data();
    void trackerWritesTheStore();
    void liveChannelKeepsNoRecord();
    void rememberedQueueAndRecordsAgree_data();
    void rememberedQueueAndRecordsAgree();
    void realPlayerResumesStartedAndRestartsPlayed();
    void killedWhilePlayingLosesAtMostTenSeconds_data();
    void killedWhilePlayingLosesAtMostTenSeconds();

    void queueEdits_data();
    void queueEdits();
    void removingTheCurrentItemMovesOnOrStops();
    void plainListShowsTheItemsOwnPicture();
    void editedQueueIsRemembered();

private:
    // A single HTTPS server for the whole run; it answers the mark-played POST and serves the MP3
    // files for the real-player test.
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestListening::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    // Sends host lookups to the local server instead of the network.
    qputenv("ORVEL_HOSTS", m_server->base().toUtf8());
    // Mark-played reports get a 200 with an empty JSON body.
    m_server->onPost("/marks/api/app/song/mark-song-played", {200, "{}"});
    // With this base the report path becomes /marks/api/app/song/mark-song-played, which matches
    // the handler above.
    GlobalCdnConfig::values().dtUrl = m_server->base() + "/marks";
}

void TestListening::trackerWritesTheStore_data()
{
    // Steps: play (the current item, 10 min long), at:<ms> (the player's
    // position), seek:<ms>, pause, resume, end (the player's end of file),
    // next, quit. The record of item 1 afterwards, and its plays.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("played");
    QTest::addColumn<int>("playCount");

    // Starting playback alone writes a record at 0 and counts one play.
    QTest::newRow("play: one play, nothing heard yet") << "play" << 0LL << false << 1;
    QTest::newRow("9 s: no write yet") << "play at:9000" << 0LL << false << 1;
    // 10000 is 10 s past the last write at 0, so it is stored.
    QTest::newRow("10 s tick") << "play at:10000" << 10000LL << false << 1;
    // 15000 is only 5 s past the 10000 write, so the record stays at 10000.
    QTest::newRow("ticks every 10 s only") << "play at:10000 at:15000" << 10000LL << false << 1;
    // 20500 minus 10000 is at least 10 s, so it is written.
    QTest::newRow("second tick") << "play at:10000 at:20500" << 20500LL << false << 1;
    // A seek is written at once, whatever the tick timing.
    QTest::newRow("seek") << "play at:4000 seek:300000" << 300000LL << false << 1;
    // Seeking into the end zone and back out leaves the item unplayed, at 60000.
    QTest::newRow("seek back from the end zone") << "play seek:590000 seek:60000" << 60000LL << false << 1;
    // Pausing writes the last known position, 15000, even though no tick fell there.
    QTest::newRow("pause") << "play at:12000 at:15000 pause" << 15000LL << false << 1;
    QTest::newRow("resume is no new play") << "play at:15000 pause resume at:16000" << 15000LL << false << 1;
    // Pausing at 595000 of 600000 marks the item played and resets its position to 0.
    QTest::newRow("pause in the end zone") << "play at:595000 pause" << 0LL << true << 1;
    QTest::newRow("end") << "play at:42000 end" << 0LL << true << 1;
    // Moving to the next item keeps item 1 at 42000; the tick at 42000 had already been written.
    QTest::newRow("next item takes its place") << "play at:42000 next" << 42000LL << false << 1;
    QTest::newRow("quit while playing") << "play at:42000 quit" << 42000LL << false << 1;
    // The 50000 position reported while paused is not written.
    QTest::newRow("quit while paused keeps the pause") << "play at:42000 pause at:50000 quit" << 42000LL << false << 1;
    // Playing a played item again adds a second play; it stays played, at 0.
    QTest::newRow("played again") << "play at:42000 end play" << 0LL << true << 2;
}

void TestListening::trackerWritesTheStore()
{
    QFETCH(QString, steps);
    QFETCH(qint64, position);
    QFETCH(bool, played);
    QFETCH(int, playCount);

    Fixture f;
    f.model.setSongs(album7());
    f.model.setCurrentIndex(0);
    f.model.setAlbumContext(QVariant::fromValue(album(7)), QVariant::fromValue(category(40)));
    // The verb is the text before ':'; a step without a colon yields ms 0.
    for (const QString &step : steps.split(' ')) {
        const QString verb = step.section(':', 0, 0);
        const qint64 ms = step.section(':', 1).toLongLong();
        if (verb == "play") {
            // Resetting to index 0 lets "play" after "end" replay item 1 even though completion
            // moved the queue on to item 2.
            f.model.setCurrentIndex(0);
            orvel::test::await(f.model.play(*f.model.currentSong()));
            // The tracker learns the length from this signal, which the test emits itself.
            emit f.player->durationChanged(kLength);
        } else if (verb == "at") {
            emit f.player->positionChanged(ms);
        } else if (verb == "seek") {
            orvel::test::await(f.model.seek(milliseconds(ms)));
        } else if (verb == "pause") {
            f.model.pausePlayback();
            QTRY_VERIFY(!f.model.isPlaying());
        } else if (verb == "resume") {
            orvel::test::await(f.model.play(*f.model.currentSong()));
            QVERIFY(f.model.isPlaying());
        } else if (verb == "end") {
            emit f.player->completed();
            // Completion moves the queue from index 0 to index 1.
            QTRY_COMPARE(f.model.currentIndex(), 1);
            // The next item's start is asynchronous: wait until it is heard.
            QTRY_VERIFY(f.record(2));
        } else if (verb == "next") {
            f.model.next();
            QTRY_COMPARE(f.model.url(), QString("https://a/2.mp3"));
        } else if (verb == "quit") {
            // Stopping the tracker stands in for quitting the app.
            f.tracker.stop();
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    const auto record = f.record(1);
    QVERIFY(record);
    QCOMPARE(record->state.positionMs, position);
    QCOMPARE(record->state.played, played);
    QCOMPARE(record->playCount, playCount);
    // The item keeps where it was queued from.
    const auto entries = f.library.store()->history(10);
    QVERIFY(!entries.empty());
    QCOMPARE(entries.back().entry.item.context, albumContext(7, 40));
    // Another item took its place: it starts its own record.
    if (steps.contains("next") || steps.contains("end")) {
        const auto second = f.record(2);
        QVERIFY(second);
        QCOMPARE(second->playCount, 1);
    }
    QCOMPARE(f.plays(), playCount + (steps.contains("next") || steps.contains("end") ? 1 : 0));
}

void TestListening::liveChannelKeepsNoRecord()
{
    Fixture f;
    // A live-stream address with no album: after playing, pausing and stopping, neither the
    // history nor continue-listening holds anything.
    f.model.setSongs({song(1000, HostConfig::current().liveStreamAddress, std::nullopt)});
    f.model.setCurrentIndex(0);
    orvel::test::await(f.model.play(*f.model.currentSong()));
    emit f.player->positionChanged(30000);
    f.model.pausePlayback();
    QTRY_VERIFY(!f.model.isPlaying());
    f.tracker.stop();
    QCOMPARE(f.plays(), 0);
    QVERIFY(f.library.store()->continueListening(10).empty());
}

void TestListening::rememberedQueueAndRecordsAgree_data()
{
    QTest::addColumn<qint64>("queuePosition");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("calls");

    // The file opens where it goes on.
    const QString source = "source https://a/2.mp3";
    // With no record, the position remembered by the queue, 4200, is used.
    QTest::newRow("no record: the queue's position") << 4200LL << "" << QStringList{source + " from 4200"};
    // The record's 90000 is later than the queue's 4200, so it wins.
    QTest::newRow("record later") << 4200LL << "90000" << QStringList{source + " from 90000"};
    // The queue's 95000 is later than the record's 90000, so it wins.
    QTest::newRow("queue later") << 95000LL << "90000" << QStringList{source + " from 95000"};
    // A played record overrides any position: the source is opened with no "from".
    QTest::newRow("played: from the beginning") << 95000LL << "played" << QStringList{source};
}

void TestListening::rememberedQueueAndRecordsAgree()
{
    QFETCH(qint64, queuePosition);
    QFETCH(QString, record);
    QFETCH(QStringList, calls);

    {
        Fixture f;
        QueueMemory memory(&f.model);
        f.model.setSongs(album7());
        f.model.setCurrentIndex(1);
        f.model.setCurrentAlbum(album(7));
        orvel::test::await(f.model.play(*f.model.currentSong()));
        emit f.player->positionChanged(queuePosition);
        memory.save();
    }
    Fixture f;
    // The same item the restored queue holds, with the album 7 / category 40 context.
    const ListenedItem item{album7()[1], albumContext(7, 40)};
    const auto key = ListeningKey::forSongId(2);
    if (record == "played")
        QVERIFY(f.library.setPlayed(key, item, true));
    else if (!record.isEmpty())
        QVERIFY(f.library.recordProgress(key, item, record.toLongLong(), kLength, ListeningEvent::Pause));
    QueueMemory memory(&f.model);
    QVERIFY(memory.restore());
    // Restoring only cues the source, at the position chosen between queue and record.
    QTRY_COMPARE(f.player->calls, calls);
    QVERIFY(!f.model.isPlaying());
    // The cued item is not a play until it plays.
    QCOMPARE(f.plays(), 0);
    orvel::test::await(f.model.play(*f.model.currentSong()));
    // Playing after a restore resumes the cued source instead of loading it again, and only then
    // counts as a play.
    QCOMPARE(f.player->calls.last(), QString("resume"));
    QCOMPARE(f.plays(), 1);
}

void TestListening::realPlayerResumesStartedAndRestartsPlayed()
{
    // Two real 30 s episodes over HTTPS, played in real time by the real player.
    std::vector<Song> songs;
    for (int i = 1; i <= 2; ++i) {
        const std::string path = "/long/" + std::to_string(i) + ".mp3";
        m_server->onGet(path, {200, orvel::test::makeMp3(30, 300 + 100 * i).toStdString(), "audio/mpeg"});
        songs.push_back(song(i, "https://" + m_server->base() + QString::fromStdString(path)));
    }
    QTemporaryDir dir;
    ListeningLibrary library;
    library.open(dir.path());
    SongModel model(std::make_unique<MpvAudioPlayer>());
    model.initAudioPlayer();
    ListeningTracker tracker(&model, &library);
    model.setSongs(songs);
    model.setCurrentAlbum(album(7));
    const ListeningContext context = model.queueContext();
    // Item 1 is recorded as paused at 20 s of 30 s.
    QVERIFY(library.recordProgress(ListeningKey::forSongId(1), {songs[0], context}, 20000, 30000,
                                   ListeningEvent::Pause));
    // Item 2 is recorded with an End event, which marks it played.
    QVERIFY(library.recordProgress(ListeningKey::forSongId(2), {songs[1], context}, 0, 30000, ListeningEvent::End));

    // Where the player is once it plays and no seek is on its way.
    auto settledPosition = [&model]() -> qint64 {
        // Returns -1 when no positive position outside a seek arrives within 15 s.
        qint64 at = -1;
        const QMetaObject::Connection c = connect(&model.audioPlayer(), &AudioPlayer::positionChanged,
                                                  [&at, &model](qint64 ms) {
                                                      if (!model.seeking() && ms > 0)
                                                          at = ms;
                                                  });
        for (QDeadlineTimer wait(15000); at < 0 && !wait.hasExpired();)
            QTest::qWait(10);
        disconnect(c);
        return at;
    };

    // The started one goes on from 20 s.
    model.setCurrentIndex(0);
    orvel::test::await(model.play(*model.currentSong()));
    const qint64 resumedAt = settledPosition();
    // The upper bound of 29000 leaves room for playback that ran on after the resume and before
    // the sample was taken.
    QVERIFY2(resumedAt >= 19500 && resumedAt < 29000, qPrintable(QString::number(resumedAt)));
    // The stale positions before the seek were not taken for progress.
    model.pausePlayback();
    QTRY_VERIFY(!model.isPlaying());
    const auto first = library.store()->record(ListeningKey::forSongId(1));
    // The position written on pause is at least the resumed one, so positions near 0 from before
    // the seek were not stored.
    QVERIFY(first && first->state.positionMs >= 19500);
    QCOMPARE(first->playCount, 1);

    // The played one begins again from 0:00.
    model.setCurrentIndex(1);
    orvel::test::await(model.play(*model.currentSong()));
    const qint64 restartedAt = settledPosition();
    // Below 10 s shows a restart from 0:00 and not from the end of the 30 s file.
    QVERIFY2(restartedAt < 10000, qPrintable(QString::number(restartedAt)));
    model.pausePlayback();
    QTRY_VERIFY(!model.isPlaying());
}

void TestListening::killedWhilePlayingLosesAtMostTenSeconds_data()
{
    // Where the player process is killed: after a line that matches `at`, or
    // at the first position past `atMs`. `lossMs`: how much of the last
    // position it knew may be lost.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("at");
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<qint64>("lossMs");
    // Killed at 3000, before any tick: up to 10 s may be lost.
    QTest::newRow("kill before the first tick") << "play" << "" << 3000LL << 10000LL;
    QTest::newRow("kill after some ticks") << "play" << "" << 35000LL << 10000LL;
    // In seek mode, the kill comes right after the "sought" line.
    QTest::newRow("kill right after a seek") << "seek" << "sought" << 0LL << 10000LL;
    // Pausing writes the position, so a kill while paused loses nothing.
    QTest::newRow("kill while paused") << "pause" << "paused" << 0LL << 0LL;
}

void TestListening::killedWhilePlayingLosesAtMostTenSeconds()
{
    QFETCH(QString, mode);
    QFETCH(QString, at);
    QFETCH(qint64, atMs);
    QFETCH(qint64, lossMs);

    // Five minutes of audio, made once.
    static QTemporaryDir files;
    const QString file = files.filePath("long.mp3");
    if (!QFile::exists(file)) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(orvel::test::makeMp3(300));
    }
    QTemporaryDir folder;
    QProcess child;
    // Launches this same executable; main sees "--player" with more than four arguments and runs
    // runPlayer.
    child.start(QCoreApplication::applicationFilePath(), {"--player", folder.path(), file, mode});
    QVERIFY(child.waitForStarted());
    QByteArray out;
    qint64 last = -1;
    // Returns the highest "at" value seen, or -1 when there is none.
    auto lastPosition = [&out] {
        qint64 known = -1;
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("at "))
                known = std::max(known, line.mid(3).toLongLong());
        }
        return known;
    };
    for (QDeadlineTimer wait(60000); !wait.hasExpired() && child.state() == QProcess::Running;) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
        // A marker must stand as a whole line between newlines; it is always preceded by printed
        // "at" lines.
        if (at.isEmpty() ? lastPosition() >= atMs : out.contains(("\n" + at + "\n").toUtf8()))
            break;
    }
    QVERIFY2(child.state() == QProcess::Running, "the player ended before it was killed");
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    out += child.readAllStandardOutput();
    // Output buffered before the kill is read too, so last is the final position the child
    // printed.
    last = lastPosition();
    QVERIFY(last > 0);

    LibraryStore store(folder.path());
    QVERIFY(store.isOpen());
    const auto record = store.record(ListeningKey::forSongId(1));
    QVERIFY(record);
    QVERIFY(!record->state.played);
    // Lower bound example: last 35400 with a loss of 10000 needs at least 25400; the upper bound
    // max(last, 90000) admits the stored seek target of 90000 when the printed positions are
    // lower.
    QVERIFY2(record->state.positionMs >= last - lossMs && record->state.positionMs <= std::max<qint64>(last, 90000),
             qPrintable(QStringLiteral("%1 stored, %2 known").arg(record->state.positionMs).arg(last)));
    if (mode == "seek")
        QVERIFY(record->state.positionMs >= 90000);
}

void TestListening::queueEdits_data()
{
    // A queue of album 7 (songs 1 to 4, the second one current). Operations:
    // next:<id>@<album> / append:<id>@<album> (a song listed on that album's
    // page; album 0: a list without an album), nextq:<row> (a queue row to
    // play next), move:<from>><to>, remove:<row>, clear (the played rows).
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("albumKept");

    // "next" inserts right after the current row.
    QTest::newRow("play next, same album") << "next:5@7" << "1 2 5 3 4" << 1 << true;
    QTest::newRow("append, same album") << "append:5@7" << "1 2 3 4 5" << 1 << true;
    QTest::newRow("play next, other album: plain list") << "next:9@8" << "1 2 9 3 4" << 1 << false;
    QTest::newRow("append, other album: plain list") << "append:9@8" << "1 2 3 4 9" << 1 << false;
    QTest::newRow("append from no album: plain list") << "append:9@0" << "1 2 3 4 9" << 1 << false;
    // A later play-next goes right after the current row, ahead of the earlier one.
    QTest::newRow("play next twice: the later first") << "next:5@7 next:6@7" << "1 2 6 5 3 4" << 1 << true;
    // The current item moves with its row, so the current index becomes 3.
    QTest::newRow("move the current down") << "move:1>3" << "1 3 4 2" << 3 << true;
    // Moving item 4 to the front shifts the current item from 1 to 2.
    QTest::newRow("move over the current, up") << "move:3>0" << "4 1 2 3" << 2 << true;
    // Moving item 1 past the current item shifts the current from 1 to 0.
    QTest::newRow("move over the current, down") << "move:0>2" << "2 3 1 4" << 0 << true;
    QTest::newRow("move after the current") << "move:2>3" << "1 2 4 3" << 1 << true;
    // With 4 rows, 4 and -1 are out of range and are ignored.
    QTest::newRow("move out of range changes nothing") << "move:0>4 move:-1>2" << "1 2 3 4" << 1 << true;
    // Row 0 moves to just after the current item, which drops from index 1 to 0.
    QTest::newRow("queue row to play next, from before") << "nextq:0" << "2 1 3 4" << 0 << true;
    QTest::newRow("queue row to play next, from after") << "nextq:3" << "1 2 4 3" << 1 << true;
    QTest::newRow("remove before the current") << "remove:0" << "2 3 4" << 0 << true;
    QTest::newRow("remove after the current") << "remove:3" << "1 2 3" << 1 << true;
    // When the current row is removed, item 3 takes index 1 and becomes current.
    QTest::newRow("remove the current: the next is current") << "remove:1" << "1 3 4" << 1 << true;
    QTest::newRow("remove out of range changes nothing") << "remove:4" << "1 2 3 4" << 1 << true;
    // After move 1>3, rows 1, 3 and 4 come before the current item, so clearing leaves "2".
    QTest::newRow("clear the played") << "move:1>3 clear" << "2" << 0 << true;
    // Removing row 0 makes the current item first, so nothing is cleared.
    QTest::newRow("clear with none played") << "remove:0 clear" << "2 3 4" << 0 << true;
    QTest::newRow("remove every row") << "remove:0 remove:0 remove:0 remove:0" << "" << 0 << true;
    // Adding to an empty queue takes the album of the added songs, so albumKept is true.
    QTest::newRow("an empty queue takes the added song's album")
        << "remove:0 remove:0 remove:0 remove:0 append:9@8 append:10@8" << "9 10" << 0 << true;
}

void TestListening::queueEdits()
{
    QFETCH(QString, ops);
    QFETCH(QString, order);
    QFETCH(int, current);
    QFETCH(bool, albumKept);

    Fixture f;
    QueueModel rows;
    rows.setModel(&f.model);
    // The list's row signals stay consistent with what it reports (fails the test otherwise).
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.model.setSongs(album7(4));
    f.model.setCurrentIndex(1);
    f.model.setAlbumContext(QVariant::fromValue(album(7)), QVariant::fromValue(category(40)));
    const qint64 currentId = f.model.currentSong()->id;

    for (const QString &op : ops.split(' ')) {
        const QString verb = op.section(':', 0, 0);
        const QString arg = op.section(':', 1);
        if (verb == "next" || verb == "append") {
            const qint64 id = arg.section('@', 0, 0).toLongLong();
            const qint64 albumId = arg.section('@', 1).toLongLong();
            // Album 0 means no album id and no origin context.
            Song s = song(id, QStringLiteral("https://a/%1.mp3").arg(id), albumId ? std::optional(albumId) : std::nullopt);
            std::optional<ListeningContext> origin;
            if (albumId)
                origin = albumContext(albumId, albumId * 10);
            if (verb == "next")
                f.model.playNext(std::move(s), origin);
            else
                f.model.append(std::move(s), origin);
        } else if (verb == "nextq") {
            f.model.playNextFromQueue(arg.toInt());
        } else if (verb == "move") {
            f.model.move(arg.section('>', 0, 0).toInt(), arg.section('>', 1).toInt());
        } else if (verb == "remove") {
            f.model.remove(arg.toInt());
        } else if (verb == "clear") {
            f.model.clearPlayed();
        } else {
            QFAIL(qPrintable("unknown op " + op));
        }
    }
    QStringList ids;
    // An empty queue may report no songs at all, which counts here as an empty list.
    for (const Song &s : f.model.songs().value_or(std::vector<Song>{}))
        ids << QString::number(s.id);
    QCOMPARE(ids.join(' '), order);
    QCOMPARE(f.model.currentIndex(), current);
    // The list shows the same rows, the current one marked.
    QCOMPARE(rows.rowCount(), int(ids.size()));
    const int idRole = rows.roleNames().key("id");
    const int currentRole = rows.roleNames().key("current");
    for (int row = 0; row < rows.rowCount(); ++row) {
        QCOMPARE(rows.data(rows.index(row), idRole).toString(), ids[row]);
        QCOMPARE(rows.data(rows.index(row), currentRole).toBool(), row == current);
    }
    // With an empty queue there is no current item, album or row to check.
    if (ids.isEmpty())
        return;
    QCOMPARE(f.model.currentAlbum().has_value(), albumKept);
    // Skipped where the current item changes: remove:1 deletes it, and append:10 rows start from
    // an empty queue.
    if (!ops.contains("remove:1") && !ops.contains("append:10"))
        QCOMPARE(f.model.currentSong()->id, currentId); // the current item stays current
    // Every item keeps the key and the context it was queued with.
    for (int row = 0; row < f.model.length(); ++row) {
        const auto item = f.model.itemAt(row);
        QVERIFY(item && item->key);
        // Each key is derived from the song id, whatever the origin.
        QCOMPARE(*item->key, ListeningKey::forSongId(item->item.song.id));
        const qint64 from = item->item.song.albumId.value_or(0);
        if (from == 7)
            QCOMPARE(item->item.context, albumContext(7, 40));
        else if (from)
            QCOMPARE(item->item.context, albumContext(from, from * 10));
        else
            QCOMPARE(item->item.context, ListeningContext{});
    }
}

void TestListening::removingTheCurrentItemMovesOnOrStops()
{
    Fixture f;
    f.model.setSongs(album7());
    f.model.setCurrentIndex(0);
    f.model.setCurrentAlbum(album(7));

    // Playing: the next item plays on.
    orvel::test::await(f.model.play(*f.model.currentSong()));
    // Calls are cleared so that only what remove triggers is compared.
    f.player->calls.clear();
    f.model.remove(0);
    // While playing, removing the current item plays the next one.
    QTRY_COMPARE(f.player->calls, QStringList{"play https://a/2.mp3"});
    QTRY_VERIFY(f.model.isPlaying());

    // Paused: the next item is loaded, and stays paused.
    f.model.pausePlayback();
    QTRY_VERIFY(!f.model.isPlaying());
    f.player->calls.clear();
    f.model.remove(0);
    // While paused, only the source is loaded.
    QTRY_COMPARE(f.player->calls, QStringList{"source https://a/3.mp3"});
    QCOMPARE(f.model.url(), QString("https://a/3.mp3"));
    QVERIFY(!f.model.isPlaying());

    // The last item: the queue empties and playback stops.
    orvel::test::await(f.model.play(*f.model.currentSong()));
    QSignalSpy edited(&f.model, &SongModel::queueEdited);
    f.model.remove(0);
    // Removing the last item emits queueEdited once.
    QCOMPARE(edited.count(), 1);
    QCOMPARE(f.model.length(), 0);
    QVERIFY(!f.model.currentSong());
    QVERIFY(f.model.url().isEmpty());
    QTRY_VERIFY(!f.model.isPlaying());
    // Emptying the queue ends with a pause call to the player.
    QCOMPARE(f.player->calls.last(), QString("pause"));
    // The removed item's place was written before it went.
    QVERIFY(f.record(3));
}

void TestListening::plainListShowsTheItemsOwnPicture()
{
    CdnBases bases;
    bases.img = QStringLiteral("img.test");
    Fixture f;
    f.model.setSongs(album7(2));
    f.model.setCurrentIndex(0);
    f.model.setAlbumContext(QVariant::fromValue(album(7)), QVariant::fromValue(category(40)));
    // Under an album context, the current item shows its category's picture.
    QCOMPARE(NowPlaying::recordPictureFor(f.model, bases), QString("https://img.test/cat/40.png"));

    // Another album's song: a plain list, where each item shows its own picture.
    f.model.append(song(9, "https://a/9.mp3", 8), albumContext(8, 80));
    // Appending another album's song turns the queue into a plain list, clearing both the album
    // and its category.
    QVERIFY(!f.model.currentAlbum() && !f.model.currentAlbumCategory());
    // Item 1 still shows its own context's category 40.
    QCOMPARE(NowPlaying::recordPictureFor(f.model, bases), QString("https://img.test/cat/40.png"));
    f.model.setCurrentIndex(2);
    // Item 9 shows the picture of its own category, 80.
    QCOMPARE(NowPlaying::recordPictureFor(f.model, bases), QString("https://img.test/cat/80.png"));

    // A presenter's item: its avatar, else the presenter's picture.
    Artist presenter;
    presenter.id = 3;
    presenter.shortName = QStringLiteral("zhang");
    ListeningContext byPresenter;
    byPresenter.artist = presenter;
    Song withAvatar = song(20, "https://a/20.mp3", std::nullopt);
    withAvatar.avatar_sq = QStringLiteral("https://img.test/own.png");
    f.model.append(withAvatar, byPresenter);
    f.model.append(song(21, "https://a/21.mp3", std::nullopt), byPresenter);
    // An item of no list: its avatar, else the default picture.
    Song loose = withAvatar;
    loose.id = 22;
    f.model.append(loose, std::nullopt);
    f.model.append(song(23, "https://a/23.mp3", std::nullopt), std::nullopt);

    // For rows 3 to 6: the avatar, the presenter's shortName picture, the avatar, then the default
    // picture.
    const QStringList expected{"https://img.test/own.png", "https://img.test/zhang.png", "https://img.test/own.png",
                               "https://img.test/orvl.png"};
    for (int i = 0; i < expected.size(); ++i) {
        f.model.setCurrentIndex(3 + i);
        QCOMPARE(NowPlaying::recordPictureFor(f.model, bases), expected[i]);
    }
}

void TestListening::editedQueueIsRemembered()
{
    {
        Fixture f;
        QueueMemory memory(&f.model);
        f.model.setSongs(album7());
        f.model.setCurrentIndex(0);
        f.model.setAlbumContext(QVariant::fromValue(album(7)), QVariant::fromValue(category(40)));
        // The order becomes 1 9 2 3 with the current at 0; move(3, 0) then gives 3 1 9 2, with the
        // current at 1.
        f.model.playNext(song(9, "https://a/9.mp3", 8), albumContext(8, 80)); // a plain list now
        f.model.move(3, 0);
    }
    Fixture f;
    QueueMemory memory(&f.model);
    QVERIFY(memory.restore());
    QStringList ids;
    for (const Song &s : *f.model.songs())
        ids << QString::number(s.id);
    QCOMPARE(ids.join(' '), QString("3 1 9 2"));
    QCOMPARE(f.model.currentIndex(), 1);
    QVERIFY(!f.model.currentAlbum());
    // Each entry kept where it came from, and so its key and picture.
    QCOMPARE(f.model.itemAt(0)->item.context, albumContext(7, 40));
    QCOMPARE(f.model.itemAt(2)->item.context, albumContext(8, 80));

    // Emptied by edits: nothing comes back.
    for (int i = 0; i < 4; ++i)
        f.model.remove(0);
    Fixture h;
    QueueMemory memory2(&h.model);
    QVERIFY(!memory2.restore());
}

int main(int argc, char *argv[])
{
    // Child mode needs no GUI, so it uses QCoreApplication; the arguments are folder, file and
    // mode.
    if (argc > 4 && qstrcmp(argv[1], "--player") == 0) {
        QCoreApplication app(argc, argv);
        return runPlayer(app.arguments().at(2), app.arguments().at(3), app.arguments().at(4));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These folders live until main returns, so all tests in the run share them.
    QTemporaryDir prefsDir, dataDir;
    qputenv("ORVEL_PREFS_DIR", prefsDir.path().toUtf8());
    qputenv("ORVEL_DATA_DIR", dataDir.path().toUtf8());
    // Lets clients accept the local HTTPS server's certificate.
    TestHttpsServer::trustDefaultCa();
    QGuiApplication app(argc, argv);
    TestListening tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_listening.moc"
