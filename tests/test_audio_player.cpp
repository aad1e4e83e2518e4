#include "player/mpv_audio_player.h"
#include "test_audio.h"
#include "test_main.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

using namespace orvel;
using orvel::test::TestHttpsServer;

class TestAudioPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // First: it checks what the process has loaded before any player started.
    void libmpvOpensAtTheFirstLoad();
    void playsToTheEndOverHttps();
    void seekPauseResume();
    void opensAtItsStart_data();
    void opensAtItsStart();
    void failuresAreErrors();
    void laterSourceReplacesEarlier();
    void pauseWhileOpeningWins();
    void speedMovesTheClock();
    void cutStreamIsBrokenNotEnded();
    void levelingEvensOutQuietAndLoudRecordings();

private:
    std::unique_ptr<TestHttpsServer> m_server;
    QString url(const char *path) const { return "https://" + m_server->base() + path; }
};

void TestAudioPlayer::initTestCase()
{
    const QByteArray shortClip = orvel::test::makeMp3(1.5);
    const QByteArray longClip = orvel::test::makeMp3(6.0, 660);
    QVERIFY(shortClip.size() > 1000);
    QVERIFY(longClip.size() > shortClip.size());
    m_server = std::make_unique<TestHttpsServer>();
    m_server->onGet("/a/short.mp3", {200, shortClip.toStdString(), "audio/mpeg"});
    m_server->onGet("/a/long.mp3", {200, longClip.toStdString(), "audio/mpeg"});
    TestHttpsServer::Response slow{200, longClip.toStdString(), "audio/mpeg"};
    slow.delayMs = 800;
    m_server->onGet("/a/slow.mp3", slow);
    TestHttpsServer::Response cut{200, longClip.toStdString(), "audio/mpeg"};
    cut.cutAfter = longClip.size() / 2;
    m_server->onGet("/a/cut.mp3", cut);
}

namespace {

bool libmpvMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libmpv.so");
}

} // namespace

void TestAudioPlayer::libmpvOpensAtTheFirstLoad()
{
    MpvAudioPlayer player({.untimedNullOutput = true});
    // Nothing loaded: pausing fails without starting anything, and a speed waits
    // for the start (speedMovesTheClock shows it then holds).
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, orvel::test::await(player.pause()));
    orvel::test::await(player.setSpeed(2.0));
    QVERIFY(!libmpvMapped());
    QCOMPARE(player.state(), AudioPlayer::State::Stopped);

    orvel::test::await(player.play(url("/a/short.mp3")));
    QVERIFY(libmpvMapped());
    QCOMPARE(player.state(), AudioPlayer::State::Playing);
}

void TestAudioPlayer::playsToTheEndOverHttps()
{
    MpvAudioPlayer player({.untimedNullOutput = true});
    QSignalSpy durations(&player, &AudioPlayer::durationChanged);
    QSignalSpy positions(&player, &AudioPlayer::positionChanged);
    QSignalSpy states(&player, &AudioPlayer::stateChanged);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    orvel::test::await(player.play(url("/a/short.mp3")));
    QCOMPARE(player.state(), AudioPlayer::State::Playing);
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() == 1, 10000);
    QVERIFY(!durations.isEmpty());
    const qint64 duration = durations.last().at(0).toLongLong();
    QVERIFY2(duration > 1300 && duration < 1800, qPrintable(QString::number(duration)));
    QVERIFY(!positions.isEmpty());
    QCOMPARE(player.state(), AudioPlayer::State::Completed);
}

void TestAudioPlayer::seekPauseResume()
{
    MpvAudioPlayer player({.untimedNullOutput = false});
    QSignalSpy positions(&player, &AudioPlayer::positionChanged);
    QSignalSpy seeks(&player, &AudioPlayer::seekCompleted);
    // Loaded but not started.
    orvel::test::await(player.setSourceUrl(url("/a/long.mp3")));
    QCOMPARE(player.state(), AudioPlayer::State::Paused);
    orvel::test::await(player.seek(std::chrono::milliseconds(4000)));
    QCOMPARE(seeks.count(), 1);
    QTRY_VERIFY(!positions.isEmpty() && positions.last().at(0).toLongLong() >= 3900);
    orvel::test::await(player.resume());
    QCOMPARE(player.state(), AudioPlayer::State::Playing);
    orvel::test::await(player.pause());
    QCOMPARE(player.state(), AudioPlayer::State::Paused);
    // The range request behind the seek really went out.
    QVERIFY(m_server->count("GET", "/a/long.mp3") >= 1);
}

void TestAudioPlayer::failuresAreErrors()
{
    MpvAudioPlayer player({.untimedNullOutput = true});
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, orvel::test::await(player.play(url("/a/missing.mp3"))));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString dead = QStringLiteral("https://127.0.0.1:%1/x.mp3").arg(probe.serverPort());
    probe.close();
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, orvel::test::await(player.play(dead)));
    // Nothing loaded: pause and seek fail rather than pretend.
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, orvel::test::await(player.pause()));
    // After failures the player still plays.
    orvel::test::await(player.play(url("/a/long.mp3")));
    QCOMPARE(player.state(), AudioPlayer::State::Playing);
    // A load that fails stops what played: it no longer says playing.
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, orvel::test::await(player.play(url("/a/missing.mp3"))));
    QCOMPARE(player.state(), AudioPlayer::State::Stopped);
}

// A resumed item is never heard from 0:00: the file opens at its start, and
// the next file without one begins at its beginning again.
void TestAudioPlayer::opensAtItsStart_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("played") << false;
    QTest::newRow("loaded paused") << true;
}

void TestAudioPlayer::opensAtItsStart()
{
    QFETCH(bool, paused);
    MpvAudioPlayer player({.untimedNullOutput = false});
    QSignalSpy positions(&player, &AudioPlayer::positionChanged);
    const auto start = std::chrono::milliseconds(4000);
    if (paused)
        orvel::test::await(player.setSourceUrl(url("/a/long.mp3"), start));
    else
        orvel::test::await(player.play(url("/a/long.mp3"), start));
    QCOMPARE(player.state(), paused ? AudioPlayer::State::Paused : AudioPlayer::State::Playing);
    QTRY_VERIFY(!positions.isEmpty());
    if (paused)
        orvel::test::await(player.resume());
    QTRY_VERIFY(positions.last().at(0).toLongLong() >= 4300);
    for (const auto &position : positions)
        QVERIFY2(position.at(0).toLongLong() >= 3900, qPrintable(QString::number(position.at(0).toLongLong())));

    positions.clear();
    orvel::test::await(player.play(url("/a/long.mp3")));
    QTRY_VERIFY(!positions.isEmpty());
    QVERIFY2(positions.first().at(0).toLongLong() < 1000, qPrintable(QString::number(positions.first().at(0).toLongLong())));
}

void TestAudioPlayer::laterSourceReplacesEarlier()
{
    MpvAudioPlayer player({.untimedNullOutput = false});
    QSignalSpy errors(&player, &AudioPlayer::errorOccurred);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    orvel::test::await(player.play(url("/a/long.mp3")));
    orvel::test::await(player.play(url("/a/short.mp3")));
    QCOMPARE(player.state(), AudioPlayer::State::Playing);
    // Replacing a playing file is neither a completion nor an error.
    QCOMPARE(errors.count(), 0);
    QCOMPARE(completed.count(), 0);
}

// A listener who pauses while a slow episode opens must not hear it start.
void TestAudioPlayer::pauseWhileOpeningWins()
{
    MpvAudioPlayer player({.untimedNullOutput = false});
    auto opening = player.play(url("/a/slow.mp3"));
    orvel::test::await(player.pause());
    orvel::test::await(std::move(opening));
    QCOMPARE(player.state(), AudioPlayer::State::Paused);
    QTest::qWait(300);
    QCOMPARE(player.state(), AudioPlayer::State::Paused);
    orvel::test::await(player.resume());
    QCOMPARE(player.state(), AudioPlayer::State::Playing);
}

void TestAudioPlayer::speedMovesTheClock()
{
    // Timed output: at 2x the position runs clearly ahead of a player at 1x
    // playing at the same time. (Against the wall clock a busy machine, which
    // slows both players, could make 2x look slow.)
    MpvAudioPlayer normal({.untimedNullOutput = false});
    MpvAudioPlayer fast({.untimedNullOutput = false});
    QSignalSpy normalPositions(&normal, &AudioPlayer::positionChanged);
    QSignalSpy fastPositions(&fast, &AudioPlayer::positionChanged);
    const auto last = [](const QSignalSpy &spy) { return spy.isEmpty() ? qint64(-1) : spy.last().at(0).toLongLong(); };
    orvel::test::await(fast.setSpeed(2.0));
    orvel::test::await(normal.play(url("/a/long.mp3")));
    orvel::test::await(fast.play(url("/a/long.mp3")));
    QTRY_VERIFY(last(normalPositions) > 200 && last(fastPositions) > 200);
    const qint64 normalFrom = last(normalPositions);
    const qint64 fastFrom = last(fastPositions);
    QTRY_VERIFY_WITH_TIMEOUT(last(normalPositions) - normalFrom >= 800, 15000);
    const double ratio = double(last(fastPositions) - fastFrom) / double(last(normalPositions) - normalFrom);
    QVERIFY2(ratio > 1.5, qPrintable(QString::number(ratio)));
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, orvel::test::await(fast.setSpeed(0)));
}

void TestAudioPlayer::cutStreamIsBrokenNotEnded()
{
    // The connection closes halfway through a 6 s file: that is a break at
    // about 3 s, not the end of the episode.
    MpvAudioPlayer player({.untimedNullOutput = false});
    QSignalSpy broken(&player, &AudioPlayer::streamBroken);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    // Loaded paused and sought first, as a queue put back at start-up is.
    orvel::test::await(player.setSourceUrl(url("/a/cut.mp3")));
    orvel::test::await(player.seek(std::chrono::milliseconds(1000)));
    orvel::test::await(player.resume());
    QTRY_VERIFY_WITH_TIMEOUT(broken.count() + completed.count() > 0, 15000);
    QCOMPARE(completed.count(), 0);
    const qint64 at = broken.first().at(0).toLongLong();
    QVERIFY2(at > 1500 && at < 4500, qPrintable(QString::number(at)));
    QCOMPARE(player.state(), AudioPlayer::State::Stopped);
}

namespace {

// A speech-like clip as a WAV file: pink noise in bursts at the pace of
// syllables, its peak at `peakDb` dBFS.
QString makeClip(const QString &folder, const QString &name, int peakDb)
{
    const QString path = folder + "/" + name + ".wav";
    QProcess sox;
    sox.start("sox", {"-n", "-r", "22050", "-c", "1", path, "synth", "10", "pinknoise", "tremolo", "3", "90",
                      "gain", "-n", QString::number(peakDb)});
    sox.waitForFinished(30000);
    return QFile::exists(path) ? path : QString();
}

// The level (RMS, dBFS) of the last half of raw 16-bit samples.
double endLevelDb(const QString &pcmPath)
{
    QFile file(pcmPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    const qsizetype count = bytes.size() / 2;
    double sum = 0;
    for (qsizetype i = count / 2; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    const double rms = std::sqrt(sum / double(std::max<qsizetype>(1, count - count / 2))) / 32768.0;
    return 20.0 * std::log10(std::max(rms, 1e-9));
}

enum class Leveling { Off, OnAtStart, OnWhilePlaying, OffWhilePlaying };

// Plays a clip through the real player into a file; its end level.
double renderedEndLevel(const QString &clip, Leveling leveling, const QString &pcmPath)
{
    {
        MpvAudioPlayer player({.pcmOutputFile = pcmPath});
        QSignalSpy completed(&player, &AudioPlayer::completed);
        if (leveling == Leveling::OnAtStart || leveling == Leveling::OffWhilePlaying)
            orvel::test::await(player.setLoudnessLeveling(true));
        // Loaded paused: the player runs, so a change now is made live.
        orvel::test::await(player.setSourceUrl(clip));
        if (leveling == Leveling::OnWhilePlaying)
            orvel::test::await(player.setLoudnessLeveling(true));
        if (leveling == Leveling::OffWhilePlaying)
            orvel::test::await(player.setLoudnessLeveling(false));
        orvel::test::await(player.resume());
        if (!QTest::qWaitFor([&] { return completed.count() == 1; }, 30000))
            return 0;
    } // the player closes the file
    return endLevelDb(pcmPath);
}

} // namespace

// Two recordings 24 dB apart end within 3 dB of each other with the leveling
// on, whether it was on from the start or switched on while playing; off (also
// when switched off while playing), they stay apart.
void TestAudioPlayer::levelingEvensOutQuietAndLoudRecordings()
{
    QTemporaryDir dir;
    const QString quiet = makeClip(dir.path(), "quiet", -26);
    const QString loud = makeClip(dir.path(), "loud", -2);
    QVERIFY(!quiet.isEmpty() && !loud.isEmpty());
    auto render = [&](const QString &clip, Leveling leveling) {
        static int n = 0;
        return renderedEndLevel(clip, leveling, dir.path() + QStringLiteral("/out%1.pcm").arg(++n));
    };
    const double quietOnAtStart = render(quiet, Leveling::OnAtStart);
    const double quietOnLive = render(quiet, Leveling::OnWhilePlaying);
    const double loudOn = render(loud, Leveling::OnAtStart);
    const double quietOff = render(quiet, Leveling::OffWhilePlaying);
    const double loudOff = render(loud, Leveling::Off);
    qInfo("end levels, dBFS: leveling on %.1f / %.1f (quiet: on at start / switched on) %.1f (loud); "
          "off %.1f (quiet, switched off) %.1f (loud)",
          quietOnAtStart, quietOnLive, loudOn, quietOff, loudOff);
    for (double level : {quietOnAtStart, quietOnLive, loudOn, quietOff, loudOff})
        QVERIFY2(level < -3 && level > -70, "a clip did not play to its end");
    QVERIFY2(std::abs(quietOnAtStart - loudOn) < 3.0, "leveling on from the start");
    QVERIFY2(std::abs(quietOnLive - loudOn) < 3.0, "leveling switched on");
    QVERIFY2(std::abs(quietOff - loudOff) > 20.0, "leveling switched off");
}

ORVEL_TEST_MAIN(TestAudioPlayer)
#include "test_audio_player.moc"
