// Hard kills (SIGKILL) of a process while it writes each store the
// application keeps on disk: the preference store, the remembered queue, the
// download folder and the picture cache. After each kill the next start must
// read every store without a word to the listener, keep what was written
// before the kill, and show no partial download. The library database has its
// own table in test_library.

#include "test_await.h"
#include "test_https_server.h"
#include "fake_audio_player.h"
#include "stderr_capture.h"

#include "models/song.h"
#include "platform/download_queue.h"
#include "platform/preferences.h"
#include "platform/staging_file.h"
#include "playback/queue_memory.h"
#include "playback/song_model.h"
#include "quick/image_network_factory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

// The test kills a child writer with SIGKILL partway through writing one store, then checks what
// the next start reads. The binary starts itself again with --crash-child, and main sends that
// process to runChild, which loops on one store and prints a line after each completed write. The
// parent counts those lines through readUntil, kills the child once the row's count is reached,
// and reopens the store in-process while stderr is captured. The reopen must print nothing, must
// keep every write the child reported, and must hold only whole bodies. The HTTPS server serves
// bodies made by bodyFor, so each file can be compared byte for byte.
constexpr int kQueueLength = 7;
constexpr int kDownloads = 10;
constexpr int kPictures = 40;

// Bytes that differ for every index, so a file holding another's bytes shows.
QByteArray bodyFor(const QString &kind, int index, int size)
{
    // The seed depends only on kind and index, so the server's body and the one the parent later
    // compares with are equal. For index 2 the kind's hash is XORed with 2 * 7919 = 15838.
    QRandomGenerator gen(quint32(qHash(kind) ^ quint32(index * 7919)));
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// Only id, path and title are set. The queue child builds ids 1 to kQueueLength, so the restored
// model's length can be compared with that constant.
Song queueSong(int id)
{
    Song s;
    s.id = id;
    s.path = QStringLiteral("https://a/%1.mp3").arg(id);
    s.title = QStringLiteral("第%1集").arg(id);
    return s;
}

// The flush is what makes the count trustworthy. Stdout into a pipe is buffered, so without it,
// lines for writes that did complete would die in the child's buffer with the kill, and the parent
// would see fewer writes than were made.
void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// The child: writes one store over and over, one line per completed write,
// until it is killed.
int runChild(const QString &store, const QString &folder, const QString &base)
{
    // The file is reopened on every pass, so each pass is a whole open, set, sync cycle. The same
    // n goes into both keys, so the parent can tell whether they came from one save.
    if (store == QLatin1String("prefs")) {
        // A large value, so a write takes long enough to be cut.
        const QString filler(64 * 1024, QLatin1Char('x'));
        for (qint64 n = 1;; ++n) {
            auto prefs = Preferences::openFile(folder + QStringLiteral("/preferences.ini"));
            prefs->setString(QStringLiteral("queue"), QString::number(n) + QLatin1Char(':') + filler);
            prefs->setInt(QStringLiteral("count"), n);
            prefs->sync();
            // The line is printed only after sync returns, so every number printed is a save the
            // parent may require to find on disk.
            say(QByteArray::number(n));
        }
    }
    // The line carries the index that was saved, not the pass count, so lastNumber yields the last
    // saved index. For example, pass 25 saves and prints 25 % 7 = 4.
    if (store == QLatin1String("queue")) {
        SongModel model(std::make_unique<test::FakeAudioPlayer>());
        model.initAudioPlayer();
        QueueMemory memory(&model);
        std::vector<Song> songs;
        for (int id = 1; id <= kQueueLength; ++id)
            songs.push_back(queueSong(id));
        model.setSongs(songs);
        for (qint64 n = 0;; ++n) {
            model.setCurrentIndex(int(n % kQueueLength));
            memory.save();
            say(QByteArray::number(n % kQueueLength));
        }
    }
    // Each request targets the row's folder under the name 第i集.mp3, which the parent parses back
    // into i to pick the expected body.
    if (store == QLatin1String("downloads")) {
        DownloadQueue queue(2);
        QList<DownloadRequest> batch;
        for (int i = 0; i < kDownloads; ++i)
            batch << DownloadRequest{QUrl(base + QStringLiteral("/file/%1").arg(i)), QStringLiteral("第%1集.mp3").arg(i),
                                     folder};
        const auto handles = queue.enqueue(batch);
        for (int i = 0; i < handles.size(); ++i) {
            // Each coroutine is called at once and never awaited. It prints its index when that
            // download's outcome completes, or "failed" with the index if awaiting it throws.
            [](std::shared_ptr<DownloadHandle> handle, int index) -> QCoro::Task<> {
                try {
                    auto outcome = DownloadQueue::outcome(handle);
                    co_await std::move(outcome);
                    say(QByteArray::number(index));
                } catch (...) {
                    say("failed " + QByteArray::number(index));
                }
            }(handles[i], i);
        }
        // The event loop drives the transfers until the kill; it is not expected to return.
        return QCoreApplication::exec();
    }
    if (store == QLatin1String("pictures")) {
        ImageNetworkFactory factory;
        QNetworkAccessManager *nam = factory.create(qApp);
        // The cache folder is printed first, as a "dir " line, so the parent can open the same
        // cache. written() skips this line when counting writes.
        say("dir " + ImageNetworkFactory::cacheDirectory().toUtf8());
        // fetch refers to itself by reference, because each finished handler starts the next
        // picture. fetch and nam live on this stack frame, which stays alive while exec runs. The
        // pictures are therefore fetched one at a time, in index order.
        std::function<void(int)> fetch = [&](int i) {
            QNetworkReply *reply = nam->get(QNetworkRequest(QUrl(base + QStringLiteral("/pic/%1").arg(i))));
            QObject::connect(reply, &QNetworkReply::finished, qApp, [&, reply, i] {
                reply->deleteLater();
                if (reply->error() == QNetworkReply::NoError)
                    say(QByteArray::number(i));
                if (i + 1 < kPictures)
                    fetch(i + 1);
            });
        };
        fetch(0);
        return QCoreApplication::exec();
    }
    // An unknown store ends the child with 1. The parent then fails its "ended before it was
    // killed" check.
    return 1;
}

// The lines a child printed until `until` holds or it ended.
QList<QByteArray> readUntil(QProcess &child, QByteArray &buffer, const std::function<bool(const QList<QByteArray> &)> &until)
{
    // The buffer belongs to the caller and keeps growing, so output read after the kill is
    // appended to the same text. Each pass waits at most 200 ms for more output, then tests the
    // predicate again.
    for (;;) {
        buffer += child.readAllStandardOutput();
        QList<QByteArray> lines = buffer.split('\n');
        lines.removeLast(); // after the last newline: empty, or a line still being written
        if (until(lines) || child.state() == QProcess::NotRunning)
            return lines;
        child.waitForReadyRead(200);
    }
}

// The result is the last line that parses as a whole integer. "dir " and "failed" lines do not
// parse and are skipped. For example, "dir /x", "0", "1" gives 1, and no numeric line gives -1.
qint64 lastNumber(const QList<QByteArray> &lines)
{
    qint64 last = -1;
    for (const QByteArray &line : lines) {
        bool ok = false;
        const qint64 n = line.toLongLong(&ok);
        if (ok)
            last = n;
    }
    return last;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killWhileWriting_data();
    void killWhileWriting();

private:
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestCrashSafety::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    // Each download is 192 KiB paced at 1 MiB/s, so a transfer takes about 0.19 s and there is
    // room for a kill to land inside it.
    for (int i = 0; i < kDownloads; ++i) {
        // Paced, so kills land inside transfers as well as between them.
        m_server->onGet("/file/" + std::to_string(i), {.status = 200,
                                                       .body = bodyFor("file", i, 192 * 1024).toStdString(),
                                                       .contentType = "audio/mpeg",
                                                       .bytesPerSecond = 1024 * 1024});
    }
    // Pictures are 48 KiB and unpaced, so a kill mostly lands around the cache writes.
    for (int i = 0; i < kPictures; ++i)
        m_server->onGet("/pic/" + std::to_string(i), {.status = 200, .body = bodyFor("pic", i, 48 * 1024).toStdString(), .contentType = "image/png"});
}

void TestCrashSafety::killWhileWriting_data()
{
    // The store written, and after how many completed writes the kill comes
    // (0: as soon as the first write has begun).
    QTest::addColumn<QString>("store");
    QTest::addColumn<int>("after");
    QTest::newRow("preference store: kill in the first save") << "prefs" << 0;
    QTest::newRow("preference store: kill amid saves") << "prefs" << 40;
    QTest::newRow("remembered queue: kill amid saves") << "queue" << 25;
    QTest::newRow("download: kill inside the first transfers") << "downloads" << 0;
    QTest::newRow("download: kill between renames") << "downloads" << 3;
    QTest::newRow("picture cache: kill in the first write") << "pictures" << 0;
    QTest::newRow("picture cache: kill amid writes") << "pictures" << 12;
}

void TestCrashSafety::killWhileWriting()
{
    QFETCH(QString, store);
    QFETCH(int, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits the parent's environment, plus the row's folder as ORVEL_PREFS_DIR and a
    // cache subfolder as XDG_CACHE_HOME.
    env.insert(QStringLiteral("ORVEL_PREFS_DIR"), folder.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    child.setProcessEnvironment(env);
    // The arguments match main's child check: the executable, --crash-child, store, folder and
    // base, which is five in all.
    child.start(QCoreApplication::applicationFilePath(),
                {"--crash-child", store, folder.path(), QStringLiteral("https://") + m_server->base()});
    QVERIFY(child.waitForStarted());
    QByteArray buffer;
    // Every line except the "dir " line counts as one finished write or fetch.
    const auto written = [](const QList<QByteArray> &lines) {
        return std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return !l.startsWith("dir "); });
    };
    QList<QByteArray> lines;
    // With a positive count, the kill waits until at least that many writes have been reported.
    if (after > 0) {
        lines = readUntil(child, buffer, [&](const QList<QByteArray> &l) { return written(l) >= after; });
    } else if (store == QLatin1String("downloads")) {
        // Once the first bytes are staged.
        for (QDeadlineTimer wait(30000); !wait.hasExpired() && child.state() == QProcess::Running;) {
            // Hidden files are listed as well, so a staged file counts as soon as it holds any
            // byte. Polling stops after 30 s or when the child exits.
            const auto staged = QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden);
            if (std::any_of(staged.begin(), staged.end(), [](const QFileInfo &f) { return f.size() > 0; }))
                break;
            QThread::msleep(2);
        }
    } else {
        // Early: the child is starting its first write (the picture child
        // names its cache folder first).
        lines = readUntil(child, buffer, [&](const QList<QByteArray> &l) {
            return store != QLatin1String("pictures") || !l.isEmpty();
        });
        // The short sleep gives the child time to get inside its first write before the kill.
        QThread::msleep(5);
    }
    QVERIFY2(child.state() == QProcess::Running,
             qPrintable("the writer ended before it was killed: " + child.readAllStandardError()));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // CrashExit shows the child died from the signal rather than ending by itself.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Lines the child wrote before dying may still wait in the pipe; they are read here before
    // counting.
    buffer += child.readAllStandardOutput();
    lines = buffer.split('\n');
    lines.removeLast();
    QVERIFY2(!lines.contains("failed"), buffer.constData());
    const qint64 last = lastNumber(lines);

    // The capture starts before any reopen. Each branch then requires err.finish() to be empty, so
    // reopening the store must print nothing to stderr.
    test::StderrCapture err;
    if (store == QLatin1String("prefs")) {
        auto prefs = Preferences::openFile(folder.filePath(QStringLiteral("preferences.ini")));
        QCOMPARE(err.finish(), QString());
        // Every reported save must be there. count may be higher, because a save can finish after
        // its line was cut off by the kill. With no line reported, last is -1 and any count
        // passes.
        const qint64 count = prefs->getInt(QStringLiteral("count")).value_or(0);
        QVERIFY2(count >= last, qPrintable(QStringLiteral("%1 stored, %2 written").arg(count).arg(last)));
        if (count > 0) {
            // The two keys of one save come back together, whole.
            const QString queue = prefs->getString(QStringLiteral("queue")).value_or(QString());
            QCOMPARE(queue.section(QLatin1Char(':'), 0, 0).toLongLong(), count);
            // The size check shows the value is whole. For count 41 the value is "41:" plus 65536
            // x's, that is 2 + 1 + 65536 = 65539 characters.
            QCOMPARE(queue.size(), QString::number(count).size() + 1 + 64 * 1024);
        }
    } else if (store == QLatin1String("queue")) {
        // This process's own environment now names the same folder the child was given, so the
        // restore reads what the child wrote.
        qputenv("ORVEL_PREFS_DIR", folder.path().toUtf8());
        SongModel model(std::make_unique<test::FakeAudioPlayer>());
        model.initAudioPlayer();
        QueueMemory memory(&model);
        QVERIFY(memory.restore());
        QCOMPARE(err.finish(), QString());
        QCOMPARE(model.length(), kQueueLength);
        // The save after the last one reported may have completed too.
        const int index = model.currentIndex();
        // With last 6, either 6 or (6 + 1) % 7 = 0 is accepted.
        QVERIFY2(index == last || index == (last + 1) % kQueueLength,
                 qPrintable(QStringLiteral("index %1 after %2").arg(index).arg(last)));
    } else if (store == QLatin1String("downloads")) {
        QCOMPARE(err.finish(), QString());
        // What the listener sees is whole; partial bytes only under a hidden staging name.
        int whole = 0;
        for (const QFileInfo &file : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // Staging files are skipped. Every other file must be visible, named 第i集, and hold
            // exactly body i.
            if (StagingFile::isStagingName(file.fileName()))
                continue;
            QVERIFY2(!file.fileName().startsWith(QLatin1Char('.')), qPrintable(file.fileName()));
            const QString stem = file.completeBaseName();
            QVERIFY2(stem.startsWith(QStringLiteral("第")) && stem.endsWith(QStringLiteral("集")),
                     qPrintable(file.fileName()));
            // The first and last characters are cut off, so "第3集" gives "3" and the file must hold
            // body 3.
            const int i = stem.mid(1, stem.size() - 2).toInt();
            QFile f(file.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll() == bodyFor(QStringLiteral("file"), i, 192 * 1024), qPrintable(file.fileName()));
            ++whole;
        }
        // Each download reported done must be whole on disk. More files are allowed, since a
        // rename can complete after the last line was printed.
        QVERIFY2(whole >= written(lines), qPrintable(QStringLiteral("%1 files, %2 reported").arg(whole).arg(written(lines))));
    } else if (store == QLatin1String("pictures")) {
        QString dir;
        // The last "dir " line printed wins.
        for (const QByteArray &line : lines) {
            if (line.startsWith("dir "))
                dir = QString::fromUtf8(line.mid(4));
        }
        // A cache inside the temporary folder shows that XDG_CACHE_HOME reached the child.
        QVERIFY(dir.startsWith(folder.path()));
        QNetworkDiskCache cache;
        cache.setCacheDirectory(dir);
        QCOMPARE(err.finish(), QString());
        for (int i = 0; i < kPictures; ++i) {
            std::unique_ptr<QIODevice> data(cache.data(QUrl(QStringLiteral("https://") + m_server->base() + QStringLiteral("/pic/%1").arg(i))));
            // A picture reported as loaded is in the cache; none is ever cut or mixed up.
            if (i <= last)
                QVERIFY2(data, qPrintable(QStringLiteral("picture %1 missing").arg(i)));
            if (data)
                QVERIFY2(data->readAll() == bodyFor(QStringLiteral("pic"), i, 48 * 1024),
                         qPrintable(QStringLiteral("picture %1").arg(i)));
        }
    }
}

int main(int argc, char *argv[])
{
    // argc > 4 ensures argv[1] to argv[4] exist. In child mode the process skips QTest entirely
    // and runs the writer loop.
    if (argc > 4 && qstrcmp(argv[1], "--crash-child") == 0) {
        QCoreApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("orvel-crash"));
        return runChild(app.arguments().at(2), app.arguments().at(3), app.arguments().at(4));
    }
    QTemporaryDir dataDir;
    // The child inherits this variable too, because systemEnvironment reads the process
    // environment when the test builds the child's environment.
    qputenv("ORVEL_DATA_DIR", dataDir.path().toUtf8());
    orvel::test::TestHttpsServer::trustDefaultCa();
    QCoreApplication app(argc, argv);
    TestCrashSafety tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_crash_safety.moc"
