// Song usage marks, posted by AbpMarkBloc.
#include "blocs/abp_mark_bloc.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "repositories/abp_mark_data_provider.h"
#include "repositories/abp_mark_repository.h"
#include "test_main.h"

// Lets Song travel through QTest data columns, which need a registered metatype.
Q_DECLARE_METATYPE(orvel::Song)

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

// Each mark event posts to its own path under the analytics base, which initTestCase sets to the
// server's /analytics.
const std::string kPlayed = "/analytics/api/app/song/mark-song-played";
const std::string kShared = "/analytics/api/app/song/mark-song-shared";
const std::string kDownloaded = "/analytics/api/app/song/mark-song-downloaded";

// Song with every field the mark body sends; the title is set so the expected bodies can show that
// it is left out.
Song fullSong()
{
    Song s;
    s.id = 5;
    s.albumId = 7;
    s.artistId = 9;
    s.artistName = QStringLiteral("讲员");
    s.title = QStringLiteral("not sent");
    s.path = QStringLiteral("https://x/a.mp3");
    return s;
}

// Song with only an id and a path, so album, artist and name are absent and the body carries null
// for each.
Song bareSong()
{
    Song s;
    s.id = 99999999;
    s.path = QStringLiteral("https://x/b.mp3");
    return s;
}

} // namespace

class TestSongMarks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void bodies_data();
    void bodies();
    void eventsPostToTheirPaths_data();
    void eventsPostToTheirPaths();
    void repositoryForwards();
    void failedMarkEndsInError_data();
    void failedMarkEndsInError();
    void twoMarksInFlight();
    void analyticsHostReadAtPostTime();

private:
    // Posts one event to a fresh bloc and returns the names of the states it emits, after waiting
    // up to 10 s for at least states of them.
    QStringList run(AbpMarkEvent event, int states = 2);
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestSongMarks::initTestCase()
{
    // One server serves the whole class; init only clears its scripted replies and its recorded
    // requests.
    m_server = std::make_unique<TestHttpsServer>();
    // Every built-in host on the test server; analytics under "/analytics", no label.
    qputenv("ORVEL_HOSTS", m_server->base().toUtf8());
    // Confirms that the analytics base comes from the environment variable before any test relies
    // on it.
    QCOMPARE(HostConfig::current().dtUrl, m_server->base() + "/analytics");
}

void TestSongMarks::init()
{
    // Resets the CDN values, so the dtUrl change made in analyticsHostReadAtPostTime does not
    // reach later tests.
    GlobalCdnConfig::reset();
    m_server->reset();
}

QStringList TestSongMarks::run(AbpMarkEvent event, int states)
{
    auto bloc = AbpMarkBloc::create();
    QStringList kinds;
    bloc->observe([&](const BlocBase::StatePtr &s) { kinds << s->kind(); });
    bloc->add(std::move(event));
    // The wait is wrapped in a lambda because the QTest verify macros return void on failure,
    // which a function returning QStringList cannot do.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(kinds.size() >= states, 10000); }();
    return kinds;
}

void TestSongMarks::bodies_data()
{
    QTest::addColumn<Song>("song");
    QTest::addColumn<QString>("body");
    // The rows show the mapping: artistName becomes sermonTitle and absent ids and name become
    // null, while an empty name and album 0 are sent as "" and 0, not null.
    QTest::newRow("full") << fullSong()
                          << QStringLiteral(R"({"appType":6,"songId":5,"albumId":7,"artistId":9,"sermonTitle":"讲员"})");
    QTest::newRow("without album, artist id and name")
        << bareSong() << QStringLiteral(R"({"appType":6,"songId":99999999,"albumId":null,"artistId":null,"sermonTitle":null})");
    Song partial = bareSong();
    partial.artistName = QStringLiteral("");
    partial.albumId = 0;
    QTest::newRow("empty name and album 0")
        << partial << QStringLiteral(R"({"appType":6,"songId":99999999,"albumId":0,"artistId":null,"sermonTitle":""})");
}

void TestSongMarks::bodies()
{
    QFETCH(Song, song);
    QFETCH(QString, body);
    QCOMPARE(QString::fromUtf8(AbpMarkDataProvider::songMarkBody(song)), body);
}

void TestSongMarks::eventsPostToTheirPaths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::newRow("played") << 0 << QString::fromStdString(kPlayed);
    QTest::newRow("shared") << 1 << QString::fromStdString(kShared);
    QTest::newRow("downloaded") << 2 << QString::fromStdString(kDownloaded);
}

void TestSongMarks::eventsPostToTheirPaths()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    // All three paths answer 200, so the states reach Loaded whichever path is hit; the path check
    // below then catches a mix-up.
    for (const auto &p : {kPlayed, kShared, kDownloaded})
        m_server->onPost(p, {200, R"({"ok":true})"});
    const Song song = bareSong();
    // Maps the row's kind 0, 1 or 2 to a played, shared or downloaded event for the same bare
    // song.
    const AbpMarkEvent event = kind == 0   ? AbpMarkEvent(MarkSongPlayed{song})
                               : kind == 1 ? AbpMarkEvent(MarkSongShared{song})
                                           : AbpMarkEvent(MarkSongDownloaded{song});
    QCOMPARE(run(event), (QStringList{"AbpMarkLoading", "AbpMarkLoaded"}));
    const auto requests = m_server->requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(QString::fromStdString(requests[0].method), QString("POST"));
    QCOMPARE(QString::fromStdString(requests[0].path), path);
    QCOMPARE(QString::fromStdString(requests[0].body),
             QString(R"({"appType":6,"songId":99999999,"albumId":null,"artistId":null,"sermonTitle":null})"));
}

void TestSongMarks::repositoryForwards()
{
    // A 204 with an empty body must still count as success for the repository.
    for (const auto &p : {kPlayed, kShared, kDownloaded})
        m_server->onPost(p, {204, ""});
    AbpMarkRepository repository;
    // Awaited one by one, so the requests arrive in call order and can be matched by index below.
    orvel::test::await(repository.markSongPlayed(fullSong()));
    orvel::test::await(repository.markSongShared(fullSong()));
    orvel::test::await(repository.markSongDownloaded(fullSong()));
    const auto requests = m_server->requests();
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(requests[0].path, kPlayed);
    QCOMPARE(requests[1].path, kShared);
    QCOMPARE(requests[2].path, kDownloaded);
    for (const auto &r : requests)
        QCOMPARE(QString::fromStdString(r.body),
                 QStringLiteral(R"({"appType":6,"songId":5,"albumId":7,"artistId":9,"sermonTitle":"讲员"})"));
}

void TestSongMarks::failedMarkEndsInError_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("500") << 500;
    QTest::newRow("404 (unscripted)") << 0;
}

void TestSongMarks::failedMarkEndsInError()
{
    QFETCH(int, status);
    // Status 0 leaves the path unscripted, so the server answers 404, as the row name says.
    if (status)
        m_server->onPost(kDownloaded, {status, "{}"});
    // The bloc ends in AbpMarkError after its single Loading state, and the count below expects
    // exactly one post.
    QCOMPARE(run(MarkSongDownloaded{fullSong()}), (QStringList{"AbpMarkLoading", "AbpMarkError"}));
    // No retry, no rotation (nothing but the one post).
    QCOMPARE(m_server->requests().size(), size_t(1));
}

void TestSongMarks::twoMarksInFlight()
{
    // The reply for the played path is scripted with further settings; the checks below expect
    // both posts to arrive before either answer.
    m_server->onPost(kPlayed, {200, "{}", "application/json", 1500});
    auto bloc = AbpMarkBloc::create();
    QStringList kinds;
    bloc->observe([&](const BlocBase::StatePtr &s) { kinds << s->kind(); });
    Song first = fullSong();
    Song second = bareSong();
    bloc->add(MarkSongPlayed{first});
    bloc->add(MarkSongPlayed{second});
    // Both posts reach the server before either answers.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("POST", kPlayed), 2, 5000);
    // Two Loading states before any Loaded show that the bloc takes the second event without
    // waiting for the first to finish.
    QCOMPARE(kinds, (QStringList{"AbpMarkLoading", "AbpMarkLoading"}));
    QTRY_COMPARE_WITH_TIMEOUT(kinds.size(), 4, 10000);
    QCOMPARE(kinds, (QStringList{"AbpMarkLoading", "AbpMarkLoading", "AbpMarkLoaded", "AbpMarkLoaded"}));
    QStringList bodies;
    for (const auto &r : m_server->requests())
        bodies << QString::fromStdString(r.body);
    // Which post finishes first is not fixed, so the bodies are sorted; songId 5 sorts before
    // 99999999 because '5' comes before '9'.
    bodies.sort();
    QCOMPARE(bodies, (QStringList{R"({"appType":6,"songId":5,"albumId":7,"artistId":9,"sermonTitle":"讲员"})",
                                  R"({"appType":6,"songId":99999999,"albumId":null,"artistId":null,"sermonTitle":null})"}));
}

void TestSongMarks::analyticsHostReadAtPostTime()
{
    m_server->onPost("/analytics2/api/app/song/mark-song-shared", {200, "{}"});
    // The base is changed after the server was set up; the post reaching /analytics2 shows that
    // the host is read when posting, not when the bloc is made.
    GlobalCdnConfig::values().dtUrl = m_server->base() + "/analytics2";
    QCOMPARE(run(MarkSongShared{fullSong()}), (QStringList{"AbpMarkLoading", "AbpMarkLoaded"}));
    QCOMPARE(m_server->count("POST", "/analytics2/api/app/song/mark-song-shared"), 1);
}

ORVEL_TEST_MAIN(TestSongMarks)
#include "test_song_marks.moc"
