/*
 * Tests the app-opened start-up flow of AbpMarkBloc against a local HTTPS test server. The flow
 * reads a version document from the current configuration host and reads the configuration
 * document only when the version needs it. It keeps both in Preferences and GlobalCdnConfig, then
 * posts an analytics mark. On failure it rotates the configuration host through a stored pool of
 * URLs with failure counts. Each test starts with an empty preference folder, a reset
 * GlobalCdnConfig and a server that answers only the two analytics posts, so any version or
 * configuration document a test needs is registered by that test.
 */
#include "blocs/abp_mark_bloc.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "repositories/cdn_config_data_provider.h"
#include "platform/preferences.h"
#include "stderr_capture.h"
#include "test_files.h"
#include "test_main.h"

#include <limits>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

// Document names appended to a configuration host, and the two analytics endpoints on the default
// analytics host.
const std::string kVersion = "/orvl-cdn-r2-version.json";
const std::string kConfig = "/orvl-cdn-r2.json";
const std::string kOpened = "/analytics/api/app/app/mark-app-opened";
const std::string kShared = "/analytics/api/app/app/mark-app-shared";

// Builds the server path for a document on a named host, e.g. configPath("default", kVersion)
// gives "/config/default/orvl-cdn-r2-version.json".
std::string configPath(const std::string &host, const std::string &doc) { return "/config/" + host + doc; }

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshStoreSeedsRefreshesAndMarks();
    void sameVersionSkipsConfiguration();
    void versionWithoutNumber();
    void failedConfigurationIsPickedUpNextStart();
    void badDocumentsFailAndRotate_data();
    void badDocumentsFailAndRotate();
    void threeFailedStartsWalkThePool();
    void rotationNeverChoosesCurrentAndBreaksTiesEarly();
    void storedPoolStaysInUse();
    void unreadablePoolEndsWithoutErrorState();
    void hostilePoolCounts();
    void damagedStoreFileStartsOnDefaults_data();
    void damagedStoreFileStartsOnDefaults();
    void poolCutShortFailsRotationWithALine();
    void analyticsDownStillStoresAndRotates();
    void openedAndSharedInterleave();

private:
    // Uses a new bloc unless one is passed in, and returns the kinds of the states it emitted, in
    // order.
    QStringList runStartup(std::shared_ptr<AbpMarkBloc> bloc = {});
    // Opens the store again on each call instead of keeping one handle.
    std::shared_ptr<Preferences> prefs() { return Preferences::open(); }
    std::vector<CdnVersionUrl> storedPool()
    {
        // Dereferences the stored string without a check, so it may only be called once the pool
        // key has been written.
        return CdnConfigDataProvider::parseCdnVersionUrl(*prefs()->getString(PREF_KEY_CDN_VERSION_URL_POOL));
    }

    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_prefsDir;
};

// ORVEL_HOSTS is set before HostConfig is first read, so the built-in hosts resolve to the test
// server; the comparison confirms the default configuration host is the server's
// "/config/default".
void TestStartup::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    // Every built-in host now lives on the test server under its role path.
    qputenv("ORVEL_HOSTS", m_server->base().toUtf8());
    QCOMPARE(HostConfig::current().cdnVersionUrl, m_server->base() + "/config/default");
}

void TestStartup::init()
{
    // A new temporary folder per test gives each test an empty preference store.
    m_prefsDir = std::make_unique<QTemporaryDir>();
    qputenv("ORVEL_PREFS_DIR", m_prefsDir->path().toUtf8());
    // Clears values a previous test loaded, so checks against built-in defaults hold.
    GlobalCdnConfig::reset();
    m_server->reset();
    // Both marks succeed by default; a test overrides these to make the analytics host fail.
    m_server->onPost(kOpened, {200, R"({"ok":true})"});
    m_server->onPost(kShared, {200, R"({"ok":true})"});
}

void TestStartup::cleanup()
{
    // Dropping the temporary folder deletes the store written during the test.
    m_prefsDir.reset();
}

QStringList TestStartup::runStartup(std::shared_ptr<AbpMarkBloc> bloc)
{
    if (!bloc)
        bloc = AbpMarkBloc::create();
    QStringList states;
    bloc->observe([&](const BlocBase::StatePtr &s) { states << s->kind(); });
    bloc->add(MarkAppOpened{});
    // The QTRY macro returns on failure, which needs a void context, so it runs inside an
    // immediately invoked lambda. It waits up to 10 s for two states: the loading state and one
    // final state.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2, 10000); }();
    return states;
}

void TestStartup::freshStoreSeedsRefreshesAndMarks()
{
    const QString base = m_server->base();
    // The extra member must be ignored; only cdnVersion is read.
    m_server->onGet(configPath("default", kVersion), {200, R"({"cdnVersion": 12, "other": "x"})"});
    // The configuration points json and the analytics host (dtUrl) back at this server, under
    // /lists2 and /analytics2. It also carries a cdnVersionUrl that the start-up must not apply.
    m_server->onGet(configPath("default", kConfig),
                    {200, QString("{\"json\": \"%1/lists2\", \"img\": \"img.example/p\", \"dtUrl\": "
                                  "\"%1/analytics2\", \"cdnVersionUrl\": \"ignored.example\"}")
                              .arg(base)
                              .toStdString()});
    m_server->onPost("/analytics2/api/app/app/mark-app-opened", {200, "{}"});

    QCOMPARE(runStartup(), (QStringList{"AbpMarkLoading", "AbpMarkLoaded"}));

    const auto pool = storedPool();
    // A fresh store is seeded with the seven built-in pool entries, in their built-in order, each
    // with count 0.
    QCOMPARE(pool.size(), size_t(7));
    QSet<QString> distinct;
    for (size_t i = 0; i < pool.size(); ++i) {
        QCOMPARE(pool[i].failedCount, 0);
        QCOMPARE(pool[i].url, HostConfig::current().cdnVersionUrlPool[int(i)]);
        distinct.insert(pool[i].url);
    }
    QCOMPARE(distinct.size(), 7);
    // Checks the stored text form: failedCount is written before url in each entry.
    QCOMPARE(prefs()->getString(PREF_KEY_CDN_VERSION_URL_POOL)->left(25), QString("[{\"failedCount\":0,\"url\":\""));
    QCOMPARE(*prefs()->getInt(PREF_KEY_CDN_VERSION), qint64(12));
    // Preference keys written as plain strings here are compared as the exact text the store
    // holds.
    QCOMPARE(*prefs()->getString("PREF_KEY_CDN_IMAGE"), QString("img.example/p"));
    QCOMPARE(GlobalCdnConfig::values().json, base + "/lists2");
    QCOMPARE(GlobalCdnConfig::values().img, QString("img.example/p"));
    // The configuration document never moves the configuration host.
    QCOMPARE(GlobalCdnConfig::values().cdnVersionUrl, base + "/config/default");
    // The mark went to the analytics host of the fresh configuration, with its body.
    QCOMPARE(m_server->count("POST", "/analytics2/api/app/app/mark-app-opened"), 1);
    QCOMPARE(m_server->count("POST", kOpened), 0);
    // The mark body carries appType 6.
    QCOMPARE(QString::fromStdString(m_server->requests().back().body), QString(R"({"appType":6})"));
}

// A stored version equal to the fetched one means no configuration request, and the stored values
// stay in use.
void TestStartup::sameVersionSkipsConfiguration()
{
    auto store = prefs();
    store->setInt(PREF_KEY_CDN_VERSION, 12);
    store->setString("PREF_KEY_CDN_JSON", "stored.example/j");
    // Releases this handle before the start-up opens the store itself.
    store.reset();
    m_server->onGet(configPath("default", kVersion), {200, R"({"cdnVersion": 12})"});
    QCOMPARE(runStartup(), (QStringList{"AbpMarkLoading", "AbpMarkLoaded"}));
    QCOMPARE(m_server->count("GET", configPath("default", kConfig)), 0);
    QCOMPARE(GlobalCdnConfig::values().json, QString("stored.example/j"));
}

void TestStartup::versionWithoutNumber()
{
    // Without a stored number: nothing more is read.
    m_server->onGet(configPath("default", kVersion), {200, R"({"note": 1})"});
    m_server->onGet(configPath("default", kConfig), {200, R"({"json": "x.example"})"});
    QCOMPARE(runStartup().last(), QString("AbpMarkLoaded"));
    QCOMPARE(m_server->count("GET", configPath("default", kConfig)), 0);
    // A version document without cdnVersion leaves the version key absent.
    QVERIFY(!prefs()->getInt(PREF_KEY_CDN_VERSION));

    // With a stored number: the configuration is read at every start, the number stays.
    prefs()->setInt(PREF_KEY_CDN_VERSION, 4);
    QCOMPARE(runStartup().last(), QString("AbpMarkLoaded"));
    QCOMPARE(runStartup().last(), QString("AbpMarkLoaded"));
    QCOMPARE(m_server->count("GET", configPath("default", kConfig)), 2);
    // The configuration is re-read on each start, but the stored number is not replaced because
    // the document has none.
    QCOMPARE(*prefs()->getInt(PREF_KEY_CDN_VERSION), qint64(4));
    QCOMPARE(GlobalCdnConfig::values().json, QString("x.example"));
}

// A configuration failure keeps the new version unstored, so the next start sees a mismatch and
// fetches again.
void TestStartup::failedConfigurationIsPickedUpNextStart()
{
    // The version number is kept back until its configuration has been stored.
    m_server->onGet(configPath("default", kVersion), {200, R"({"cdnVersion": 7})"});
    m_server->onGet(configPath("default", kConfig), {500, "oops"});
    QCOMPARE(runStartup().last(), QString("AbpMarkError"));
    QVERIFY(!prefs()->getInt(PREF_KEY_CDN_VERSION));

    // Next start (from the rotated host, which now serves the same documents).
    m_server->onGet(configPath("pool1", kVersion), {200, R"({"cdnVersion": 7})"});
    m_server->onGet(configPath("pool1", kConfig), {200, R"({"html": "text.example"})"});
    // Forces the values to be reloaded rather than kept from the earlier run.
    GlobalCdnConfig::reset();
    QCOMPARE(runStartup().last(), QString("AbpMarkLoaded"));
    QCOMPARE(*prefs()->getInt(PREF_KEY_CDN_VERSION), qint64(7));
    QCOMPARE(GlobalCdnConfig::values().html, QString("text.example"));

    // An empty configuration body still counts as read.
    m_server->onGet(configPath("pool1", kVersion), {200, R"({"cdnVersion": 8})"});
    m_server->onGet(configPath("pool1", kConfig), {200, ""});
    QCOMPARE(runStartup().last(), QString("AbpMarkLoaded"));
    QCOMPARE(*prefs()->getInt(PREF_KEY_CDN_VERSION), qint64(8));
    // An empty body stores the version but changes no configuration value.
    QCOMPARE(GlobalCdnConfig::values().html, QString("text.example"));
}

// Each row gives the version body, the configuration body, and whether the version is stored. Only
// the row with a null member expects success.
void TestStartup::badDocumentsFailAndRotate_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("versionStored");
    QTest::newRow("version not an object") << "[1]" << "{}" << false;
    QTest::newRow("version not JSON") << "{cdnVersion" << "{}" << false;
    QTest::newRow("version float") << R"({"cdnVersion": 1.5})" << "{}" << false;
    // A whole number too large for 64 bits counts as malformed, like a fractional one.
    QTest::newRow("version beyond 64 bits") << R"({"cdnVersion": 99999999999999999999999})" << "{}" << false;
    QTest::newRow("config not an object") << R"({"cdnVersion": 2})" << R"("text")" << false;
    QTest::newRow("config member wrong type") << R"({"cdnVersion": 2})" << R"({"img": "a", "json": 5})" << false;
    QTest::newRow("config member object") << R"({"cdnVersion": 2})" << R"({"json": {"a": 1}})" << false;
    QTest::newRow("config null member ok") << R"({"cdnVersion": 2})" << R"({"json": null})" << true;
}

void TestStartup::badDocumentsFailAndRotate()
{
    QFETCH(QString, version);
    QFETCH(QString, config);
    QFETCH(bool, versionStored);
    m_server->onGet(configPath("default", kVersion), {200, version.toStdString()});
    m_server->onGet(configPath("default", kConfig), {200, config.toStdString()});
    const QStringList states = runStartup();
    QCOMPARE(states.last(), versionStored ? QString("AbpMarkLoaded") : QString("AbpMarkError"));
    QCOMPARE(bool(prefs()->getInt(PREF_KEY_CDN_VERSION)), versionStored);
    // A bad document never leaves a partial configuration behind.
    QVERIFY(!prefs()->getString("PREF_KEY_CDN_IMAGE"));
    // The json value stays the built-in one from HostConfig.
    QCOMPARE(GlobalCdnConfig::values().json, HostConfig::current().json);
    if (!versionStored)
        QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL), HostConfig::current().cdnVersionUrlPool[0]);
}

// Trace: start 1 fails at the default host, which is not in the pool, so no count is raised and
// rotation picks entry 0 (all tie at 0, earliest wins). Start 2 fails there, raising entry 0 to 1,
// and moves to entry 1. Start 3 raises entry 1 and moves to entry 2, whose count stays 0.
void TestStartup::threeFailedStartsWalkThePool()
{
    // Nothing answers the version document anywhere: 404 on every host.
    const auto &pool = HostConfig::current().cdnVersionUrlPool;
    QStringList currents;
    for (int i = 0; i < 3; ++i) {
        GlobalCdnConfig::reset();
        QCOMPARE(runStartup().last(), QString("AbpMarkError"));
        currents << *prefs()->getString(PREF_KEY_CDN_VERSION_URL);
    }
    QCOMPARE(currents, (QStringList{pool[0], pool[1], pool[2]}));
    const auto counts = storedPool();
    QCOMPARE(counts[0].failedCount, 1);
    QCOMPARE(counts[1].failedCount, 1);
    QCOMPARE(counts[2].failedCount, 0);
    // The failing requests really went to those hosts, in that order.
    QCOMPARE(m_server->count("GET", configPath("default", kVersion)), 1);
    QCOMPARE(m_server->count("GET", configPath("pool1", kVersion)), 1);
    QCOMPARE(m_server->count("GET", configPath("pool2", kVersion)), 1);
}

// Calls the rotation directly, without a start-up. With current "a": a goes 0 to 1 and is excluded
// as current; b, c and d tie at 2, so b wins. With current "b": b goes 2 to 3, and a, now at 1, is
// lowest.
void TestStartup::rotationNeverChoosesCurrentAndBreaksTiesEarly()
{
    std::vector<CdnVersionUrl> pool{{"a.example", 0}, {"b.example", 2}, {"c.example", 2}, {"d.example/conf", 2}};
    auto store = prefs();
    store->setString(PREF_KEY_CDN_VERSION_URL_POOL, CdnConfigDataProvider::encodeCdnVersionUrls(pool));
    store->setString(PREF_KEY_CDN_VERSION_URL, "a.example");
    CdnConfigDataProvider provider;
    orvel::test::await(provider.updateCdnVersionUrls());
    QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL), QString("b.example"));
    const auto after = storedPool();
    QCOMPARE(after[0], (CdnVersionUrl{"a.example", 1}));
    QCOMPARE(after[1], (CdnVersionUrl{"b.example", 2}));
    // Lowest count wins; ties go to the earliest entry.
    prefs()->setString(PREF_KEY_CDN_VERSION_URL, "b.example");
    orvel::test::await(provider.updateCdnVersionUrls());
    QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL), QString("a.example"));
    QCOMPARE(storedPool()[1].failedCount, 3);
}

// A pool already in the store is used in place of the seven built-in entries.
void TestStartup::storedPoolStaysInUse()
{
    const QString mine = m_server->base() + "/config/mine";
    std::vector<CdnVersionUrl> pool{{mine, 0}, {"other.example", 0}};
    prefs()->setString(PREF_KEY_CDN_VERSION_URL_POOL, CdnConfigDataProvider::encodeCdnVersionUrls(pool));
    // First start fails at the default host; the stored (not the built-in) pool is used.
    QCOMPARE(runStartup().last(), QString("AbpMarkError"));
    QCOMPARE(storedPool().size(), size_t(2));
    QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL), mine);
    m_server->onGet("/config/mine" + kVersion, {200, R"({"cdnVersion": 1})"});
    m_server->onGet("/config/mine" + kConfig, {200, R"({"audio": "daily.example"})"});
    GlobalCdnConfig::reset();
    QCOMPARE(runStartup().last(), QString("AbpMarkLoaded"));
    QCOMPARE(GlobalCdnConfig::values().audio, QString("daily.example"));
    // A successful start from a pool host makes that host the configuration host in
    // GlobalCdnConfig.
    QCOMPARE(GlobalCdnConfig::values().cdnVersionUrl, mine);
}

// Each value is unreadable as a pool: not JSON, a fractional count, and an object instead of an
// array.
void TestStartup::unreadablePoolEndsWithoutErrorState()
{
    for (const QString &bad : {QString("not json"), QString(R"([{"url": "a", "failedCount": -1.5}])"),
                               QString(R"({"url": "a"})")}) {
        prefs()->setString(PREF_KEY_CDN_VERSION_URL_POOL, bad);
        auto bloc = AbpMarkBloc::create();
        QStringList states;
        bloc->observe([&](const BlocBase::StatePtr &s) { states << s->kind(); });
        orvel::test::StderrCapture capture;
        bloc->add(MarkAppOpened{});
        // No version document is registered, so the request fails and the rotation runs on the bad
        // pool.
        QTRY_COMPARE(m_server->count("GET", configPath("default", kVersion)) > 0, true);
        // Waits for the bloc's handlers to finish, so the single state below is the final list and
        // not a snapshot.
        QTRY_COMPARE(bloc->runningHandlers(), 0);
        QCOMPARE(states, QStringList{"AbpMarkLoading"});
        const QString console = capture.finish();
        QVERIFY2(console.contains("configuration host rotation failed: "), qPrintable(console));
        // The bad pool is left as it was, never replaced by a guess.
        QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL_POOL), bad);
        // Clears request counts so the next value's wait sees only its own request.
        m_server->reset();
    }
}

// Trace: current "a" at the maximum stays at the maximum, and "b" at -4 is lowest, so it wins.
// Next, "b" rises to -3 and is excluded as current; "c" at 0 beats "a".
void TestStartup::hostilePoolCounts()
{
    // Counts nobody wrote: one at the top of the range (must not wrap around to
    // the most negative number and win every later rotation) and a negative one.
    constexpr int64_t top = std::numeric_limits<int64_t>::max();
    std::vector<CdnVersionUrl> pool{{"a.example", top}, {"b.example", -4}, {"c.example", 0}};
    prefs()->setString(PREF_KEY_CDN_VERSION_URL_POOL, CdnConfigDataProvider::encodeCdnVersionUrls(pool));
    prefs()->setString(PREF_KEY_CDN_VERSION_URL, "a.example");
    CdnConfigDataProvider provider;
    orvel::test::await(provider.updateCdnVersionUrls());
    QCOMPARE(storedPool()[0].failedCount, top);
    QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL), QString("b.example"));
    // The negative count is an integer like any other: it is counted up from there.
    orvel::test::await(provider.updateCdnVersionUrls());
    QCOMPARE(storedPool()[1].failedCount, int64_t(-3));
    QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL), QString("c.example"));
}

// An empty file is read as an empty store without a report; a cut section header and zero bytes
// are both reported as damaged.
void TestStartup::damagedStoreFileStartsOnDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("damaged"); // the store reports it
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut in a section name") << QByteArray("[text]\nPREF_KEY_CDN_JSON=lists.example\n[in") << true;
    QTest::newRow("zero bytes") << QByteArray(128, '\0') << true;
}

void TestStartup::damagedStoreFileStartsOnDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, damaged);
    // Writes the damaged file where the store is opened from, before the start-up opens it.
    orvel::test::writeFile(Preferences::defaultPath(), content);
    m_server->onGet(configPath("default", kVersion), {200, R"({"cdnVersion": 5})"});
    m_server->onGet(configPath("default", kConfig), {200, R"({"img": "img.example"})"});

    orvel::test::StderrCapture capture;
    QCOMPARE(runStartup().last(), QString("AbpMarkLoaded"));
    QCOMPARE(capture.finish().contains("preference store is damaged"), damaged);
    // Built-in configuration host and pool; what could be read is kept.
    QCOMPARE(m_server->count("GET", configPath("default", kVersion)), 1);
    QCOMPARE(storedPool().size(), size_t(7));
    QCOMPARE(*prefs()->getString("PREF_KEY_CDN_IMAGE"), QString("img.example"));
    QCOMPARE(*prefs()->getInt(PREF_KEY_CDN_VERSION), qint64(5));
    // Only the row whose file keeps a readable json entry before the cut checks that it was kept.
    if (content.contains("lists.example"))
        QCOMPARE(GlobalCdnConfig::values().json, QString("lists.example"));
}

void TestStartup::poolCutShortFailsRotationWithALine()
{
    // The pool value ends mid-entry, so parsing it fails as invalid JSON.
    orvel::test::writeFile(Preferences::defaultPath(),
                           QByteArray("[text]\nPREF_KEY_CDN_VERSION_URL_POOL=\"[{\\\"failedCount\\\":0,"));
    // The start-up fails (404) and the rotation cannot read the pool: it says
    // so, and leaves the pool for someone to mend rather than guess.
    orvel::test::StderrCapture capture;
    auto bloc = AbpMarkBloc::create();
    bloc->add(MarkAppOpened{});
    QTRY_VERIFY(m_server->count("GET", configPath("default", kVersion)) > 0);
    QTRY_COMPARE(bloc->runningHandlers(), 0);
    const QString console = capture.finish();
    QVERIFY2(console.contains("configuration host rotation failed: invalid JSON"), qPrintable(console));
    // A failed rotation never writes a current host.
    QVERIFY(!prefs()->getString(PREF_KEY_CDN_VERSION_URL));
}

// A failing analytics post makes the final state an error, yet the fetched version and
// configuration are already stored and the host still rotates.
void TestStartup::analyticsDownStillStoresAndRotates()
{
    m_server->onGet(configPath("default", kVersion), {200, R"({"cdnVersion": 3})"});
    m_server->onGet(configPath("default", kConfig), {200, R"({"img": "img.example"})"});
    m_server->onPost(kOpened, {503, "down"});
    QCOMPARE(runStartup(), (QStringList{"AbpMarkLoading", "AbpMarkError"}));
    QCOMPARE(*prefs()->getInt(PREF_KEY_CDN_VERSION), qint64(3));
    QCOMPARE(*prefs()->getString("PREF_KEY_CDN_IMAGE"), QString("img.example"));
    QCOMPARE(*prefs()->getString(PREF_KEY_CDN_VERSION_URL), HostConfig::current().cdnVersionUrlPool[0]);
}

// The version reply is delayed 400 ms, so the share event arrives while the open event's start-up
// work is still waiting.
void TestStartup::openedAndSharedInterleave()
{
    TestHttpsServer::Response slow{200, R"({"cdnVersion": 1})"};
    slow.delayMs = 400;
    m_server->onGet(configPath("default", kVersion), slow);
    m_server->onGet(configPath("default", kConfig), {200, "{}"});
    auto bloc = AbpMarkBloc::create();
    QStringList states;
    bloc->observe([&](const BlocBase::StatePtr &s) { states << s->kind(); });
    bloc->add(MarkAppOpened{});
    bloc->add(MarkAppShared{});
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 4, 10000);
    QCOMPARE(states, (QStringList{"AbpMarkLoading", "AbpMarkLoading", "AbpMarkLoaded", "AbpMarkLoaded"}));
    QCOMPARE(m_server->count("POST", kShared), 1);
    QCOMPARE(m_server->count("POST", kOpened), 1);
    // The share mark was posted while the start-up work still waited.
    const auto requests = m_server->requests();
    // The first recorded request is the version fetch; the share post comes second, before the
    // open event's work completes.
    QCOMPARE(QString::fromStdString(requests[1].path), QString::fromStdString(kShared));
}

ORVEL_TEST_MAIN(TestStartup)
#include "test_startup.moc"
