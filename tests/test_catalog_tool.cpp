/*
 * Runs the catalogue command-line tool as a child process and checks its exit codes and output.
 * run() starts the binary named by ORVEL_CATALOG_BIN, waits up to 30 seconds, and collects the
 * exit code with standard output and error. write() places fixture files in a temporary directory
 * and returns their full paths, which the tests then look for in the tool's messages. The tests
 * cover the check, songs, resolve and hosts commands, plus argument errors, which must exit with a
 * positive code and a recognisable message.
 */
#include "platform/json_reader.h"
#include "test_files.h"
#include "test_main.h"

#include <QProcess>

namespace {

struct Run {
    // The process exit code, or -1 when the process did not exit normally, so a crash never passes
    // for success.
    int code;
    QString out;
    QString err;
};

Run run(const QStringList &args)
{
    QProcess p;
    p.start(ORVEL_CATALOG_BIN, args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the full path, because check messages name the file by the path it was given.
QString write(QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.path() + "/" + name;
    orvel::test::writeFile(path, content);
    return path;
}

} // namespace

class TestCatalogTool : public QObject {
    Q_OBJECT
private slots:
    void checkNamesFileIndexAndKey();
    void songsPrintResolvedPaths();
    void resolveUsesConfigAndTime();
    void hostsIsOneObject();
    void badInputIsClearAndNonZero_data();
    void badInputIsClearAndNonZero();
};

void TestCatalogTool::checkNamesFileIndexAndKey()
{
    QTemporaryDir dir;
    const QString good = write(dir, "good.json", "[{\"id\":1,\"name\":\"a\",\"songCount\":3}]");
    // The second element has no songCount, so the error names element 1.
    const QString bad = write(dir, "bad.json", "[{\"id\":1,\"name\":\"a\",\"songCount\":3},{\"id\":2,\"name\":\"b\"}]");
    const QString broken = write(dir, "broken.json", "[{\"id\":1,");
    Run r = run({"check", "albums", good});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("good.json: ok, 1 records"));
    // Several files in one call: any failing file makes the exit code 1, and each failure is
    // reported under its path.
    r = run({"check", "albums", good, bad, broken});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(bad + ": element 1: key \"songCount\" is missing"), qPrintable(r.out));
    QVERIFY2(r.out.contains(broken + ": invalid JSON"), qPrintable(r.out));
    // Verse numbers must be decimal for the verse screens.
    const QString verses = write(dir, "v.json",
                                 "[{\"_id\":\"1\",\"book\":\"1x\",\"chapter\":\"1\",\"verse\":\"1\",\"con\":\"c\"}]");
    r = run({"check", "bible-verses", verses});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.contains("element 0: key \"book\" must hold decimal digits"));
}

void TestCatalogTool::songsPrintResolvedPaths()
{
    QTemporaryDir dir;
    const QString file = write(
        dir, "s.json",
        "[{\"id\":7,\"title\":\"第一集\",\"path\":\"https://partner-media.orvel-storage.net/DLM/a b.mp3\"}]");
    const QString config = write(dir, "c.json", "{\"albumAudio\":\"cdn.example/album\"}");
    const Run r = run({"songs", "--config", config, file});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed().count('\n'), 0);
    QVERIFY2(r.out.startsWith("{\"id\":7,\"path\":\"https://cdn.example/album/DLM/a%20b.mp3\",\"time\":null,\"title\":\"第一集\""),
             qPrintable(r.out));
}

void TestCatalogTool::resolveUsesConfigAndTime()
{
    QTemporaryDir dir;
    const QString config = write(dir, "c.json", "{\"recentAudio\":\"new.example\",\"audio\":\"old.example\"}");
    const QString daily = "https://daily-media.orvel-storage.net/tlpc240315.mp3";
    // The same daily file resolves to the recentAudio host under the earlier --now value and to
    // the audio host under the later one, with the path placed under /tltl/.
    Run r = run({"resolve", "--config", config, "--now", "2024-07-10T12:00", daily});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QString("https://new.example/tltl/tlpc240315.mp3"));
    r = run({"resolve", "--config", config, "--now", "2024-07-20T12:00", daily});
    QCOMPARE(r.out.trimmed(), QString("https://old.example/tltl/tlpc240315.mp3"));
    // A daily file name too short to hold a code and a date.
    r = run({"resolve", "https://daily-media.orvel-storage.net/a.mp3"});
    QCOMPARE(r.code, 1);
    QVERIFY(!r.err.isEmpty());
}

void TestCatalogTool::hostsIsOneObject()
{
    const Run r = run({"hosts"});
    QCOMPARE(r.code, 0);
    // The whole standard output must parse as one JSON object, holding a pool of seven version
    // URLs.
    auto doc = orvel::JsonDocument::parse(r.out.toStdString());
    const auto o = doc->object();
    QCOMPARE(o.requiredText("partnerStorageHost"), QString("partner-media.orvel-storage.net"));
    QVERIFY(!o.requiredText("albumJson").isEmpty());
    QCOMPARE(o.requiredArray("cdnVersionUrlPool").size(), size_t(7));
}

void TestCatalogTool::badInputIsClearAndNonZero_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Each row's message may appear on either output stream.
    QTest::newRow("no command") << QStringList{} << "usage";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
    QTest::newRow("unknown kind") << QStringList{"check", "widgets", "x.json"} << "unknown KIND";
    QTest::newRow("missing file") << QStringList{"check", "albums", "/nonexistent/x.json"} << "cannot read";
    QTest::newRow("bad time") << QStringList{"resolve", "--now", "yesterday", "https://a/b.mp3"} << "--now";
    QTest::newRow("config without value") << QStringList{"songs", "--config"} << "needs a value";
    // /dev/null is empty, so the config cannot parse as JSON.
    QTest::newRow("config not an object") << QStringList{"resolve", "--config", "/dev/null", "x"} << "invalid JSON";
}

void TestCatalogTool::badInputIsClearAndNonZero()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = run(args);
    // Greater than zero rules out both success and a crash, which run() maps to -1.
    QVERIFY(r.code > 0);
    QVERIFY2((r.out + r.err).contains(message), qPrintable(r.out + r.err));
}

ORVEL_TEST_MAIN(TestCatalogTool)
#include "test_catalog_tool.moc"
