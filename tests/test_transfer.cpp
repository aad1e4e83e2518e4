// The download engine: resuming dropped transfers with ranges, the waits
// between attempts, a full disk, a restart mid-download and the queue.
#include "platform/download_queue.h"
#include "platform/file_saver.h"
#include "platform/retry_policy.h"
#include "platform/staging_file.h"
#include "test_files.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace orvel;
using namespace std::chrono_literals;
using orvel::test::await;
using orvel::test::TestHttpsServer;
using Reply = TestHttpsServer::Response;
using Ranges = TestHttpsServer::Ranges;

Q_DECLARE_METATYPE(std::vector<orvel::test::TestHttpsServer::Response>)

namespace {

std::string randomBytes(std::size_t n)
{
    std::string bytes(n, '\0');
    auto *gen = QRandomGenerator::global();
    for (auto &c : bytes)
        c = char(gen->bounded(256));
    return bytes;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? sha256(f.readAll()) : QByteArray("<unreadable>");
}

QByteArray hashOf(const std::string &bytes)
{
    return sha256(QByteArray::fromStdString(bytes));
}

// Every entry of a folder, hidden ones (a staging file) included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Short waits, so a test never sits through the real minutes.
RetryPolicy quick(std::chrono::milliseconds giveUp = 20s)
{
    RetryPolicy p;
    p.firstWait = 20ms;
    p.longestWait = 300ms;
    p.giveUpAfter = giveUp;
    p.stallTimeout = 1500ms;
    return p;
}

Reply file(const std::string &body, Ranges ranges = Ranges::Honour)
{
    Reply r{200, body, "audio/mpeg"};
    r.ranges = ranges;
    return r;
}

Reply cut(Reply r, long after)
{
    r.cutAfter = after;
    return r;
}

Reply tagged(Reply r, const std::string &etag)
{
    r.etag = etag;
    return r;
}

// The Range header of each request for a path ("" where none was sent).
QStringList rangesAsked(const TestHttpsServer &server, const std::string &path)
{
    QStringList out;
    for (const auto &r : server.requests()) {
        if (r.path == path)
            out << QString::fromStdString(r.header("Range"));
    }
    return out;
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void waitsBetweenAttempts_data();
    void waitsBetweenAttempts();
    void resumesUntilWhole_data();
    void resumesUntilWhole();
    void failsAtOnce_data();
    void failsAtOnce();
    void givesUpAfterTheCap();
    void cancelWhileWaitingLeavesNothing();
    void hostAwayForTwentySeconds();
    void goesOnAfterARestart();
    void keptRecordsStayInTheirFolder();
    void fullDisk_data();
    void fullDisk();
    void queueRunsTwoAtATime();
    void queueAddsUpProgress();

private:
    QString folder() const
    {
        const QString tag = QTest::currentDataTag() ? "/" + QString(QTest::currentDataTag()) : QString();
        return m_root.path() + "/dl/" + QTest::currentTestFunction() + tag;
    }
    QUrl url(const std::string &path) const { return QUrl("https://" + m_server->base() + QString::fromStdString(path)); }
    // A file system of 1 MB made for the test, or "" with the reason in m_noDisk.
    QString smallDisk();

    QTemporaryDir m_root;
    std::unique_ptr<TestHttpsServer> m_server;
    std::string m_source;
    QStringList m_mounts;
    QString m_noDisk;
};

void TestTransfer::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_source = randomBytes(350 * 1000);
    m_server = std::make_unique<TestHttpsServer>();
    qputenv("ORVEL_DOWNLOAD_DIR", (m_root.path() + "/default-downloads").toUtf8());
}

void TestTransfer::init()
{
    m_server->reset();
}

void TestTransfer::cleanupTestCase()
{
    m_server.reset();
    for (const QString &mount : m_mounts)
        QProcess::execute("umount", {"-l", mount});
    QVERIFY(entries(m_root.path() + "/default-downloads").isEmpty());
}

void TestTransfer::waitsBetweenAttempts_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("outageMs");
    QTest::addColumn<qint64>("waitMs"); // -1: gives up
    const qint64 min30 = 30 * 60 * 1000;
    int n = 0;
    for (qint64 s : {1, 2, 4, 8, 16, 32, 60, 60, 60}) {
        ++n;
        QTest::addRow("failure %d", n) << n << qint64(0) << s * 1000;
    }
    QTest::newRow("many failures") << 500 << qint64(1000) << qint64(60000);
    QTest::newRow("last wait shortened to the cap") << 9 << min30 - 25000 << qint64(25000);
    QTest::newRow("at the cap") << 9 << min30 << qint64(-1);
    QTest::newRow("past the cap") << 1 << min30 + 1 << qint64(-1);
}

// The real schedule: 1, 2, 4 … 60 s, given up 30 minutes without a byte.
void TestTransfer::waitsBetweenAttempts()
{
    QFETCH(int, failures);
    QFETCH(qint64, outageMs);
    QFETCH(qint64, waitMs);
    qunsetenv("ORVEL_DOWNLOAD_GIVE_UP_S");
    const RetryPolicy policy = RetryPolicy::standard();
    QCOMPARE(policy.giveUpAfter, std::chrono::milliseconds(30min));
    QCOMPARE(policy.stallTimeout, std::chrono::milliseconds(60s));
    const auto wait = policy.nextWait(failures, std::chrono::milliseconds(outageMs));
    QCOMPARE(wait ? wait->count() : -1, waitMs);

    // The setting for tests: whole seconds; nonsense leaves the 30 minutes.
    qputenv("ORVEL_DOWNLOAD_GIVE_UP_S", "7");
    QCOMPARE(RetryPolicy::standard().giveUpAfter, std::chrono::milliseconds(7s));
    for (const char *bad : {"0", "-3", "soon"}) {
        qputenv("ORVEL_DOWNLOAD_GIVE_UP_S", bad);
        QCOMPARE(RetryPolicy::standard().giveUpAfter, std::chrono::milliseconds(30min));
    }
    qunsetenv("ORVEL_DOWNLOAD_GIVE_UP_S");
}

void TestTransfer::resumesUntilWhole_data()
{
    QTest::addColumn<std::vector<Reply>>("replies");
    QTest::addColumn<QString>("expected"); // "source" or "other"
    QTest::addColumn<QStringList>("ranges");
    const std::string s = m_source;
    const std::string other = std::string(s.rbegin(), s.rend());

    QTest::newRow("cut every 120000 bytes, ranges honoured")
        << std::vector<Reply>{cut(tagged(file(s), "\"v1\""), 120000)} << "source"
        << QStringList{"", "bytes=120000-", "bytes=240000-"};
    QTest::newRow("a server that answers 200 to a range starts over")
        << std::vector<Reply>{cut(file(s, Ranges::Ignore), 120000), file(s, Ranges::Ignore)} << "source"
        << QStringList{"", "bytes=120000-"};
    QTest::newRow("the file changed: If-Range brings it whole")
        << std::vector<Reply>{cut(tagged(file(s), "\"v1\""), 120000), tagged(file(other), "\"v2\"")} << "other"
        << QStringList{"", "bytes=120000-"};
    Reply chunked = cut(file(s), 120000);
    chunked.chunked = true;
    QTest::newRow("no length announced, cut") << std::vector<Reply>{chunked, file(s)} << "source"
                                              << QStringList{"", "bytes=120000-"};
    // A range that overlaps what is held would append bytes twice: start over.
    Reply overlap{206, s.substr(100000), "audio/mpeg"};
    overlap.ranges = Ranges::Ignore;
    overlap.headers = {{"Content-Range", "bytes 100000-" + std::to_string(s.size() - 1) + "/" + std::to_string(s.size())}};
    QTest::newRow("a 206 from the wrong offset") << std::vector<Reply>{cut(file(s), 120000), overlap, file(s)}
                                                 << "source" << QStringList{"", "bytes=120000-", ""};
    QTest::newRow("a length that changed") << std::vector<Reply>{cut(file(s), 120000), file(other + "tail"), file(other)}
                                           << "other" << QStringList{"", "bytes=120000-", ""};
    QTest::newRow("416 starts over") << std::vector<Reply>{cut(file(s), 120000), Reply{416, "", "text/plain"}, file(s)}
                                     << "source" << QStringList{"", "bytes=120000-", ""};
    QTest::newRow("5xx, 429 and 408 heal") << std::vector<Reply>{{503, "busy"}, {500, "oops"}, {429, "slow down"},
                                                                  {408, "timeout"}, file(s)}
                                           << "source" << QStringList{"", "", "", "", ""};
    Reply late = file(s);
    late.delayMs = 2500;
    QTest::newRow("a stall past the time-out") << std::vector<Reply>{late, file(s)} << "source" << QStringList{"", ""};
}

// Whatever the drops, the file ends byte for byte the source, with nothing
// appended twice, under its name only, and each new request asks for the
// bytes that follow what is held.
void TestTransfer::resumesUntilWhole()
{
    QFETCH(std::vector<Reply>, replies);
    QFETCH(QString, expected);
    QFETCH(QStringList, ranges);
    m_server->onGetSequence("/ep.mp3", replies);
    auto handle = std::make_shared<DownloadHandle>();
    QSignalSpy retries(handle.get(), &DownloadHandle::retrying);
    const QString path = await(FileSaver::save(url("/ep.mp3"), "讲道.mp3", handle, folder(), quick()));

    QCOMPARE(path, folder() + "/讲道.mp3");
    const std::string want = expected == "source" ? m_source : std::string(m_source.rbegin(), m_source.rend());
    QCOMPARE(QFileInfo(path).size(), qint64(want.size()));
    QCOMPARE(fileHash(path), hashOf(want));
    QCOMPARE(entries(folder()), QStringList{"讲道.mp3"});
    QCOMPARE(rangesAsked(*m_server, "/ep.mp3"), ranges);
    QCOMPARE(retries.count(), ranges.size() - 1);
    QCOMPARE(handle->phase(), DownloadHandle::Phase::Done);
}

void TestTransfer::failsAtOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("why");
    QTest::newRow("404") << 404 << "status 404";
    QTest::newRow("403") << 403 << "status 403";
    QTest::newRow("410") << 410 << "status 410";
}

// A missing file will not heal: one request, the failure, no file.
void TestTransfer::failsAtOnce()
{
    QFETCH(int, status);
    QFETCH(QString, why);
    m_server->onGet("/gone.mp3", {status, "no", "text/plain"});
    try {
        await(FileSaver::save(url("/gone.mp3"), "gone.mp3", nullptr, folder(), quick()));
        QFAIL("a missing file was stored");
    } catch (const DownloadError &e) {
        QVERIFY2(QString(e.what()).contains(why), e.what());
    }
    QCOMPARE(m_server->count("GET", "/gone.mp3"), 1);
    QCOMPARE(entries(folder()), QStringList());
}

// A host that keeps failing is given up once nothing came for the cap, with
// a message that says so and why; nothing is left.
void TestTransfer::givesUpAfterTheCap()
{
    m_server->onGetSequence("/ep.mp3", {cut(file(m_source), 50000), {500, "down"}});
    auto handle = std::make_shared<DownloadHandle>();
    QSignalSpy retries(handle.get(), &DownloadHandle::retrying);
    try {
        await(FileSaver::save(url("/ep.mp3"), "ep.mp3", handle, folder(), quick(1500ms)));
        QFAIL("a failing host was waited for without end");
    } catch (const DownloadError &e) {
        QVERIFY2(QString(e.what()).startsWith("gave up after 1 s without progress: ") &&
                     QString(e.what()).contains("status 500"),
                 e.what());
    }
    QVERIFY(retries.count() >= 3);
    QCOMPARE(handle->phase(), DownloadHandle::Phase::Failed);
    QCOMPARE(entries(folder()), QStringList());
}

void TestTransfer::cancelWhileWaitingLeavesNothing()
{
    m_server->onGetSequence("/ep.mp3", {cut(file(m_source), 50000), {503, "busy"}});
    RetryPolicy policy = quick();
    policy.firstWait = policy.longestWait = 10min;
    auto handle = std::make_shared<DownloadHandle>();
    connect(handle.get(), &DownloadHandle::retrying, this, [&] { QTimer::singleShot(200, handle.get(), [&] { handle->cancel(); }); });
    QVERIFY_THROWS_EXCEPTION(DownloadCancelled,
                             await(FileSaver::save(url("/ep.mp3"), "ep.mp3", handle, folder(), policy)));
    QCOMPARE(handle->phase(), DownloadHandle::Phase::Cancelled);
    QCOMPARE(m_server->count("GET", "/ep.mp3"), 1);
    QCOMPARE(entries(folder()), QStringList());
}

// The host goes away midway for 20 s (connections dropped, the port
// refusing) and comes back on the same port: the transfer waits and goes on.
void TestTransfer::hostAwayForTwentySeconds()
{
    Reply slow = tagged(file(m_source), "\"v1\"");
    slow.bytesPerSecond = 100000;
    m_server->onGet("/ep.mp3", slow);
    RetryPolicy policy = quick(60s);
    policy.longestWait = 2s;
    auto handle = std::make_shared<DownloadHandle>();
    qint64 held = 0;
    connect(handle.get(), &DownloadHandle::progress, this, [&](qint64 r, qint64) { held = r; });
    QSignalSpy retries(handle.get(), &DownloadHandle::retrying);
    QSignalSpy done(handle.get(), &DownloadHandle::done);
    auto task = FileSaver::save(url("/ep.mp3"), "ep.mp3", handle, folder(), policy);
    QTRY_VERIFY_WITH_TIMEOUT(held > 50000, 20000);
    m_server->stop();
    QTest::qWait(20000);
    QVERIFY2(retries.count() >= 5, qPrintable(QString::number(retries.count())));
    QVERIFY(!handle->isFinished());
    QVERIFY(!QFileInfo::exists(folder() + "/ep.mp3"));
    QVERIFY(m_server->start());
    const QString path = await(std::move(task));
    QCOMPARE(fileHash(path), hashOf(m_source));
    QCOMPARE(entries(folder()), QStringList{"ep.mp3"});
    const QStringList asked = rangesAsked(*m_server, "/ep.mp3");
    QCOMPARE(asked.first(), QString());
    QVERIFY2(asked.last().startsWith("bytes=") && asked.last() != "bytes=0-", qPrintable(asked.join(',')));
}

// A quit mid-body keeps the staging file and a record of it; the next start
// goes on from the bytes it holds, and the file ends whole.
void TestTransfer::goesOnAfterARestart()
{
    Reply slow = tagged(file(m_source), "\"v1\"");
    slow.bytesPerSecond = 150000;
    m_server->onGet("/ep.mp3", slow);
    QByteArray kept;
    {
        DownloadQueue first(2, quick());
        auto handle = first.enqueue(DownloadRequest{url("/ep.mp3"), "讲道.mp3", folder()});
        QTRY_VERIFY_WITH_TIMEOUT(handle->record().held > 60000, 20000);
        const auto pending = first.pending();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].etag, QByteArray("\"v1\""));
        QCOMPARE(pending[0].total, qint64(m_source.size()));
        // What a caller persists; then the queue goes as a quit takes it.
        kept = QJsonDocument(pending[0].toJson()).toJson();
    }
    // What was in flight lands on the event loop; nothing is written after the quit.
    QTest::qWait(300);
    const QStringList left = entries(folder());
    QCOMPARE(left, QStringList{".讲道.mp3.orvel-part"});
    const qint64 heldAtQuit = QFileInfo(folder() + "/" + left[0]).size();
    QVERIFY(heldAtQuit > 60000 && heldAtQuit < qint64(m_source.size()));
    QTest::qWait(300);
    QCOMPARE(QFileInfo(folder() + "/" + left[0]).size(), heldAtQuit);

    // The next start: the record read back, the same staging file.
    const auto record = TransferRecord::fromJson(QJsonDocument::fromJson(kept).object());
    QVERIFY(record);
    QCOMPARE(QFileInfo(record->stagingPath).fileName(), left[0]);
    m_server->onGet("/ep.mp3", tagged(file(m_source), "\"v1\""));
    const int before = int(m_server->requests().size());
    DownloadQueue again(2, quick());
    auto handle = again.resume(*record);
    const QString path = await(DownloadQueue::outcome(handle));
    QCOMPARE(path, folder() + "/讲道.mp3");
    QCOMPARE(fileHash(path), hashOf(m_source));
    QCOMPARE(entries(folder()), QStringList{"讲道.mp3"});
    const auto requests = m_server->requests();
    QCOMPARE(int(requests.size()), before + 1);
    QCOMPARE(QString::fromStdString(requests.back().header("Range")), QString("bytes=%1-").arg(heldAtQuit));
    QCOMPARE(QString::fromStdString(requests.back().header("If-Range")), QString("\"v1\""));

    // A quit between the last byte and the rename: the server says the
    // range starts past the end, and the file is complete as it is.
    orvel::test::writeFile(folder() + "/.whole.mp3.orvel-part", QByteArray::fromStdString(m_source));
    TransferRecord whole{url("/ep.mp3"), "whole.mp3", folder(), folder() + "/.whole.mp3.orvel-part",
                         qint64(m_source.size()), qint64(m_source.size()), "\"v1\"", {}};
    const QString wholePath = await(FileSaver::resume(whole, nullptr, quick()));
    QCOMPARE(fileHash(wholePath), hashOf(m_source));
    QCOMPARE(m_server->requests().back().header("Range"), "bytes=" + std::to_string(m_source.size()) + "-");
    QCOMPARE(entries(folder()), (QStringList{"whole.mp3", "讲道.mp3"}));
}

// A kept record is outside input: its staging path cannot lead out of its
// folder or to something that is not a staging file.
void TestTransfer::keptRecordsStayInTheirFolder()
{
    m_server->onGet("/ep.mp3", file(m_source));
    const QString outside = m_root.path() + "/outside";
    orvel::test::writeFile(outside + "/.victim.orvel-part", "keep me");
    orvel::test::writeFile(folder() + "/notes.txt", "keep me too");
    for (const QString &staging : {outside + "/.victim.orvel-part", folder() + "/../outside/.victim.orvel-part",
                                   folder() + "/notes.txt"}) {
        TransferRecord r{url("/ep.mp3"), "ep.mp3", folder(), staging, 7, qint64(m_source.size()), {}, {}};
        const QString path = await(FileSaver::resume(r, nullptr, quick()));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder()).canonicalPath());
        QCOMPARE(fileHash(path), hashOf(m_source));
        QVERIFY(QFile::remove(path));
    }
    QCOMPARE(entries(outside), QStringList{".victim.orvel-part"});
    QCOMPARE(entries(folder()), QStringList{"notes.txt"});
    QFile victim(outside + "/.victim.orvel-part");
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("keep me"));

    // Left-over staging files go, except those a kept record names.
    orvel::test::writeFile(folder() + "/.a.mp3.orvel-part", "a");
    orvel::test::writeFile(folder() + "/.b.mp3.orvel-part", "b");
    QCOMPARE(FileSaver::removeStaleStaging(folder(), {folder() + "/.b.mp3.orvel-part"}), 1);
    QCOMPARE(entries(folder()), (QStringList{".b.mp3.orvel-part", "notes.txt"}));
}

QString TestTransfer::smallDisk()
{
    const QString mount = m_root.path() + "/small-" + QString::number(m_mounts.size());
    QDir().mkpath(mount);
    QProcess p;
    p.start("mount", {"-t", "tmpfs", "-o", "size=1m", "orvel-test", mount});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_noDisk = "cannot mount a 1 MB tmpfs (needs root and CAP_SYS_ADMIN): " +
                   QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return {};
    }
    m_mounts << mount;
    return mount;
}

void TestTransfer::fullDisk_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("length announced: refused before writing") << true;
    QTest::newRow("no length: the write that meets the end") << false;
}

// A full disk fails that download with "磁盘空间不足" and removes its bytes;
// the download beside it in the queue goes on and completes.
void TestTransfer::fullDisk()
{
    QFETCH(bool, announced);
    const QString disk = smallDisk();
    if (disk.isEmpty())
        QSKIP(qPrintable(m_noDisk));
    const std::string big = randomBytes(2 * 1024 * 1024);
    Reply bigReply = file(big);
    bigReply.chunked = !announced;
    m_server->onGet("/big.mp3", bigReply);
    Reply small = file(m_source);
    small.bytesPerSecond = 700000;
    m_server->onGet("/ep.mp3", small);

    DownloadQueue queue(2, quick());
    auto full = queue.enqueue(DownloadRequest{url("/big.mp3"), "big.mp3", disk});
    auto other = queue.enqueue(DownloadRequest{url("/ep.mp3"), "ep.mp3", folder()});
    QSignalSpy written(full.get(), &DownloadHandle::progress);
    QTRY_VERIFY_WITH_TIMEOUT(full->isFinished(), 20000);
    // An announced length that cannot fit is refused before a byte is written.
    if (announced)
        QVERIFY(written.isEmpty());
    QCOMPARE(full->phase(), DownloadHandle::Phase::Failed);
    QCOMPARE(full->error(), QString("磁盘空间不足"));
    QVERIFY(!other->isFinished());
    QCOMPARE(entries(disk), QStringList());
    QCOMPARE(m_server->count("GET", "/big.mp3"), 1);
    const QString path = await(DownloadQueue::outcome(other));
    QCOMPARE(fileHash(path), hashOf(m_source));
}

// At most two at a time, in their order, the next as soon as one ends; a
// download cancelled while it waits its turn is never asked for.
void TestTransfer::queueRunsTwoAtATime()
{
    Reply slow = file(m_source);
    slow.bytesPerSecond = 1000000;
    for (const char *path : {"/1.mp3", "/2.mp3", "/3.mp3", "/4.mp3", "/5.mp3"})
        m_server->onGet(path, slow);
    DownloadQueue queue(2, quick());
    int most = 0;
    connect(&queue, &DownloadQueue::changed, this, [&] { most = std::max(most, queue.runningCount()); });
    QStringList started;
    QList<DownloadRequest> batch;
    for (int i = 1; i <= 5; ++i)
        batch << DownloadRequest{url(QString("/%1.mp3").arg(i).toStdString()), QString("%1.mp3").arg(i), folder()};
    const auto handles = queue.enqueue(batch);
    for (int i = 0; i < handles.size(); ++i)
        connect(handles[i].get(), &DownloadHandle::started, this, [&started, i] { started << QString::number(i + 1); });
    QCOMPARE(queue.runningCount(), 2);
    QCOMPARE(queue.queuedCount(), 3);
    QCOMPARE(handles[0]->phase(), DownloadHandle::Phase::Running);
    QCOMPARE(handles[2]->phase(), DownloadHandle::Phase::Queued);
    handles[3]->cancel();
    QCOMPARE(handles[3]->phase(), DownloadHandle::Phase::Cancelled);
    QCOMPARE(queue.pending().size(), 4);

    for (int i : {0, 1, 2, 4})
        await(DownloadQueue::outcome(handles[i]));
    QCOMPARE(most, 2);
    QCOMPARE(started, (QStringList{"3", "5"}));
    QCOMPARE(m_server->count("GET", "/4.mp3"), 0);
    QCOMPARE(entries(folder()), (QStringList{"1.mp3", "2.mp3", "3.mp3", "5.mp3"}));
    QVERIFY(queue.pending().isEmpty());
}

// One overall progress: bytes held over the bytes announced; unknown while
// a host has not said how long its file is, known again once it is stored.
void TestTransfer::queueAddsUpProgress()
{
    Reply slow = file(m_source);
    slow.bytesPerSecond = 1000000;
    m_server->onGet("/a.mp3", slow);
    Reply unsized = slow;
    unsized.chunked = true;
    m_server->onGet("/b.mp3", unsized);
    m_server->onGet("/c.mp3", slow);
    DownloadQueue queue(2, quick());
    const qint64 n = qint64(m_source.size());
    auto a = queue.enqueue(DownloadRequest{url("/a.mp3"), "a.mp3", folder()});
    auto c = queue.enqueue(DownloadRequest{url("/c.mp3"), "c.mp3", folder(), n});
    // c waits with the length its caller knew; a announces its own.
    QTRY_COMPARE_WITH_TIMEOUT(queue.bytesTotal(), 2 * n, 10000);
    await(DownloadQueue::outcome(a));
    await(DownloadQueue::outcome(c));
    QCOMPARE(queue.bytesDone(), 2 * n);

    // A new run starts afresh; a host that does not say makes it unknown.
    auto b = queue.enqueue(DownloadRequest{url("/b.mp3"), "b.mp3", folder()});
    auto a2 = queue.enqueue(DownloadRequest{url("/a.mp3"), "a2.mp3", folder()});
    QCOMPARE(queue.bytesTotal(), qint64(-1));
    QList<qint64> done;
    connect(&queue, &DownloadQueue::changed, this, [&] { done << queue.bytesDone(); });
    await(DownloadQueue::outcome(b));
    await(DownloadQueue::outcome(a2));
    QCOMPARE(queue.bytesTotal(), 2 * n);
    QCOMPARE(queue.bytesDone(), 2 * n);
    QVERIFY(std::is_sorted(done.begin(), done.end()));

    // A failed download leaves the sums.
    m_server->onGet("/missing.mp3", {404, "no", "text/plain"});
    auto gone = queue.enqueue(DownloadRequest{url("/missing.mp3"), "m.mp3", folder(), 999});
    QVERIFY_THROWS_EXCEPTION(DownloadError, await(DownloadQueue::outcome(gone)));
    QCOMPARE(queue.bytesTotal(), 0);
}

ORVEL_TEST_MAIN(TestTransfer)
#include "test_transfer.moc"
