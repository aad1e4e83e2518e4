// Downloads: the file saver, the download of a song row and the downloads list.
#include "blocs/abp_mark_bloc.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "platform/file_saver.h"
#include "downloads/downloads.h"
#include "services_process.h"
#include "test_files.h"
#include "test_main.h"
#include "downloads/download_util.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <QSignalSpy>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

using namespace orvel;
using orvel::test::await;
using orvel::test::ServicesProcess;
using orvel::test::TestHttpsServer;

namespace {

// Key of the downloaded-song counter in the JSON that /analytics/summary returns; markCount reads
// that counter.
const std::string kDownloadedMark = "/analytics/api/app/song/mark-song-downloaded";

// Each byte is drawn from 0..255, so a truncated, shifted or reordered copy will not compare equal
// to the served content by chance.
QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, '\0');
    auto *gen = QRandomGenerator::global();
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(gen->bounded(256));
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields a non-empty marker, so comparing it with the served
    // bytes fails with a visible value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every entry of a folder, hidden ones (a left-over .part file) included.
QStringList entries(const QString &folder)
{
    // NoDotAndDotDot keeps "." and ".." out, and sorting by name makes the result comparable to
    // fixed lists; for example "福音 (1).mp3" sorts before "福音.mp3" because a space comes before a
    // dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// One call of the toast callback, kept in arrival order so the start and the end toasts can be
// checked separately.
struct Toast {
    QString text;
    int ms = 0;
};

} // namespace

// QtTest runs the private slots in declaration order, calling init before each one; all tests
// share one services process, one HTTPS server and one temporary root.
class TestDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void storesTheServedBytesAndMarksOnce();
    void failuresLeaveNothing_data();
    void failuresLeaveNothing();
    void sameRowTwice();
    void plainNames_data();
    void plainNames();
    void cancelMidwayLeavesNoFile();
    void onlyAStallDropsALongDownload();
    void resumesFromTheServicesUnderACut();
    void batchWaitsItsTurn();
    void folderSetting();

private:
    // Each test function gets its own folder, so leftovers from one test cannot satisfy another's
    // entries() checks; all data rows of a data-driven test share that folder.
    QString folder() const { return m_root.path() + "/downloads/" + QTest::currentTestFunction(); }
    QString servicesUrl(const QString &path) const { return "https://" + m_services->base() + path; }
    int markCount();
    Song song(const QString &path) const;

    // Holds state/ (TLS files), content/ (served files), downloads/ and names/; it is deleted with
    // the object.
    QTemporaryDir m_root;
    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<TestHttpsServer> m_server;
    // 300 KiB served as tlpc240101.mp3; the downloaded files are compared with these bytes.
    QByteArray m_episode;
    // 24 MiB (25,165,824 bytes), large enough to be seen midway at 8 MB/s and to cross the
    // 5,000,000-byte cut several times.
    QByteArray m_big;
};

void TestDownload::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString state = m_root.path() + "/state";
    const QString tls = QString::fromStdString(TestHttpsServer::defaultCertDir());
    // The TLS files must be in the state folder before the services start, so their server
    // presents a certificate the process already trusts.
    QDir().mkpath(state + "/tls");
    for (const char *name : {"ca.pem", "server.pem", "server-key.pem"})
        QVERIFY(QFile::copy(tls + "/" + name, state + "/tls/" + name));
    m_episode = randomBytes(300 * 1024);
    m_big = randomBytes(24 * 1024 * 1024);
    // Content is written before the services start, so every path exists from the first request
    // on.
    orvel::test::writeFile(m_root.path() + "/content/cdn/audio/ep/tlpc240101.mp3", m_episode);
    orvel::test::writeFile(m_root.path() + "/content/cdn/audio/ep/big.mp3", m_big);
    orvel::test::writeFile(m_root.path() + "/content/clips/a.mp3", randomBytes(64 * 1024));
    m_services = std::make_unique<ServicesProcess>();
    QVERIFY(m_services->start(state, m_root.path() + "/content", true));
    // Every later download and mark in this process uses the services' base through this variable.
    qputenv("ORVEL_HOSTS", m_services->base().toUtf8());
    // Nothing may land in a real download folder, whatever a test forgets.
    qputenv("ORVEL_DOWNLOAD_DIR", (m_root.path() + "/default-downloads").toUtf8());
    m_server = std::make_unique<TestHttpsServer>();
}

void TestDownload::init()
{
    // Resets shared configuration and any routes a previous test registered, such as /a.mp3, so
    // each test starts from the same point.
    GlobalCdnConfig::reset();
    m_server->reset();
}

void TestDownload::cleanupTestCase()
{
    // stop() is only called when the services were created, so a failed initTestCase does not
    // crash here.
    if (m_services)
        QVERIFY(m_services->stop());
    // The default folder was never used by a test that names its own.
    QVERIFY(entries(m_root.path() + "/default-downloads").isEmpty());
}

int TestDownload::markCount()
{
    // Returns -1 when the summary cannot be fetched and 0 when the counter has not appeared yet.
    auto res = m_services->client()->Get("/analytics/summary");
    if (!res || res->status != 200)
        return -1;
    const auto counts = nlohmann::json::parse(res->body);
    return counts.contains(kDownloadedMark) ? counts[kDownloadedMark].get<int>() : 0;
}

Song TestDownload::song(const QString &path) const
{
    // Only the path varies between tests; the id, album and artist stay fixed.
    Song s;
    s.id = 4242;
    s.albumId = 7;
    s.artistName = QStringLiteral("讲员");
    s.path = path;
    return s;
}

void TestDownload::storesTheServedBytesAndMarksOnce()
{
    // Counting from the current value makes the check independent of marks sent by earlier tests.
    const int marksBefore = markCount();
    auto marks = AbpMarkBloc::create();
    QStringList markStates;
    marks->observe([&](const BlocBase::StatePtr &s) { markStates << s->kind(); });

    Downloads list;
    QSignalSpy toasts(&list, &Downloads::toastRequested);
    QList<double> progress;
    // Each dataChanged adds the row's current progress, showing that progress was reported before
    // completion.
    connect(&list, &Downloads::dataChanged, this, [&](const QModelIndex &i) {
        progress << list.data(i, Downloads::ProgressRole).toDouble();
    });
    list.download(song(servicesUrl("/cdn/audio/ep/tlpc240101.mp3")), "讲员-2024.01.01.mp3", marks, folder());
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.runningCount(), 1);
    // The row is already "running" when download() returns, before the event loop has run.
    QCOMPARE(list.data(list.index(0), Downloads::StateRole).toString(), QString("running"));
    QTRY_COMPARE_WITH_TIMEOUT(list.runningCount(), 0, 20000);

    const QString path = folder() + "/讲员-2024.01.01.mp3";
    QCOMPARE(list.data(list.index(0), Downloads::StateRole).toString(), QString("done"));
    QCOMPARE(list.data(list.index(0), Downloads::PathRole).toString(), path);
    QCOMPARE(list.data(list.index(0), Downloads::ProgressRole).toDouble(), 1.0);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(readAll(path), m_episode);
    QCOMPARE(entries(folder()), QStringList{"讲员-2024.01.01.mp3"});

    // Exactly two toasts are expected: the start notice lasting 5000 ms and the success notice
    // with the full path lasting 3000 ms.
    QCOMPARE(toasts.count(), 2);
    QCOMPARE(toasts[0][0].toString(), QString("音频下载中，请耐心等待音频下载完成..."));
    QCOMPARE(toasts[0][1].toInt(), 5000);
    QCOMPARE(toasts[1][0].toString(), "音频成功下载到目录：" + path);
    QCOMPARE(toasts[1][1].toInt(), 3000);

    // A successful download drives the mark bloc through Loading and then Loaded exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(markStates, (QStringList{"AbpMarkLoading", "AbpMarkLoaded"}), 10000);
    QCOMPARE(markCount(), marksBefore + 1);
}

void TestDownload::failuresLeaveNothing_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("status");
    // Every row uses -1 here; the value only reaches the server response in the "server" branch.
    QTest::addColumn<long>("cutAfter");
    QTest::addColumn<QString>("why");
    // A dead host and a 503 are tried again, here given up after 2 s.
    QTest::newRow("404") << "server" << 404 << -1L << "status 404";
    // Nothing listens on port 1, so the connection is refused and retried until the 2 s give-up.
    QTest::newRow("dead host") << "127.0.0.1:1" << 0 << -1L << "gave up after 2 s without progress: request failed: https://127.0.0.1:1/a.mp3: Connection refused";
    QTest::newRow("not https") << "http" << 0 << -1L << "only https";
    // Only the start of the services' address is matched, since their port changes from run to
    // run.
    QTest::newRow("forced 503 on the services") << "services" << 503 << -1L << "gave up after 2 s without progress: request failed: https://127.0.0.1";
}

void TestDownload::failuresLeaveNothing()
{
    QFETCH(QString, where);
    QFETCH(int, status);
    QFETCH(long, cutAfter);
    QFETCH(QString, why);
    QString url;
    if (where == "server") {
        // The 404 carries a 300,000-byte body, so the check also proves that an error body is
        // never stored as the file.
        TestHttpsServer::Response response{status, std::string(300000, 'a'), "audio/mpeg"};
        response.cutAfter = cutAfter;
        m_server->onGet("/a.mp3", response);
        url = "https://" + m_server->base() + "/a.mp3";
    } else if (where == "services") {
        auto control = m_services->client();
        // The services answer 503 for this path until /__control/reset.
        const auto set = control->Post("/__control", R"({"path": "/cdn/audio/ep/tlpc240101.mp3", "status": 503})",
                                       "application/json");
        QVERIFY(set && set->status == 200);
        url = servicesUrl("/cdn/audio/ep/tlpc240101.mp3");
    } else if (where == "http") {
        url = "http://" + m_server->base() + "/a.mp3";
    } else {
        // Any other value of "where" is used as host:port.
        url = "https://" + where + "/a.mp3";
    }

    auto marks = AbpMarkBloc::create();
    QStringList markStates;
    marks->observe([&](const BlocBase::StatePtr &s) { markStates << s->kind(); });
    QList<Toast> toasts;
    // Calls downloadSong directly instead of going through Downloads; the lambda records each
    // toast so its text and duration can be checked.
    DownloadContext context{marks, [&](const QString &t, int ms) { toasts << Toast{t, ms}; }, nullptr, folder(), {}};
    // Shortens the give-up to 2 s, which is the "2 s" expected in the reasons; it is unset
    // straight after so other tests keep their defaults.
    qputenv("ORVEL_DOWNLOAD_GIVE_UP_S", "2");
    const auto path = await(downloadSong(song(url), "x.mp3", context));
    qunsetenv("ORVEL_DOWNLOAD_GIVE_UP_S");
    // The forced 503 is removed before any assertion can fail, so a failure here cannot break
    // later tests that fetch the same path.
    if (where == "services")
        QVERIFY(m_services->client()->Post("/__control/reset", "", "application/json"));

    QVERIFY(!path);
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts[0].text, QString("音频下载中，请耐心等待音频下载完成..."));
    QVERIFY2(toasts[1].text.startsWith("音频下载失败") && toasts[1].text.contains(why), qPrintable(toasts[1].text));
    QCOMPARE(toasts[1].ms, 3000);
    // No file and no partial file may remain after any of these failures.
    QCOMPARE(entries(folder()), QStringList());
    // Gives a late mark time to arrive before checking that none was sent.
    QTest::qWait(100);
    QCOMPARE(markStates, QStringList());
}

void TestDownload::sameRowTwice()
{
    // A name already taken by an older file, then two presses of the same row.
    orvel::test::writeFile(folder() + "/福音 (1).mp3", "older");
    Downloads list;
    const Song s = song(servicesUrl("/cdn/audio/ep/tlpc240101.mp3"));
    list.download(s, "福音.mp3", nullptr, folder());
    list.download(s, "福音.mp3", nullptr, folder());
    // Both presses run at the same time and are counted as two rows.
    QCOMPARE(list.runningCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(list.runningCount(), 0, 20000);
    // "福音.mp3" is free and "福音 (1).mp3" already exists, so the second file gets "(2)" and the
    // older file keeps its content.
    QCOMPARE(entries(folder()), (QStringList{"福音 (1).mp3", "福音 (2).mp3", "福音.mp3"}));
    QCOMPARE(readAll(folder() + "/福音.mp3"), m_episode);
    QCOMPARE(readAll(folder() + "/福音 (2).mp3"), m_episode);
    QCOMPARE(readAll(folder() + "/福音 (1).mp3"), QByteArray("older"));
    QStringList names{list.data(list.index(0), Downloads::NameRole).toString(),
                      list.data(list.index(1), Downloads::NameRole).toString()};
    // Sorted because the test does not depend on which press got which name.
    names.sort();
    QCOMPARE(names, (QStringList{"福音 (2).mp3", "福音.mp3"}));
}

void TestDownload::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("parent folder") << "../x.mp3" << "x.mp3";
    // Separators and parent parts are dropped and the remaining parts are joined, so
    // "../../..//etc/x.mp3" becomes "etcx.mp3".
    QTest::newRow("deeper parents") << "../../..//etc/x.mp3" << "etcx.mp3";
    QTest::newRow("separator") << "a/b.mp3" << "ab.mp3";
    QTest::newRow("backslashes") << "..\\..\\evil.mp3" << "evil.mp3";
    QTest::newRow("absolute") << "/tmp/abs.mp3" << "tmpabs.mp3";
    // Names with nothing usable left fall back to "audio.mp3".
    QTest::newRow("empty") << "" << "audio.mp3";
    QTest::newRow("only dots") << "..." << "audio.mp3";
    QTest::newRow("only parents") << "../.." << "audio.mp3";
    QTest::newRow("control characters") << QString("a\x01\tb\n\r\x7f") + QChar(0x85) + ".mp3" << "ab.mp3";
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b.mp3" << "ab.mp3";
    QTest::newRow("spaces around") << "  讲员-星期一.mp3 " << "讲员-星期一.mp3";
    QTest::newRow("dots inside a name") << "a..b.mp3" << "ab.mp3";
    // 300 characters are cut to 65 and the extension is kept.
    QTest::newRow("long name") << QString(300, QChar(0x798F)) + ".mp3" << QString(65, QChar(0x798F)) + ".mp3";
}

void TestDownload::plainNames()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QCOMPARE(FileSaver::plainFileName(name), stored);
    // An already-plain name must pass through unchanged.
    QCOMPARE(FileSaver::plainFileName(stored), stored);

    // The real thing: the file lands in the folder under that name, nowhere else.
    const QString base = m_root.path() + "/names/" + QTest::currentDataTag();
    const QString inside = base + "/in/deep";
    // The target two levels deep does not exist yet, so save() must create it.
    const auto path = await(FileSaver::save(QUrl(servicesUrl("/cdn/audio/ep/tlpc240101.mp3")), name, nullptr, inside));
    QCOMPARE(path, inside + "/" + stored);
    QCOMPARE(readAll(path), m_episode);
    QCOMPARE(entries(inside), QStringList{stored});
    // Each level holds only the next one, so no file escaped upward.
    QCOMPARE(entries(base + "/in"), QStringList{"deep"});
    QCOMPARE(entries(base), QStringList{"in"});
}

void TestDownload::cancelMidwayLeavesNoFile()
{
    auto marks = AbpMarkBloc::create();
    QStringList markStates;
    marks->observe([&](const BlocBase::StatePtr &s) { markStates << s->kind(); });
    Downloads list;
    QSignalSpy toasts(&list, &Downloads::toastRequested);
    // Starts below zero so the later check fails if no midway progress was ever seen.
    double seen = -2;
    connect(&list, &Downloads::dataChanged, this, [&](const QModelIndex &i) {
        const double p = list.data(i, Downloads::ProgressRole).toDouble();
        if (list.data(i, Downloads::StateRole).toString() == "running" && p > 0 && p < 1) {
            seen = p;
            // Cancels from inside the progress signal at the first value strictly between 0 and 1.
            list.cancel(i.row());
        }
    });
    // Slow enough (8 MB/s) that the transfer is seen midway on any machine.
    const auto slow = m_services->client()->Post(
        "/__control", R"({"path": "/cdn/audio/ep/big.mp3", "bytesPerSecond": 8000000})", "application/json");
    // At 8,000,000 B/s the 25,165,824 bytes take about 3 s.
    QVERIFY(slow && slow->status == 200);
    list.download(song(servicesUrl("/cdn/audio/ep/big.mp3")), "big.mp3", marks, folder());
    QTRY_COMPARE_WITH_TIMEOUT(list.runningCount(), 0, 20000);
    // The throttle is removed before the assertions, so a failure does not slow later tests.
    QVERIFY(m_services->client()->Post("/__control/reset", "", "application/json"));
    QVERIFY2(seen > 0 && seen < 1, "cancelled while bytes were arriving");
    QCOMPARE(list.data(list.index(0), Downloads::StateRole).toString(), QString("cancelled"));
    QCOMPARE(entries(folder()), QStringList());
    // Two toasts are expected: the start notice and a failure notice for the cancel.
    QCOMPARE(toasts.count(), 2);
    QVERIFY(toasts[1][0].toString().startsWith("音频下载失败"));
    QTest::qWait(100);
    QCOMPARE(markStates, QStringList());

    // A row that has ended cannot be cancelled, and ended rows can be cleared.
    list.cancel(0);
    list.cancel(5);
    list.clearFinished();
    QCOMPARE(list.count(), 0);
}

// The live stream never ends and arrives at a listening pace: it runs well past
// the stall time-out without being cut, while a server that sends nothing is
// dropped and tried again until the give-up.
void TestDownload::onlyAStallDropsALongDownload()
{
    using namespace std::chrono_literals;
    RetryPolicy policy;
    policy.stallTimeout = 1000ms;
    auto handle = std::make_shared<DownloadHandle>();
    qint64 received = 0;
    connect(handle.get(), &DownloadHandle::progress, this, [&](qint64 r, qint64) { received = r; });
    // Cancels the endless stream after 3 s; the clock check at ≥2500 ms shows it ran well past the
    // 1000 ms stall limit without being dropped.
    QTimer::singleShot(3000, handle.get(), [&] { handle->cancel(); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(DownloadCancelled, await(FileSaver::save(QUrl(servicesUrl("/live/lumetra.mp3")),
                                                                      "live.mp3", handle, folder(), policy)));
    QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
    // More than 256 KiB must arrive before the cancel, so data was actually flowing.
    QVERIFY2(received > 256 * 1024, qPrintable(QString::number(received)));
    // A cancelled save leaves nothing in the folder.
    QCOMPARE(entries(folder()), QStringList());

    m_server->onGet("/slow.mp3", {200, "late", "audio/mpeg", 3000});
    policy.stallTimeout = 800ms;
    // The give-up and stall values are what the expected message reports: 1 s and 800 ms.
    policy.giveUpAfter = 1s;
    try {
        await(FileSaver::save(QUrl("https://" + m_server->base() + "/slow.mp3"), "slow.mp3", nullptr, folder(), policy));
        // Reached only if save() returned instead of throwing.
        QFAIL("a download that receives nothing went on");
    } catch (const DownloadError &e) {
        QCOMPARE(QString(e.what()), QString("gave up after 1 s without progress: nothing received for 800 ms"));
    }
    QCOMPARE(entries(folder()), QStringList());
}

// The stand-in services answer ranges: a file cut every 5 MB comes whole
// through the downloads list, whose row says it waits to try again.
void TestDownload::resumesFromTheServicesUnderACut()
{
    // The services cut the transfer at every 5,000,000 bytes, so 25,165,824 bytes cross the cut
    // five times before finishing.
    const auto set = m_services->client()->Post("/__control", R"({"path": "/cdn/audio/ep/big.mp3", "cut": 5000000})",
                                                "application/json");
    QVERIFY(set && set->status == 200);
    Downloads list;
    QStringList notes;
    connect(&list, &Downloads::dataChanged, this, [&](const QModelIndex &i) {
        const QString note = list.data(i, Downloads::NoteRole).toString();
        // Only distinct notes are kept, so one entry means every retry showed the same 1-second
        // wait.
        if (!note.isEmpty() && !notes.contains(note))
            notes << note;
    });
    list.download(song(servicesUrl("/cdn/audio/ep/big.mp3")), "big.mp3", nullptr, folder());
    // Allows 60 s for the repeated cuts and retries.
    QTRY_COMPARE_WITH_TIMEOUT(list.runningCount(), 0, 60000);
    QVERIFY(m_services->client()->Post("/__control/reset", "", "application/json"));
    QCOMPARE(list.data(list.index(0), Downloads::StateRole).toString(), QString("done"));
    QCOMPARE(readAll(folder() + "/big.mp3"), m_big);
    QCOMPARE(entries(folder()), QStringList{"big.mp3"});
    QCOMPARE(notes, QStringList{"网络中断，1 秒后重试"});
}

// A batch runs two at a time; the third row waits its turn and says so. Each
// stored file sends its mark; the batch adds up into one overall progress.
void TestDownload::batchWaitsItsTurn()
{
    const int marksBefore = markCount();
    auto marks = AbpMarkBloc::create();
    const auto slow = m_services->client()->Post(
        "/__control", R"({"path": "/cdn/audio/ep/tlpc240101.mp3", "bytesPerSecond": 600000})", "application/json");
    QVERIFY(slow && slow->status == 200);
    Downloads list;
    QSignalSpy toasts(&list, &Downloads::toastRequested);
    const Song s = song(servicesUrl("/cdn/audio/ep/tlpc240101.mp3"));
    list.downloadAll({{s, "一.mp3"}, {s, "二.mp3"}, {s, "三.mp3"}}, marks, folder());
    QCOMPARE(list.count(), 3);
    // All three rows count as running, including the one still waiting in the queue.
    QCOMPARE(list.runningCount(), 3);
    QCOMPARE(list.data(list.index(0), Downloads::NoteRole).toString(), QString());
    // The third row waits its turn and its note says so; the first row has no note.
    QCOMPARE(list.data(list.index(2), Downloads::NoteRole).toString(), QString("排队中"));
    // Before any size is known, the total size shows as unknown.
    QCOMPARE(list.overallText(), QString("0 B / 大小未知"));
    QTRY_COMPARE_WITH_TIMEOUT(list.overallText().endsWith(" / 大小未知"), false, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(list.runningCount(), 0, 30000);
    QVERIFY(m_services->client()->Post("/__control/reset", "", "application/json"));
    QCOMPARE(entries(folder()), (QStringList{"一.mp3", "三.mp3", "二.mp3"}));
    // 3 × 307,200 = 921,600 bytes, which is 900.0 KB on a 1024 base.
    QCOMPARE(list.overallText(), QString("900.0 KB / 900.0 KB"));
    QCOMPARE(list.overallProgress(), 1.0);
    // A batch raises no toasts, unlike a single download().
    QCOMPARE(toasts.count(), 0);
    // Each of the three stored files sends one mark.
    QTRY_COMPARE_WITH_TIMEOUT(markCount(), marksBefore + 3, 10000);
}

void TestDownload::folderSetting()
{
    // ORVEL_DOWNLOAD_DIR, set in initTestCase, takes priority.
    QCOMPARE(FileSaver::downloadFolder(), m_root.path() + "/default-downloads");
    qunsetenv("ORVEL_DOWNLOAD_DIR");
    // Without the variable, the platform's download location is used.
    QCOMPARE(FileSaver::downloadFolder(), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // Set again so nothing afterwards can write into the real download folder.
    qputenv("ORVEL_DOWNLOAD_DIR", (m_root.path() + "/default-downloads").toUtf8());
}

ORVEL_TEST_MAIN(TestDownload)
#include "test_download.moc"
