/*
 * Exercises the MPRIS media-player interface end to end. An Mpris object is registered over a
 * SongModel that plays through mpv, then playerctl and dbus-send run as child processes, and the
 * tests check both what they print and the state of the model. run() keeps this process's event
 * loop turning while a child runs, so the calls the child makes on the bus are answered here.
 * initTestCase serves one generated MP3 at two paths for the queue test, the live case uses the
 * host's live address, and withoutSessionBus only does work in a process with no session bus.
 */
#include "config/host_config.h"
#include "desktop/mpris.h"
#include "player/mpv_audio_player.h"
#include "playback/song_model.h"
#include "test_audio.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

using namespace orvel;
using orvel::test::TestHttpsServer;

// The desktop's media controls, driven the way the desktop does it: over a
// private session bus with playerctl (and dbus-send for the flags it lacks).
class TestMpris : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playerctlDrivesTheQueue();
    void liveStreamCannotBeSought();
    void withoutSessionBus();

private:
    // Runs a command while this event loop keeps answering the bus.
    QString run(const QString &program, const QStringList &args);
    // -p orvel picks this application's player among any others on the bus.
    QString playerctl(const QStringList &args) { return run("playerctl", QStringList{"-p", "orvel"} + args); }
    QString property(const QString &name);
    Song song(int n, const QString &path) const;

    // Created once in initTestCase and serving for the whole run.
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestMpris::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    // One generated clip is served at both paths, so the queue's two items behave alike.
    const std::string clip = orvel::test::makeMp3(6.0, 500).toStdString();
    m_server->onGet("/a/1.mp3", {200, clip, "audio/mpeg"});
    m_server->onGet("/a/2.mp3", {200, clip, "audio/mpeg"});
}

Song TestMpris::song(int n, const QString &path) const
{
    // Title, artist and album set here are what the metadata queries read back.
    Song s;
    s.id = n;
    s.path = path;
    s.title = QStringLiteral("第%1集").arg(n);
    s.artistName = QStringLiteral("林牧师");
    s.albumName = QStringLiteral("平安");
    return s;
}

QString TestMpris::run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    // A child that fails to start yields a marker that no expected value equals, so the comparison
    // fails visibly.
    if (!process.waitForStarted(5000))
        return QStringLiteral("<not started>");
    QElapsedTimer clock;
    clock.start();
    // QTest::qWait processes events while polling every 10 ms for up to 10 s, so this process can
    // answer the child's D-Bus calls. A blocking wait would leave those calls unanswered.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000)
        QTest::qWait(10);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString TestMpris::property(const QString &name)
{
    // Properties.Get on the Player interface reads values that playerctl does not print.
    const QString reply = run("dbus-send", {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.orvel",
                                            "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                                            "string:org.mpris.MediaPlayer2.Player", "string:" + name});
    // The reply's last line holds the value, for example "variant       boolean true".
    return reply.section(QLatin1Char('\n'), -1).trimmed();
}

void TestMpris::playerctlDrivesTheQueue()
{
    SongModel model(std::make_unique<MpvAudioPlayer>(MpvAudioPlayer::Options{.untimedNullOutput = false}));
    model.initAudioPlayer();
    const QString base = "https://" + m_server->base();
    model.setSongs({song(1, base + "/a/1.mp3"), song(2, base + "/a/2.mp3")});
    model.setCurrentIndex(0);
    Mpris mpris(&model);
    QVERIFY(mpris.registerOnSessionBus());

    // Loaded but not yet played, the status is Stopped.
    QCOMPARE(playerctl({"status"}), QString("Stopped"));
    QCOMPARE(playerctl({"metadata", "xesam:title"}), QString("第1集"));
    playerctl({"play-pause"});
    QTRY_VERIFY_WITH_TIMEOUT(model.isPlaying(), 10000);
    QCOMPARE(playerctl({"status"}), QString("Playing"));
    QCOMPARE(playerctl({"metadata", "xesam:artist"}), QString("林牧师"));
    QCOMPARE(playerctl({"metadata", "xesam:album"}), QString("平安"));
    // MPRIS gives the length in microseconds, so over 5,000,000 means more than 5 s, known once
    // the file has been probed.
    QTRY_VERIFY(playerctl({"metadata", "mpris:length"}).toLongLong() > 5'000'000);
    QCOMPARE(property("CanSeek"), QString("variant       boolean true"));

    // Position in seconds, both ways.
    QSignalSpy seeks(&model.audioPlayer(), &AudioPlayer::seekCompleted);
    // An absolute seek to 3 s; the model's position in milliseconds is checked with 100 ms of
    // slack.
    playerctl({"position", "3"});
    QTRY_VERIFY(!seeks.isEmpty());
    QTRY_VERIFY(model.playerPositionMs() >= 2900);
    QVERIFY(playerctl({"position"}).toDouble() >= 2.9);
    // "1-" seeks back one second from the current position.
    playerctl({"position", "1-"});
    QTRY_VERIFY(seeks.count() >= 2);
    QVERIFY(model.playerPositionMs() < 2900);

    playerctl({"next"});
    QTRY_COMPARE(model.currentIndex(), 1);
    // The index changes first, and the URL follows once the next file is loaded.
    QTRY_COMPARE(model.url(), base + "/a/2.mp3");
    QTRY_COMPARE(playerctl({"metadata", "xesam:title"}), QString("第2集"));
    playerctl({"previous"});
    QTRY_COMPARE(model.currentIndex(), 0);
    playerctl({"pause"});
    QTRY_VERIFY(!model.isPlaying());
    QCOMPARE(playerctl({"status"}), QString("Paused"));

    QSignalSpy raise(&mpris, &Mpris::raiseRequested);
    // Raise is sent directly, since playerctl has no command for it.
    run("dbus-send", {"--session", "--type=method_call", "--dest=org.mpris.MediaPlayer2.orvel", "/org/mpris/MediaPlayer2",
                      "org.mpris.MediaPlayer2.Raise"});
    QTRY_COMPARE(raise.count(), 1);
}

void TestMpris::liveStreamCannotBeSought()
{
    SongModel model(std::make_unique<MpvAudioPlayer>(MpvAudioPlayer::Options{.untimedNullOutput = true}));
    model.initAudioPlayer();
    Song live = song(1000, HostConfig::current().liveStreamAddress);
    model.setSongs({live});
    model.setCurrentIndex(0);
    Mpris mpris(&model);
    QVERIFY(mpris.registerOnSessionBus());
    // The model treats this address as live, which the false CanSeek below goes with.
    QVERIFY(model.isLive());
    QCOMPARE(property("CanSeek"), QString("variant       boolean false"));
    QCOMPARE(property("CanPlay"), QString("variant       boolean true"));
    // A live stream has no length in its metadata, so playerctl prints nothing.
    QCOMPARE(playerctl({"metadata", "mpris:length"}), QString());
}

void TestMpris::withoutSessionBus()
{
    // Run with no bus address: the application goes on without media keys.
    if (QDBusConnection::sessionBus().isConnected())
        QSKIP("a session bus is present (this case runs in its own process without one)");
    SongModel model(std::make_unique<MpvAudioPlayer>(MpvAudioPlayer::Options{.untimedNullOutput = true}));
    Mpris mpris(&model);
    // Registration reports failure instead of stopping the application.
    QVERIFY(!mpris.registerOnSessionBus());
}

ORVEL_TEST_MAIN(TestMpris)
#include "test_mpris.moc"
