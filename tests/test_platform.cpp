/*
 * Tests the platform layer: typed JSON accessors and list decoding, the preference store and how
 * it handles damaged files, work run off the UI thread, asset reading, the Bloc state container
 * with coroutine handlers and its QML-facing BlocObject, router query splitting, and the single
 * assignment of the application's router. Most checks are table-driven, with a `_data` slot
 * filling the rows for its test slot. The bloc tests all drive DelayBloc, whose handlers emit
 * Loading, wait on a timer and then emit Loaded. Some tests set process-wide state, such as an
 * environment variable or the application's router, and clear it again before they return.
 */
#include "config/application.h"
#include "config/routes.h"
#include "platform/assets.h"
#include "platform/bloc.h"
#include "quick/bloc_object.h"
#include "platform/json_reader.h"
#include "platform/preferences.h"
#include "platform/worker.h"
#include "stderr_capture.h"
#include "test_files.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace orvel;

namespace {

// A minimal state that carries a kind name and an integer; observers get a base pointer and use
// static_pointer_cast to read `value`.
class NumberState : public BlocState {
public:
    explicit NumberState(QString kind, int value = 0) : m_kind(std::move(kind)), value(value) {}
    QString kind() const override { return m_kind; }
    QString m_kind;
    int value;
};

// A container whose handler waits `delayMs`, then emits Loaded with the value.
class DelayBloc : public Bloc<NumberState> {
public:
    // The constructor is private, so every DelayBloc is owned by a shared_ptr; the close test
    // takes a weak_ptr from it to watch when the container is freed.
    static std::shared_ptr<DelayBloc> create() { return std::shared_ptr<DelayBloc>(new DelayBloc); }
    // Each call starts its own handler through spawn, so two adds run side by side instead of one
    // after the other, as the sequencing test expects.
    void add(int value, int delayMs) { spawn([this, value, delayMs] { return run(value, delayMs); }); }
    // A handler that fails past any handling of its own, after a wait.
    void addFailing(int delayMs) { spawn([this, delayMs] { return fail(delayMs); }); }

private:
    // Empty is the state reported before any handler has run.
    DelayBloc() : Bloc(std::make_shared<NumberState>(QStringLiteral("Empty"))) {}
    // Loading is emitted before the first suspension, so observers see it before add returns. The
    // timer lives in the coroutine frame and so lasts across the co_await.
    QCoro::Task<> run(int value, int delayMs)
    {
        emitState(std::make_shared<NumberState>(QStringLiteral("Loading")));
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        co_await timer;
        emitState(std::make_shared<NumberState>(QStringLiteral("Loaded"), value));
    }
    QCoro::Task<> fail(int delayMs)
    {
        // Reusing run means the state has reached Loaded before the throw, which is why the
        // expected console line names state Loaded.
        auto wait = run(0, delayMs);
        co_await std::move(wait);
        throw std::runtime_error("escaped the handler");
    }
};

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void jsonTypedAccessors_data();
    void jsonTypedAccessors();
    void jsonListNamesIndexAndKey();
    void preferencesTextsAndIntegers();
    void preferencesDamagedFile_data();
    void preferencesDamagedFile();
    void workerReturnsResultAndException();
    void assetsReadAndMissing();
    void blocSequencesOverlapAndIdentity();
    void blocCloseDropsEmissionsAndSurvivesOwner();
    void blocObjectFollowsState();
    void routerQuerySplitting_data();
    void routerQuerySplitting();
    void applicationRouterAssignedOnce();
};

// Each row reads key "k" with one accessor, and states the rendered result, "absent" for an empty
// optional, or "error:" plus a fragment the message must contain.
void TestPlatform::jsonTypedAccessors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("expected"); // value, "absent", or "error:<fragment>"

    QTest::newRow("int") << QByteArray(R"({"k": 42})") << "requiredInt" << "42";
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so this row passes only if
    // the integer is kept digit for digit.
    QTest::newRow("int64") << QByteArray(R"({"k": 9007199254740993})") << "requiredInt" << "9007199254740993";
    QTest::newRow("float is not an integer") << QByteArray(R"({"k": 1.0})") << "optionalInt" << "error:must be an integer";
    // 9223372036854775808 is 2^63, one past the largest int64; the message only has to name the
    // key.
    QTest::newRow("beyond int64") << QByteArray(R"({"k": 9223372036854775808})") << "optionalInt" << "error:\"k\"";
    QTest::newRow("text for int") << QByteArray(R"({"k": "1"})") << "requiredInt" << "error:\"k\" must be an integer";
    QTest::newRow("missing required") << QByteArray(R"({})") << "requiredInt" << "error:\"k\" is missing";
    QTest::newRow("null required") << QByteArray(R"({"k": null})") << "requiredText" << "error:is missing";
    QTest::newRow("null optional") << QByteArray(R"({"k": null})") << "optionalText" << "absent";
    QTest::newRow("missing optional") << QByteArray(R"({"x": 1})") << "optionalBool" << "absent";
    QTest::newRow("text") << QByteArray(R"({"k": "福音"})") << "requiredText" << "福音";
    QTest::newRow("bool") << QByteArray(R"({"k": true})") << "optionalBool" << "true";
    QTest::newRow("int for bool") << QByteArray(R"({"k": 1})") << "optionalBool" << "error:must be a boolean";
    QTest::newRow("object") << QByteArray(R"({"k": {"a": 1}})") << "requiredObject" << "a=1";
    QTest::newRow("array for object") << QByteArray(R"({"k": []})") << "requiredObject" << "error:must be an object";
    QTest::newRow("array") << QByteArray(R"({"k": [1, 2]})") << "requiredArray" << "2";
    // Hostile documents fail with a message that says what is wrong, or, for a
    // repeated key, read the last value as JavaScript and Python readers do.
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"k": 123456789012345678901234567890})") << "requiredInt"
                                    << "error:invalid JSON";
    // 1e400 is beyond the range of a double, so even an optional integer read rejects the whole
    // document.
    QTest::newRow("huge float") << QByteArray(R"({"k": 1e400})") << "optionalInt" << "error:invalid JSON";
    QTest::newRow("repeated key") << QByteArray(R"({"k": 1, "k": 2})") << "requiredInt" << "2";
    QTest::newRow("repeated key, null last") << QByteArray(R"({"k": "a", "k": null})") << "optionalText" << "absent";
    // The bytes 0xFF and 0xFE never occur in valid UTF-8.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"k\": \"a\xff\xfe\"}") << "requiredText" << "error:UTF-8";
    // 100000 nested arrays must end in a depth error instead of being parsed.
    QTest::newRow("deep nesting") << "{\"k\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
                                  << "requiredArray" << "error:too deep";
}

// The accessor name picks one call on key "k". A JsonError from either parsing or the accessor is
// turned into "error:" plus its message, so both kinds of failure are compared the same way.
void TestPlatform::jsonTypedAccessors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, accessor);
    QFETCH(QString, expected);
    const std::string text = json.toStdString();
    QString got;
    try {
        auto doc = JsonDocument::parse(text);
        const JsonObject o = doc->object();
        if (accessor == "requiredInt")
            got = QString::number(o.requiredInt("k"));
        else if (accessor == "optionalInt")
            got = o.optionalInt("k") ? QString::number(*o.optionalInt("k")) : "absent";
        else if (accessor == "requiredText")
            got = o.requiredText("k");
        else if (accessor == "optionalText")
            got = o.optionalText("k").value_or("absent");
        else if (accessor == "optionalBool")
            got = o.optionalBool("k") ? (*o.optionalBool("k") ? "true" : "false") : "absent";
        else if (accessor == "requiredObject")
            got = "a=" + QString::number(o.requiredObject("k").requiredInt("a"));
        else if (accessor == "requiredArray")
            got = QString::number(o.requiredArray("k").size());
    } catch (const JsonError &e) {
        got = "error:" + QString::fromUtf8(e.what());
    }
    // mid(6) drops the "error:" prefix, leaving the fragment that must appear in the real message.
    if (expected.startsWith("error:"))
        QVERIFY2(got.startsWith("error:") && got.contains(expected.mid(6)), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

// decodeObjectList parses a JSON array and runs the callback on each element object; a failing
// element fails the whole list, and the message is prefixed with the element's index.
void TestPlatform::jsonListNamesIndexAndKey()
{
    struct Item {
        qint64 id;
    };
    auto decode = [](const JsonObject &o) { return Item{o.requiredInt("id")}; };
    QCOMPARE(decodeObjectList<Item>(R"([{"id":1},{"id":2}])", decode).size(), size_t(2));
    QCOMPARE(decodeObjectList<Item>("[]", decode).size(), size_t(0));
    try {
        (void)decodeObjectList<Item>(R"([{"id":1},{"id":"x"}])", decode);
        QFAIL("a bad element must fail the list");
    } catch (const JsonError &e) {
        // The index counts from zero, so the second element is "element 1", followed by the
        // accessor's own message.
        QCOMPARE(QString::fromUtf8(e.what()), QString("element 1: key \"id\" must be an integer, is text"));
    }
    // The four cases below are a non-object element, a top-level object, a truncated array and an
    // empty document.
    QVERIFY_THROWS_EXCEPTION(JsonError, decodeObjectList<Item>(R"([1])", decode));
    QVERIFY_THROWS_EXCEPTION(JsonError, decodeObjectList<Item>(R"({"id":1})", decode));
    QVERIFY_THROWS_EXCEPTION(JsonError, decodeObjectList<Item>(R"([{"id":1})", decode));
    QVERIFY_THROWS_EXCEPTION(JsonError, decodeObjectList<Item>("", decode));
}

// Covers set and get for texts and integers, visibility across two handles, and persistence after
// every handle is gone.
void TestPlatform::preferencesTextsAndIntegers()
{
    QTemporaryDir dir;
    // The "p" directory does not exist yet inside the fresh temporary dir, so the reopen below
    // only passes if the writes create it.
    const QString path = dir.path() + "/p/prefs.ini";
    {
        auto prefs = Preferences::openFile(path);
        // A key that was never written reads as an empty optional.
        QVERIFY(!prefs->getString("PREF_KEY_CDN_JSON"));
        prefs->setString("PREF_KEY_CDN_JSON", "a.example/x");
        prefs->setInt("PREF_KEY_CDN_VERSION", 12);
        QCOMPARE(*prefs->getString("PREF_KEY_CDN_JSON"), QString("a.example/x"));
        // A second handle sees the write at once, before any sync.
        auto other = Preferences::openFile(path);
        QCOMPARE(*other->getInt("PREF_KEY_CDN_VERSION"), qint64(12));
        // Texts and integers do not alias each other.
        QVERIFY(!other->getInt("PREF_KEY_CDN_JSON"));
        QVERIFY(!other->getString("PREF_KEY_CDN_VERSION"));
    }
    // Both earlier handles are destroyed by now, so this read comes from the file alone.
    auto reopened = Preferences::openFile(path);
    QCOMPARE(*reopened->getString("PREF_KEY_CDN_JSON"), QString("a.example/x"));
    // The default location follows ORVEL_PREFS_DIR, so tests never touch a user's store.
    QVERIFY(Preferences::defaultPath().startsWith(qEnvironmentVariable("ORVEL_PREFS_DIR")));
}

void TestPlatform::preferencesDamagedFile_data()
{
    // Each row is raw file content, the value PREF_KEY_CDN_JSON should read from it, and whether a
    // "damaged" line must reach stderr.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("json");   // what PREF_KEY_CDN_JSON reads, or "absent"
    QTest::addColumn<bool>("damaged");   // a console line says so
    QTest::newRow("empty") << QByteArray() << "absent" << false;
    // A missing final newline is not damage; the value up to the end of the file is kept.
    QTest::newRow("cut inside a value") << QByteArray("[text]\nPREF_KEY_CDN_JSON=ab") << "ab" << false;
    // An unfinished section header is damage, but the value before it is still read.
    QTest::newRow("cut inside a section") << QByteArray("[text]\nPREF_KEY_CDN_JSON=ab\n[in") << "ab" << true;
    QTest::newRow("line without a value") << QByteArray("[text]\nPREF_KEY_CDN_\nPREF_KEY_CDN_JSON=cd\n") << "cd"
                                          << true;
    // 64 NUL bytes yield no values and are reported as damaged.
    QTest::newRow("zero bytes") << QByteArray(64, '\0') << "absent" << true;
}

// Opens the prepared file under a stderr capture, checks what was recovered, then writes an
// integer. A second open must find both the integer and the recovered text and print nothing.
void TestPlatform::preferencesDamagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, json);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.ini";
    orvel::test::writeFile(path, content);

    orvel::test::StderrCapture capture;
    {
        // What could be read is used; the next write rewrites the file whole.
        auto prefs = Preferences::openFile(path);
        QCOMPARE(prefs->getString("PREF_KEY_CDN_JSON").value_or("absent"), json);
        QVERIFY(!prefs->getInt("PREF_KEY_CDN_VERSION"));
        prefs->setInt("PREF_KEY_CDN_VERSION", 3);
    }
    const QString console = capture.finish();
    QCOMPARE(console.contains("preference store is damaged"), damaged);
    orvel::test::StderrCapture again;
    auto reopened = Preferences::openFile(path);
    QCOMPARE(*reopened->getInt("PREF_KEY_CDN_VERSION"), qint64(3));
    QCOMPARE(reopened->getString("PREF_KEY_CDN_JSON").value_or("absent"), json);
    // An empty second capture shows the rewritten file no longer counts as damaged.
    QCOMPARE(again.finish(), QString());
}

// runOnWorker runs the lambda on another thread; its value, or its exception, comes back through
// the awaited task.
void TestPlatform::workerReturnsResultAndException()
{
    const auto uiThread = QThread::currentThread();
    auto result = orvel::test::await(runOnWorker([uiThread] {
        return std::make_pair(QThread::currentThread() != uiThread, 7);
    }));
    QVERIFY(result.first);
    QCOMPARE(result.second, 7);
    QVERIFY_THROWS_EXCEPTION(JsonError, orvel::test::await(runOnWorker([]() -> int { throw JsonError("bad"); })));
}

// Assets::read resolves names under ORVEL_ASSETS_DIR, with or without a leading "assets/", and
// throws AssetError for a missing file.
void TestPlatform::assetsReadAndMissing()
{
    QTemporaryDir dir;
    orvel::test::writeFile(dir.path() + "/x.json", QByteArray("[1]"));
    qputenv("ORVEL_ASSETS_DIR", dir.path().toUtf8());
    QCOMPARE(orvel::test::await(Assets::read("assets/x.json")), QByteArray("[1]"));
    QCOMPARE(orvel::test::await(Assets::read("x.json")), QByteArray("[1]"));
    QVERIFY_THROWS_EXCEPTION(AssetError, orvel::test::await(Assets::read("assets/missing.json")));
    // The variable is cleared so later tests do not read from this temporary dir.
    qunsetenv("ORVEL_ASSETS_DIR");
}

void TestPlatform::blocSequencesOverlapAndIdentity()
{
    auto bloc = DelayBloc::create();
    QCOMPARE(bloc->state()->kind(), QString("Empty"));
    QStringList seen;
    std::vector<BlocBase::StatePtr> identities;
    bloc->observe([&](const BlocBase::StatePtr &s) {
        auto n = std::static_pointer_cast<const NumberState>(s);
        seen << (n->kind() == "Loaded" ? QString("Loaded%1").arg(n->value) : n->kind());
        identities.push_back(s);
    });
    // Handlers start at once, are not queued, and interleave: the later, quicker
    // request finishes first and the slower one wins.
    bloc->add(1, 150);
    QCOMPARE(seen, QStringList{"Loading"});
    bloc->add(2, 10);
    QCOMPARE(seen, (QStringList{"Loading", "Loading"}));
    // QTRY_COMPARE spins the event loop, which lets both timers fire and both handlers resume.
    QTRY_COMPARE(seen.size(), 4);
    QCOMPARE(seen, (QStringList{"Loading", "Loading", "Loaded2", "Loaded1"}));
    // The state is whatever was emitted last; request 1 waited longest, so its value stays
    // although request 2 came later.
    QCOMPARE(bloc->state()->value, 1);
    // Equal states are still new states: each reaches observers.
    bloc->add(1, 1);
    QTRY_COMPARE(seen.size(), 6);
    QCOMPARE(seen.last(), QString("Loaded1"));
    // Both pointers hold Loaded with value 1, yet they differ: each emission is a new object.
    QVERIFY(identities[3] != identities[5]);
    QCOMPARE(bloc->currentState(), identities[5]);
}

void TestPlatform::blocCloseDropsEmissionsAndSurvivesOwner()
{
    int told = 0;
    std::weak_ptr<BlocBase> weak;
    {
        auto bloc = DelayBloc::create();
        weak = bloc;
        bloc->observe([&](const BlocBase::StatePtr &) { ++told; });
        bloc->add(5, 30);
        // Loading was delivered inside add, before close.
        QCOMPARE(told, 1);
        bloc->close();
        // The owner lets go while the handler still waits; it must finish safely.
    }
    // Settled: the handler has ended and let the container go, telling nobody.
    QTRY_VERIFY(weak.expired());
    // The Loaded emitted after close reached no observer, so the count is still one.
    QCOMPARE(told, 1);

    // A failure that escapes a handler is written to the console, not lost.
    auto failing = DelayBloc::create();
    orvel::test::StderrCapture err;
    failing->addFailing(5);
    // runningHandlers counts handlers that have started and not yet ended; it drops to zero once
    // the throw has been reported.
    QCOMPARE(failing->runningHandlers(), 1);
    QTRY_COMPARE(failing->runningHandlers(), 0);
    const QString console = err.finish();
    QVERIFY2(console.contains("a handler failed past its container (state Loaded): escaped the handler"),
             qPrintable(console));
}

// BlocObject mirrors the container's state: each emission updates kind, raises stateChanged and
// moves revision on, so Loading plus Loaded gives two of each.
void TestPlatform::blocObjectFollowsState()
{
    auto bloc = DelayBloc::create();
    BlocObject object(bloc);
    QSignalSpy spy(&object, &BlocObject::stateChanged);
    QCOMPARE(object.kind(), QString("Empty"));
    bloc->add(3, 5);
    QCOMPARE(object.kind(), QString("Loading"));
    QTRY_COMPARE(object.kind(), QString("Loaded"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(object.revision(), 2);
}

// Each row is a query string, a parameter name and the decoded values expected for it, in order.
void TestPlatform::routerQuerySplitting_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("plain") << "result=ok" << "result" << QStringList{"ok"};
    // A literal '+' decodes to a space, and the %-escapes give back the JSON text.
    QTest::newRow("plus is space") << "album=%7B%22a%22%3A+1%7D" << "album" << QStringList{"{\"a\": 1}"};
    QTest::newRow("encoded plus stays") << "p=a%2Bb" << "p" << QStringList{"a+b"};
    QTest::newRow("repeated") << "p=a&p=b" << "p" << QStringList{"a", "b"};
    QTest::newRow("utf8") << "p=%E7%A6%8F" << "p" << QStringList{"福"};
    // A name without '=' maps to one empty value.
    QTest::newRow("no value") << "p" << "p" << QStringList{""};
    QTest::newRow("empty pairs") << "&&p=1&" << "p" << QStringList{"1"};
    // Malformed escapes are kept verbatim instead of failing the parse.
    QTest::newRow("bad escape") << "p=%zz%4" << "p" << QStringList{"%zz%4"};
}

void TestPlatform::routerQuerySplitting()
{
    QFETCH(QString, query);
    QFETCH(QString, name);
    QFETCH(QStringList, values);
    QCOMPARE(Router::parseQuery(query).value(name), values);
}

// Application holds a single router. resetForTest runs at both ends so this test neither sees nor
// leaves a router behind.
void TestPlatform::applicationRouterAssignedOnce()
{
    Application::resetForTest();
    auto router = std::make_shared<Router>();
    Routes::configureRoutes(*router);
    Application::setRouter(router);
    QCOMPARE(Application::router()->resolve("/").page, Page::Splash);
    // An unknown path resolves to something that does not open a page.
    QVERIFY(!Application::router()->resolve("/nowhere").opens());
    try {
        Application::setRouter(std::make_shared<Router>());
        QFAIL("a second assignment must fail");
    } catch (const std::logic_error &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("router"));
    }
    // The rejected second assignment left the first router in place.
    QCOMPARE(Application::router(), router);
    Application::resetForTest();
}

ORVEL_TEST_MAIN(TestPlatform)
#include "test_platform.moc"
