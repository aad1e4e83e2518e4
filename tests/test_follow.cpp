#include "config/global_cdn_config.h"
#include "follow/follow_checker.h"
#include "follow/follow_store.h"
#include "library/library_store.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

Artist presenter(qint64 id, const QString &name, const QString &shortName)
{
    Artist a;
    a.id = id;
    a.sort = 1;
    a.name = name;
    a.oneword = QStringLiteral("每日灵粮");
    a.shortName = shortName;
    return a;
}

Album album(qint64 id, const QString &name)
{
    Album a;
    a.id = id;
    a.name = name;
    a.songCount = 3;
    return a;
}

Song episode(qint64 id, const QString &title = {})
{
    Song s;
    s.id = id;
    s.title = title.isEmpty() ? QStringLiteral("第%1讲").arg(id) : title;
    s.path = QStringLiteral("https://cdn.test/%1.mp3").arg(id);
    return s;
}

std::vector<Song> episodes(std::initializer_list<qint64> ids)
{
    std::vector<Song> out;
    for (qint64 id : ids)
        out.push_back(episode(id));
    return out;
}

QList<qint64> idsOf(const std::vector<Song> &songs)
{
    QList<qint64> out;
    for (const Song &s : songs)
        out << s.id;
    return out;
}

// A presenter's list as the catalogue host serves it (catalogue form).
std::string listBody(std::initializer_list<qint64> ids)
{
    std::string body = "[";
    for (qint64 id : ids) {
        const std::string n = std::to_string(id);
        body += (body.size() > 1 ? "," : "") + std::string("{\"id\": ") + n + ", \"title\": \"第" + n +
                "讲\", \"path\": \"https://cdn.test/" + n + ".mp3\"}";
    }
    return body + "]";
}

// One round now, to its end: (lists read, whether the network ended it).
std::pair<int, bool> round(FollowChecker &checker)
{
    QSignalSpy finished(&checker, &FollowChecker::roundFinished);
    checker.checkNow();
    if (finished.isEmpty() && !finished.wait(20000))
        return {-1, false};
    return {finished.first().at(0).toInt(), finished.first().at(1).toBool()};
}

} // namespace

class TestFollow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsAreKeptAndListed();
    void newEpisodesAreHandedOutOnce();
    void closedLibraryKeepsNothing();
    void checkerAnnouncesEachNewEpisodeOnce();
    void nothingIsSentWhileTheNetworkIsDown();
    void noAnswerEndsTheRoundARefusalDoesNot();
    void roundsComeAtStartAndAfterEachInterval();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LibraryStore> m_library;
    std::unique_ptr<FollowStore> m_follows;
    qint64 m_now = 1'700'000'000'000;
};

void TestFollow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<LibraryStore>(m_dir->path());
    m_library->setClock([this] { return m_now; });
    QVERIFY(m_library->isOpen());
    m_follows = std::make_unique<FollowStore>(*m_library);
}

void TestFollow::cleanup()
{
    m_follows.reset();
    m_library.reset();
    GlobalCdnConfig::reset();
}

void TestFollow::followsAreKeptAndListed()
{
    FollowStore &f = *m_follows;
    QVERIFY(f.follow(presenter(31, "晨曦灵粮", "cxll")));
    m_now += 1000;
    QVERIFY(f.follow(album(1101, "炉中的金")));
    QVERIFY(f.isFollowing(FollowKind::Presenter, 31));
    QVERIFY(f.isFollowing(FollowKind::Album, 1101));
    // The kinds are apart: album 31 is not presenter 31.
    QVERIFY(!f.isFollowing(FollowKind::Album, 31));

    auto all = f.follows();
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[0].kind(), FollowKind::Album); // the latest first
    QCOMPARE(all[0].name(), QStringLiteral("炉中的金"));
    QCOMPARE(std::get<Artist>(all[1].record), presenter(31, "晨曦灵粮", "cxll"));

    // Following again updates the record, keeps the time and what is known.
    QVERIFY(f.newEpisodes(FollowKind::Presenter, 31, episodes({1, 2})).empty());
    QVERIFY(f.newEpisodes(FollowKind::Presenter, 31, episodes({1, 2, 3})).size() == 1);
    m_now += 1000;
    QVERIFY(f.follow(presenter(31, "晨曦灵粮（新）", "cxll")));
    const auto again = f.followed(FollowKind::Presenter, 31);
    QVERIFY(again);
    QCOMPARE(again->name(), QStringLiteral("晨曦灵粮（新）"));
    QCOMPARE(again->followedMs, m_now - 2000);
    QCOMPARE(again->newEpisodes, 1);

    // Unfollowing forgets its episodes: following later starts afresh.
    QVERIFY(f.unfollow(FollowKind::Presenter, 31));
    QVERIFY(!f.isFollowing(FollowKind::Presenter, 31));
    QCOMPARE(f.follows().size(), size_t(1));
    QSqlQuery left(m_library->database());
    QVERIFY(left.exec("SELECT COUNT(*) FROM follow_episode WHERE kind = 'presenter'") && left.next());
    QCOMPARE(left.value(0).toInt(), 0);
}

void TestFollow::newEpisodesAreHandedOutOnce()
{
    FollowStore &f = *m_follows;
    const auto P = FollowKind::Presenter;
    // Followed from its page: what the page shows is known, nothing is new.
    QVERIFY(f.follow(presenter(31, "晨曦灵粮", "cxll"), episodes({1, 2, 3})));
    QVERIFY(f.newEpisodes(P, 31, episodes({1, 2, 3})).empty());

    // Two new ones, in list order, each handed out once; a repeat in the list counts once.
    QCOMPARE(idsOf(f.newEpisodes(P, 31, episodes({5, 4, 1, 2, 3, 5}))), (QList<qint64>{5, 4}));
    QVERIFY(f.newEpisodes(P, 31, episodes({5, 4, 1, 2, 3})).empty());
    QCOMPARE(f.followed(P, 31)->newEpisodes, 2);

    // Opened: nothing is new any more.
    QVERIFY(f.markOpened(P, 31, episodes({5, 4, 1, 2, 3})));
    QCOMPARE(f.followed(P, 31)->newEpisodes, 0);

    // An episode that left the list and comes back is not new again.
    QVERIFY(f.newEpisodes(P, 31, episodes({5, 4})).empty());
    QVERIFY(f.newEpisodes(P, 31, episodes({5, 4, 1})).empty());

    // Episodes without an id are known by their address.
    Song noId = episode(0);
    noId.path = QStringLiteral("https://cdn.test/special.mp3");
    QCOMPARE(f.newEpisodes(P, 31, {noId}).size(), size_t(1));
    QVERIFY(f.newEpisodes(P, 31, {noId}).empty());

    // Followed without a list: the first list read only takes note.
    QVERIFY(f.follow(album(1101, "炉中的金")));
    QVERIFY(f.newEpisodes(FollowKind::Album, 1101, episodes({7, 8})).empty());
    QCOMPARE(idsOf(f.newEpisodes(FollowKind::Album, 1101, episodes({7, 8, 9}))), (QList<qint64>{9}));
    // Opened before any check: that list is what is known.
    QVERIFY(f.follow(presenter(32, "荒漠甘泉", "hmgq")));
    QVERIFY(f.markOpened(P, 32, episodes({1})));
    QCOMPARE(idsOf(f.newEpisodes(P, 32, episodes({2, 1}))), (QList<qint64>{2}));

    // Not followed: nothing is new, nothing is kept, nothing opened.
    QVERIFY(f.newEpisodes(P, 99, episodes({1})).empty());
    QVERIFY(!f.markOpened(P, 99, episodes({1})));
}

void TestFollow::closedLibraryKeepsNothing()
{
    // A library of a newer version is left alone: the store stays closed.
    m_follows.reset();
    m_library.reset();
    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "newer");
        db.setDatabaseName(m_dir->path() + "/library.db");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("PRAGMA user_version = 99"));
    }
    QSqlDatabase::removeDatabase("newer");
    LibraryStore closed(m_dir->path());
    QVERIFY(!closed.isOpen());
    FollowStore f(closed);
    QVERIFY(!f.follow(presenter(31, "晨曦灵粮", "cxll")));
    QVERIFY(!f.isFollowing(FollowKind::Presenter, 31));
    QVERIFY(f.follows().empty());
    QVERIFY(f.newEpisodes(FollowKind::Presenter, 31, episodes({1})).empty());
}

void TestFollow::checkerAnnouncesEachNewEpisodeOnce()
{
    TestHttpsServer server;
    GlobalCdnConfig::values().json = server.base() + "/json";
    GlobalCdnConfig::values().albumJson = server.base() + "/albumjson";
    server.onGet("/json/all_cxll_songs.json", {200, listBody({1, 2})});
    server.onGet("/albumjson/1101.json", {200, listBody({20})});
    QVERIFY(m_follows->follow(presenter(31, "晨曦灵粮", "cxll")));
    QVERIFY(m_follows->follow(album(1101, "炉中的金"), episodes({20})));
    // The live channel and the shipped list are followed but never read.
    QVERIFY(m_follows->follow(presenter(kLiveStreamArtistId, "直播", "live")));
    QVERIFY(m_follows->follow(presenter(49, "每日灵粮精选", "dp")));

    FollowChecker checker(*m_follows);
    checker.setTiming({.spacing = std::chrono::milliseconds(5)});
    QSignalSpy announced(&checker, &FollowChecker::newEpisode);
    QCOMPARE(round(checker), std::make_pair(2, false));
    QCOMPARE(announced.count(), 0); // the presenter's first list only takes note

    server.onGet("/json/all_cxll_songs.json", {200, listBody({1, 2, 3})});
    QCOMPARE(round(checker), std::make_pair(2, false));
    QCOMPARE(announced.count(), 1);
    const auto item = announced.first().at(0).value<FollowedItem>();
    const auto song = announced.first().at(1).value<Song>();
    QCOMPARE(item.name(), QStringLiteral("晨曦灵粮"));
    QCOMPARE(song.id, 3);
    QCOMPARE(song.title, QStringLiteral("第3讲"));

    QCOMPARE(round(checker), std::make_pair(2, false));
    QCOMPARE(announced.count(), 1);
    // One request per item and round.
    QCOMPARE(server.count("GET", "/json/all_cxll_songs.json"), 3);
    QCOMPARE(server.count("GET", "/albumjson/1101.json"), 3);
    QCOMPARE(int(server.requests().size()), 6);
}

void TestFollow::nothingIsSentWhileTheNetworkIsDown()
{
    TestHttpsServer server;
    GlobalCdnConfig::values().json = server.base() + "/json";
    server.onGet("/json/all_cxll_songs.json", {200, listBody({1})});
    QVERIFY(m_follows->follow(presenter(31, "晨曦灵粮", "cxll"), episodes({})));
    FollowChecker checker(*m_follows);
    bool down = true;
    checker.setNetworkDown([&down] { return down; });
    QSignalSpy announced(&checker, &FollowChecker::newEpisode);
    QCOMPARE(round(checker), std::make_pair(0, true));
    QCOMPARE(int(server.requests().size()), 0);
    QCOMPARE(announced.count(), 0);

    // Back: the round that the network ended comes again at once.
    checker.start();
    down = false;
    QSignalSpy finished(&checker, &FollowChecker::roundFinished);
    checker.networkChanged();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toInt(), 1);
    QCOMPARE(announced.count(), 1);
}

void TestFollow::noAnswerEndsTheRoundARefusalDoesNot()
{
    TestHttpsServer server;
    QVERIFY(m_follows->follow(presenter(31, "晨曦灵粮", "cxll")));
    m_now += 1;
    QVERIFY(m_follows->follow(presenter(32, "荒漠甘泉", "hmgq")));
    m_now += 1;
    QVERIFY(m_follows->follow(presenter(33, "生命之光", "smzg")));
    FollowChecker checker(*m_follows);
    checker.setTiming({.spacing = std::chrono::milliseconds(5)});

    // A host that refuses one list (404) and serves the others: the round goes on.
    GlobalCdnConfig::values().json = server.base() + "/json";
    server.onGet("/json/all_cxll_songs.json", {200, listBody({1})});
    server.onGet("/json/all_smzg_songs.json", {200, listBody({1})});
    QCOMPARE(round(checker), std::make_pair(2, false));
    QCOMPARE(int(server.requests().size()), 3);

    // No answer at all (nobody listens there): the network counts as down,
    // and the rest of the round is not sent.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    GlobalCdnConfig::values().json = QStringLiteral("127.0.0.1:%1/json").arg(probe.serverPort());
    probe.close();
    QCOMPARE(round(checker), std::make_pair(0, true));
}

void TestFollow::roundsComeAtStartAndAfterEachInterval()
{
    TestHttpsServer server;
    GlobalCdnConfig::values().json = server.base() + "/json";
    server.onGet("/json/all_cxll_songs.json", {200, listBody({1})});
    QVERIFY(m_follows->follow(presenter(31, "晨曦灵粮", "cxll")));
    FollowChecker checker(*m_follows);
    using std::chrono::milliseconds;
    checker.setTiming({.firstRound = milliseconds(50), .interval = milliseconds(200), .spacing = milliseconds(5)});
    QSignalSpy finished(&checker, &FollowChecker::roundFinished);
    checker.start();
    QVERIFY(!checker.roundRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 20000);
    checker.stop();
    const int requests = server.count("GET", "/json/all_cxll_songs.json");
    QCOMPARE(requests, 3);
    QTest::qWait(400);
    QCOMPARE(server.count("GET", "/json/all_cxll_songs.json"), requests);
}

ORVEL_TEST_MAIN(TestFollow)
#include "test_follow.moc"
