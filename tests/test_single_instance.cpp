/*
 * Checks how a later start hands a link to an already running SingleInstance over a local socket,
 * with each case using its own socket path inside one temporary directory. Because sendToRunning
 * blocks, the send helper runs it on a QtConcurrent worker while this thread's event loop lets the
 * listening instance accept the connection and emit linkReceived. The cases cover the three
 * Handover outcomes: Delivered, NoneRunning and NoAnswer. They also cover a leftover socket file,
 * two listeners on one path, an oversized link, and defaultName's dependence on ORVEL_PREFS_DIR
 * and the user id.
 */
#include "desktop/single_instance.h"

#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <unistd.h>

using namespace orvel;

// A later start hands its link to the running one over the local socket. The
// sender blocks, so it runs on a worker while the receiver's loop runs here.
class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    // Shared by every case, so each case picks a distinct socket file name; the directory and its
    // files go away with the test object.
    QTemporaryDir m_dir;
    QString socketPath(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Returns whatever sendToRunning reported, while keeping the receiver on this thread
    // responsive during the wait.
    static SingleInstance::Handover send(const QString &name, const QString &link, int timeoutMs = 3000)
    {
        // The lambda copies name, link and timeout, and the call runs on the global thread pool,
        // off this thread.
        auto future = QtConcurrent::run([=] { return SingleInstance::sendToRunning(name, link, timeoutMs); });
        QElapsedTimer clock;
        clock.start();
        // Pumps events in slices of up to 20 ms until the worker is done or the grace period ends,
        // e.g. 3000 + 2000 = 5000 ms by default. Without this loop the receiver here could never
        // accept, and every send would time out.
        while (!future.isFinished() && clock.elapsed() < timeoutMs + 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // If the worker is still running after the grace period, result() waits for it, so a hung
        // sender stalls the case instead of yielding a made-up outcome.
        return future.result();
    }

private slots:
    void linksReachTheRunningInstance_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("received");
        const QString album = QStringLiteral("/album?album=%7B%22id%22%3A5%2C%22name%22%3A%22%E5%B9%B3%E5%AE%89%22%7D");
        QTest::newRow("page name") << album << album;
        QTest::newRow("Chinese text") << QStringLiteral("/demo?result=平安") << QStringLiteral("/demo?result=平安");
        // An empty link is still delivered, and the signal carries an empty string.
        QTest::newRow("no link: only come to the front") << QString() << QString();
        // The expected value shows the receiver gets a space where the newline was, so one send
        // can never arrive as two links.
        QTest::newRow("a raw line break cannot split the link") << QStringLiteral("/demo?result=a\nb")
                                                                << QStringLiteral("/demo?result=a b");
    }
    void linksReachTheRunningInstance()
    {
        QFETCH(QString, link);
        QFETCH(QString, received);
        const QString name = socketPath("run.sock");
        SingleInstance running(name);
        QVERIFY(running.listen());
        QSignalSpy spy(&running, &SingleInstance::linkReceived);
        // Delivered comes from the sender's side; the signal may only fire on a later pass of this
        // thread's loop, hence the QTRY below.
        QCOMPARE(send(name, link), SingleInstance::Handover::Delivered);
        // QTRY_COMPARE keeps processing events until the count matches or its timeout expires.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), received);
    }

    void nobodyRunning()
    {
        QCOMPARE(send(socketPath("none.sock"), QStringLiteral("/demo"), 500), SingleInstance::Handover::NoneRunning);
    }

    // A plain file at the socket path stands for a socket left behind: sending finds nobody, yet
    // listen() must still bind the same path and then receive.
    void socketLeftByACrashedRunIsTakenOver()
    {
        const QString name = socketPath("stale.sock");
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QCOMPARE(send(name, QStringLiteral("/demo"), 500), SingleInstance::Handover::NoneRunning);
        SingleInstance running(name);
        QVERIFY(running.listen());
        QSignalSpy spy(&running, &SingleInstance::linkReceived);
        QCOMPARE(send(name, QStringLiteral("/demo")), SingleInstance::Handover::Delivered);
        QTRY_COMPARE(spy.count(), 1);
    }

    void silentHolderIsNoAnswer()
    {
        // Something holds the socket but never confirms: the start must not go on
        // as a second player, and must not hang.
        const QString name = socketPath("silent.sock");
        // A bare QLocalServer accepts but never replies, so the sender waits out its 800 ms and
        // must report NoAnswer rather than NoneRunning.
        QLocalServer silent;
        QVERIFY(silent.listen(name));
        QCOMPARE(send(name, QStringLiteral("/demo"), 800), SingleInstance::Handover::NoAnswer);
    }

    void liveSocketIsNotTakenOver()
    {
        // Two starts at once: the later listener must not remove the first one's socket.
        const QString name = socketPath("live.sock");
        SingleInstance first(name);
        QVERIFY(first.listen());
        SingleInstance second(name);
        // The second listen on a live path must fail; the delivery below proves the first instance
        // still owns the socket.
        QVERIFY(!second.listen());
        QSignalSpy spy(&first, &SingleInstance::linkReceived);
        QCOMPARE(send(name, QStringLiteral("/demo")), SingleInstance::Handover::Delivered);
        QTRY_COMPARE(spy.count(), 1);
    }

    void tooLongALinkIsDropped()
    {
        const QString name = socketPath("long.sock");
        SingleInstance running(name);
        QVERIFY(running.listen());
        QSignalSpy spy(&running, &SingleInstance::linkReceived);
        // The payload is the prefix plus kMaxLinkBytes + 10 characters, so it exceeds the limit
        // whatever the prefix length.
        const QString link = QStringLiteral("/demo?result=") + QString(int(SingleInstance::kMaxLinkBytes) + 10, QLatin1Char('x'));
        QCOMPARE(send(name, link, 1500), SingleInstance::Handover::NoAnswer);
        // Waiting 200 ms while processing events gives a late emission time to show up before the
        // count is checked.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        // The instance still answers afterwards.
        QCOMPARE(send(name, QStringLiteral("/demo")), SingleInstance::Handover::Delivered);
        QTRY_COMPARE(spy.count(), 1);
    }

    void defaultNameFollowsThePreferenceStore()
    {
        // qputenv changes the process environment, so the value set last stays in force for the
        // rest of the run.
        qputenv("ORVEL_PREFS_DIR", "/tmp/a");
        const QString a = SingleInstance::defaultName();
        qputenv("ORVEL_PREFS_DIR", "/tmp/b");
        const QString b = SingleInstance::defaultName();
        QVERIFY(a != b);
        QVERIFY(a.contains(QString::number(getuid())));
    }
};

// QTEST_GUILESS_MAIN provides a QCoreApplication, which is enough for local sockets, signal spies
// and QtConcurrent.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
