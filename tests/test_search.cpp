// Search: the API client against a scripted HTTPS server and the stand-in
// services, the repository's one failure kind, the state container's debounce
// and latest-term rule, and the QML face over it.

#include "models/album.h"
#include "models/artist.h"
#include "search/search_bloc.h"
#include "quick/search_results.h"
#include "search/api/orvel_api_client.h"
#include "search/orvel_repository.h"
#include "services_process.h"
#include "stderr_capture.h"
#include "test_files.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>

using namespace orvel;
using orvel::test::ServicesProcess;
using orvel::test::TestHttpsServer;
namespace api = orvel::search_api;

namespace {

// The tests give the client the base "<server>/search", so its requests arrive at "/search"
// followed by the client's own search path.
const std::string kSearchPath = std::string("/search") + api::OrvelApiClient::kSearchPath;

// Names which exception type the client threw, or Ok if it returned a result.
enum class Outcome { Ok, HttpException, HttpRequestFailure, JsonDecode, JsonDeserialization };

// A search reply with artists and albums named after their ids.
std::string replyWith(std::initializer_list<int> artists, std::initializer_list<int> albums)
{
    // An element gets a leading comma unless the body still ends in '[', that is, unless it is
    // first in its list. For example, replyWith({1}, {2}) gives one artist "artist 1" with
    // artMedium "a1.png" and shortName "a1", one album "album 2" with songCount 3, and empty songs
    // and albumSongs.
    std::string body = "{\"artists\": [";
    for (int id : artists) {
        const std::string n = std::to_string(id);
        body += (body.back() == '[' ? "" : ",") + std::string("{\"id\": ") + n + ", \"name\": \"artist " + n +
                "\", \"artMedium\": \"a" + n + ".png\", \"artistCategoryId\": 1, \"shortName\": \"a" + n + "\"}";
    }
    body += "], \"albums\": [";
    for (int id : albums) {
        const std::string n = std::to_string(id);
        body += (body.back() == '[' ? "" : ",") + std::string("{\"id\": ") + n + ", \"name\": \"album " + n +
                "\", \"songCount\": 3}";
    }
    return body + "], \"songs\": [], \"albumSongs\": []}";
}

// Formats "artist ids / album ids", each comma-joined: artists {12, 13} and album {102} give
// "12,13 / 102", and two empty lists give " / ".
QString idsOf(const api::Search &s)
{
    QStringList artists, albums;
    for (const auto &a : s.artists)
        artists << QString::number(a.id);
    for (const auto &a : s.albums)
        albums << QString::number(a.id);
    return artists.join(',') + " / " + albums.join(',');
}

// The result of the last state, or "-" when it carries none.
QString shownIds(const SearchBloc &bloc)
{
    const auto state = bloc.state();
    return state->result ? idsOf(*state->result) : QStringLiteral("-");
}

// Every state kind a container shows, the initial one first, with the time each came.
class StateLog {
public:
    // Logs the state present at construction at time 0, then every observed state with the
    // milliseconds since construction, so index 1 is the first change.
    explicit StateLog(SearchBloc &bloc)
    {
        m_clock.start();
        m_kinds << bloc.state()->kind();
        m_times << 0;
        bloc.observe([this](const BlocBase::StatePtr &s) {
            m_kinds << s->kind();
            m_times << m_clock.elapsed();
        });
    }
    [[nodiscard]] QStringList kinds() const { return m_kinds; }
    [[nodiscard]] qint64 timeOf(int index) const { return m_times.at(index); }
    [[nodiscard]] qint64 now() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
    QStringList m_kinds;
    QList<qint64> m_times;
};

// The filter values the server was sent, in order (from the request `from` on).
QStringList filtersSent(const TestHttpsServer &server, size_t from = 0)
{
    QStringList out;
    const auto requests = server.requests();
    for (size_t i = from; i < requests.size(); ++i) {
        const auto &r = requests[i];
        const auto it = r.params.find("filter");
        out << (it == r.params.end() ? QStringLiteral("<none>") : QString::fromStdString(it->second));
    }
    return out;
}

} // namespace

// Lets Outcome and Response serve as QTest data columns.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(TestHttpsServer::Response)

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void clientAgainstServices_data();
    void clientAgainstServices();
    void termIsSentAsOneFilterValue_data();
    void termIsSentAsOneFilterValue();
    void failureKinds_data();
    void failureKinds();
    void failureWithoutServer();
    void fromApiModel();

    void debounce_data();
    void debounce();
    void aSessionOfSearches();
    void latestTermWins_data();
    void latestTermWins();
    void closedContainerSearchesNothing();

    void resultsFace();

private:
    // Each call builds a new repository over a new client for m_server's "/search" base, so every
    // bloc in these tests starts from its own repository.
    [[nodiscard]] std::shared_ptr<OrvelRepository> repository() const
    {
        return std::make_shared<OrvelRepository>(api::OrvelApiClient(m_server.base() + "/search"));
    }
    // Answers `term` with `response`.
    void answer(const QString &term, TestHttpsServer::Response response)
    {
        // Only requests whose filter equals term get this response, so one server can answer
        // several terms differently in the same test.
        m_server.onGetWhere(kSearchPath, "filter", term.toStdString(), std::move(response));
    }
    // The QTRY macro keeps the event loop running while it polls, so replies and debounce timers
    // can fire; it fails after 15 s.
    static void waitIdle(const SearchBloc &bloc) { QTRY_VERIFY_WITH_TIMEOUT(bloc.isIdle(), 15000); }

    TestHttpsServer m_server;
    QTemporaryDir m_dir;
    // Started once in initTestCase and stopped in cleanupTestCase; only clientAgainstServices
    // talks to it, and the other tests use m_server.
    std::unique_ptr<ServicesProcess> m_services;
};

void TestSearch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString content = m_dir.path() + "/content";
    const QString state = m_dir.path() + "/state";
    // The catalogue the services search: artists 12 and 13 and albums 101 and 102, the ids that
    // the rows of clientAgainstServices expect.
    orvel::test::writeFile(content + "/cdn/albumjson/artist.json", QStringLiteral("["
        " {\"id\": 12, \"sort\": 1, \"artistCategoryId\": 3, \"name\": \"Grace Notes\", \"oneword\": \"一句话\","
        " \"shortName\": \"gracen\", \"artMedium\": \"grace.png\"},"
        " {\"id\": 13, \"sort\": 2, \"artistCategoryId\": 3, \"name\": \"福音时间\", \"oneword\": \"每日福音\","
        " \"shortName\": \"fysj\", \"artMedium\": \"fysj.png\"}"
        " ]").toUtf8());
    orvel::test::writeFile(content + "/cdn/albumjson/albums_dlm_otg.json", QStringLiteral("["
        " {\"id\": 101, \"name\": \"晨光灵修\", \"artistId\": 13, \"artistName\": \"福音时间\", \"songCount\": 30},"
        " {\"id\": 102, \"name\": \"Grace Daily\", \"artistId\": 12, \"artistName\": \"Grace Notes\", \"songCount\": 5}"
        " ]").toUtf8());
    // The services present the CA this process already trusts.
    QDir().mkpath(state + "/tls");
    // The services get the same certificate files that TestHttpsServer uses, placed in their state
    // directory under tls.
    for (const char *name : {"ca.pem", "server.pem", "server-key.pem"})
        QVERIFY(QFile::copy(QString::fromStdString(TestHttpsServer::defaultCertDir()) + "/" + name,
                            state + "/tls/" + name));
    m_services = std::make_unique<ServicesProcess>();
    // The whole class depends on the services running, so a failed start fails here before any
    // test runs.
    QVERIFY(m_services->start(state, content, false));
}

void TestSearch::init()
{
    // Each test function starts from a reset server, and the request counts checked below rely on
    // that.
    m_server.reset();
}

void TestSearch::cleanupTestCase()
{
    if (m_services)
        QVERIFY(m_services->stop());
}

void TestSearch::clientAgainstServices_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("ids");
    // Lower-case "grace" finds artist 12 and album 102, which are written with capitals.
    QTest::newRow("latin") << "grace" << "12 / 102";
    QTest::newRow("chinese") << "福音" << "13 / 101";
    // A Traditional-form term still finds records stored in Simplified; album 101 comes back
    // although only its artistName holds the term.
    QTest::newRow("traditional") << "福音時間" << "13 / 101";
    // The space is part of the term: only the album whose name holds "Grace Daily" matches, not
    // artist 12.
    QTest::newRow("with a space") << "Grace Daily" << " / 102";
    // No match gives two empty lists, " / ", not a failure.
    QTest::newRow("nothing found") << "nothing here" << " / ";
}

void TestSearch::clientAgainstServices()
{
    QFETCH(QString, term);
    QFETCH(QString, ids);
    OrvelRepository repository(api::OrvelApiClient(m_services->base() + "/search"));
    const api::Search found = orvel::test::await(repository.search(term));
    QCOMPARE(idsOf(found), ids);
}

void TestSearch::termIsSentAsOneFilterValue_data()
{
    QTest::addColumn<QString>("term");
    QTest::newRow("chinese and a space") << "福音 时间";
    // Each term holds characters with a meaning in a URL query: '&', '=', '#', '?', ';', '%', '+',
    // slashes, and spaces that could be trimmed.
    QTest::newRow("plus signs") << "C++";
    QTest::newRow("query delimiters") << "a&filter=b#c?d;e";
    QTest::newRow("percent signs") << "100% 50%25";
    QTest::newRow("surrounding spaces") << "  grace  ";
    QTest::newRow("slash and dots") << "../一/二";
}

void TestSearch::termIsSentAsOneFilterValue()
{
    QFETCH(QString, term);
    m_server.onGet(kSearchPath, {200, "{}"});
    api::OrvelApiClient client(m_server.base() + "/search");
    orvel::test::await(client.search(term));
    // Exactly one GET to the search path with exactly one parameter, whose decoded value equals
    // the term unchanged, so nothing was split off, trimmed or decoded twice.
    QCOMPARE(m_server.requests().size(), size_t(1));
    const auto request = m_server.requests().front();
    QCOMPARE(request.method, std::string("GET"));
    QCOMPARE(request.path, kSearchPath);
    QCOMPARE(request.params.size(), size_t(1));
    QCOMPARE(filtersSent(m_server), QStringList{term});
}

void TestSearch::failureKinds_data()
{
    QTest::addColumn<TestHttpsServer::Response>("response");
    QTest::addColumn<Outcome>("outcome");
    // With cutAfter 5, only 5 bytes of the body are sent; the truncated transfer must surface as
    // HttpException, not as a JSON error.
    TestHttpsServer::Response cut{200, "{\"albums\": [], \"artists\": []}"};
    cut.cutAfter = 5;
    // An empty object is accepted: missing lists decode as empty.
    QTest::newRow("200, empty object") << TestHttpsServer::Response{200, "{}"} << Outcome::Ok;
    QTest::newRow("404") << TestHttpsServer::Response{404, "not found", "text/plain"} << Outcome::HttpRequestFailure;
    QTest::newRow("503") << TestHttpsServer::Response{503, "{}"} << Outcome::HttpRequestFailure;
    // Only status 200 counts as success; 204 fails even though it is 2xx.
    QTest::newRow("204, not 200") << TestHttpsServer::Response{204, ""} << Outcome::HttpRequestFailure;
    QTest::newRow("body cut short") << cut << Outcome::HttpException;
    // A body that is not JSON fails at decoding, while valid JSON of the wrong shape, as in the
    // next rows, fails at deserialization.
    QTest::newRow("not JSON") << TestHttpsServer::Response{200, "<html>busy</html>", "text/html"}
                              << Outcome::JsonDecode;
    QTest::newRow("id as text") << TestHttpsServer::Response{200, "{\"artists\": [{\"id\": \"12\", \"name\": \"n\","
                                                                  " \"artMedium\": \"m\", \"artistCategoryId\": 1,"
                                                                  " \"shortName\": \"s\"}]}"}
                                << Outcome::JsonDeserialization;
    QTest::newRow("a list, not an object") << TestHttpsServer::Response{200, "[]"} << Outcome::JsonDeserialization;
}

void TestSearch::failureKinds()
{
    QFETCH(TestHttpsServer::Response, response);
    QFETCH(Outcome, outcome);
    m_server.onGet(kSearchPath, response);
    const auto repo = repository();

    Outcome got = Outcome::Ok;
    api::Search found;
    try {
        // The client is called directly so that its own exception types can be seen; the
        // repository is checked below.
        found = orvel::test::await(repo->client().search("grace"));
    } catch (const api::HttpException &) {
        got = Outcome::HttpException;
    } catch (const api::HttpRequestFailure &e) {
        got = Outcome::HttpRequestFailure;
        // HttpRequestFailure must carry the status that the server sent.
        QCOMPARE(e.status(), response.status);
    } catch (const api::JsonDecodeException &) {
        got = Outcome::JsonDecode;
    } catch (const api::JsonDeserializationException &) {
        got = Outcome::JsonDeserialization;
    }
    QCOMPARE(got, outcome);
    if (outcome == Outcome::Ok) {
        QVERIFY(found.albums.empty() && found.artists.empty());
        return;
    }
    // The repository has one failure kind for all of them.
    QVERIFY_THROWS_EXCEPTION(SearchException, orvel::test::await(repo->search("grace")));
}

void TestSearch::failureWithoutServer()
{
    // A port that was free a moment ago: nobody answers there.
    QTcpServer probe;
    // Listening without a port makes the system pick a free one; after close() nothing listens
    // there, so connecting fails.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    api::OrvelApiClient client(QStringLiteral("127.0.0.1:%1/search").arg(port));
    // A connection failure is an HttpException from the client and a SearchException from the
    // repository.
    QVERIFY_THROWS_EXCEPTION(api::HttpException, orvel::test::await(client.search("grace")));
    OrvelRepository repository(client);
    QVERIFY_THROWS_EXCEPTION(SearchException, orvel::test::await(repository.search("grace")));
}

void TestSearch::fromApiModel()
{
    // In order: id, name, onWord, artMedium, shortName, cbox, as the expected Artist below maps
    // them.
    api::Artist full{7, "恩典", QString("一句话"), "a.png", "en", QString("https://chat.example/en")};
    Artist expected;
    expected.id = 7;
    // The API record has no sort, so the conversion sets 0.
    expected.sort = 0;
    expected.name = "恩典";
    expected.oneword = "一句话";
    expected.shortName = "en";
    expected.artMedium = "a.png";
    expected.cbox = "https://chat.example/en";
    QCOMPARE(Artist::fromApiModel(full), expected);

    // No onWord: an empty oneword; category, hidden and past stay absent.
    const api::Artist bare{8, "n", std::nullopt, "b.png", "s", std::nullopt};
    const Artist converted = Artist::fromApiModel(bare);
    QCOMPARE(converted.oneword, QString(""));
    QCOMPARE(converted.sort, int64_t(0));
    QVERIFY(!converted.artistCategoryId && !converted.hidden && !converted.past && !converted.cbox);

    // In order: id, name, shortName, artistId, artistName, songCount.
    const api::Album album{31, "炉中的金", QString("lz"), int64_t(12), QString("林"), 9};
    Album expectedAlbum;
    expectedAlbum.id = 31;
    expectedAlbum.name = "炉中的金";
    expectedAlbum.shortName = "lz";
    expectedAlbum.artistId = 12;
    expectedAlbum.artistName = "林";
    expectedAlbum.songCount = 9;
    QCOMPARE(Album::fromApiModel(album), expectedAlbum); // hidden, albumCategoryId, sort absent
}

void TestSearch::debounce_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("kinds");
    // Keys 100 ms apart, each inside the debounce, send only the last term once: one Loading, then
    // one Success.
    QTest::newRow("three quick letters") << QStringList{"g", "gr", "gra"} << QStringList{"gra"}
                                         << QStringList{"SearchInitial", "SearchLoading", "SearchSuccess"};
    // Clearing the field before the pause sends nothing and still emits a second Initial state.
    QTest::newRow("cleared before the pause") << QStringList{"gra", ""} << QStringList{}
                                              << QStringList{"SearchInitial", "SearchInitial"};
}

void TestSearch::debounce()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, kinds);
    m_server.onGet(kSearchPath, {200, replyWith({1}, {2})});

    // Keys 100 ms apart. A machine that stalls for the debounce between two
    // keys has typed a pause, which is another case: the keys are typed again.
    for (int attempt = 1;; ++attempt) {
        // A new bloc per attempt keeps a stalled attempt's states out of the log; the server is
        // not reset between attempts, so `before` skips their requests.
        auto bloc = SearchBloc::create(repository());
        StateLog log(*bloc);
        const size_t before = m_server.requests().size();
        qint64 lastKey = 0;
        bool stalled = false;
        for (int i = 0; i < typed.size() && !stalled; ++i) {
            if (i > 0) {
                QTest::qWait(100);
                // Once the gap since the last key reaches kDebounce, the bloc may already have
                // searched an earlier term, and the attempt is typed again.
                stalled = log.now() - lastKey >= SearchBloc::kDebounce.count();
            }
            lastKey = log.now();
            bloc->add(SearchTermChanged{typed[i]});
        }
        waitIdle(*bloc);
        // At most five attempts; a stall on the fifth fails the test.
        if (stalled && attempt < 5)
            continue;
        QVERIFY2(!stalled, "the machine stalled between keys at every attempt");
        QCOMPARE(log.kinds(), kinds);
        QCOMPARE(filtersSent(m_server, before), sent);
        // Nothing happens before the pause after the last key has lasted the debounce.
        QVERIFY2(log.timeOf(1) - lastKey >= SearchBloc::kDebounce.count(),
                 qPrintable(QString::number(log.timeOf(1) - lastKey)));
        break;
    }
}

void TestSearch::aSessionOfSearches()
{
    answer("grace", {200, replyWith({12}, {102})});
    answer("福音", {200, replyWith({13}, {})});
    // "broken" is answered with a 500, to put a failure into the session.
    answer("broken", {500, "{}"});
    auto bloc = SearchBloc::create(repository());
    StateLog log(*bloc);
    // Waiting for idle after each term lets every search finish before the next term is typed.
    const auto type = [&](const QString &text) {
        bloc->add(SearchTermChanged{text});
        waitIdle(*bloc);
    };

    type("grace");
    QCOMPARE(shownIds(*bloc), QString("12 / 102"));
    // Results on screen stay until the next reply: no loading in between.
    type("福音");
    QCOMPARE(shownIds(*bloc), QString("13 / "));
    // Clearing the field shows the initial state without asking the server.
    type("");
    // Still two requests: the empty term did not reach the server.
    QCOMPARE(m_server.requests().size(), size_t(2));
    type("grace");
    type("broken");
    // Typing again after a failure searches again, with loading first.
    type("grace");
    QCOMPARE(shownIds(*bloc), QString("12 / 102"));

    // Loading appears only when no results are on screen: after the initial state, after clearing,
    // and after the failure, but not between the first two successes.
    QCOMPARE(log.kinds(), (QStringList{"SearchInitial", "SearchLoading", "SearchSuccess", "SearchSuccess",
                                       "SearchInitial", "SearchLoading", "SearchSuccess", "SearchFailure",
                                       "SearchLoading", "SearchSuccess"}));
    // Five requests in the order typed, and no request for the cleared field.
    QCOMPARE(filtersSent(m_server), (QStringList{"grace", "福音", "grace", "broken", "grace"}));
}

void TestSearch::latestTermWins_data()
{
    QTest::addColumn<int>("slowStatus");
    QTest::addColumn<QString>("newer");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QString>("shown");
    // The newer term is typed while the slow request is in flight: a second Loading follows, then
    // only the newer term's Success, and the slow reply is dropped, whether it succeeds or fails.
    QTest::newRow("slow results, newer term") << 200 << "fast"
                                              << QStringList{"SearchInitial", "SearchLoading", "SearchLoading",
                                                             "SearchSuccess"}
                                              << "2 / 20";
    QTest::newRow("slow failure, newer term") << 500 << "fast"
                                              << QStringList{"SearchInitial", "SearchLoading", "SearchLoading",
                                                             "SearchSuccess"}
                                              << "2 / 20";
    // Clearing while the slow request is in flight returns to Initial, and the late reply puts no
    // results on screen.
    QTest::newRow("slow results, field cleared") << 200 << ""
                                                 << QStringList{"SearchInitial", "SearchLoading", "SearchInitial"}
                                                 << "-";
}

void TestSearch::latestTermWins()
{
    QFETCH(int, slowStatus);
    QFETCH(QString, newer);
    QFETCH(QStringList, kinds);
    QFETCH(QString, shown);
    TestHttpsServer::Response slow{slowStatus, replyWith({1}, {10})};
    // The slow reply is held for 2 s, long enough to type the newer term before it comes back.
    slow.delayMs = 2000;
    answer("slow", slow);
    answer("fast", {200, replyWith({2}, {20})});
    auto bloc = SearchBloc::create(repository());
    StateLog log(*bloc);

    bloc->add(SearchTermChanged{"slow"});
    // Waiting until the slow request has reached the server makes the newer term arrive while it
    // is in flight, not while it is still waiting out the debounce.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), size_t(1), 5000);
    bloc->add(SearchTermChanged{newer});
    // Idle only once the slow reply has come back too.
    waitIdle(*bloc);
    QCOMPARE(log.kinds(), kinds);
    QCOMPARE(shownIds(*bloc), shown);
}

void TestSearch::closedContainerSearchesNothing()
{
    m_server.onGet(kSearchPath, {200, replyWith({1}, {})});
    auto bloc = SearchBloc::create(repository());
    StateLog log(*bloc);
    bloc->add(SearchTermChanged{"grace"});
    // Closing right after add, inside the debounce, means no request is sent and no state follows
    // the initial one.
    bloc->close();
    waitIdle(*bloc);
    QCOMPARE(log.kinds(), QStringList{"SearchInitial"});
    QVERIFY(m_server.requests().empty());
}

void TestSearch::resultsFace()
{
    answer("grace", {200, replyWith({12, 13}, {102})});
    answer("broken", {404, "{}"});
    auto bloc = SearchBloc::create(repository());
    // SearchResults presents the bloc's states as a status and two row models; the spy counts its
    // status changes.
    SearchResults results(bloc);
    QSignalSpy statuses(&results, &SearchResults::statusChanged);
    QCOMPARE(results.status(), SearchResults::Status::Empty);

    // The capture collects what the results face writes to stderr until finish(), including list
    // lengths and row indexes.
    orvel::test::StderrCapture stderrLines;
    results.search("grace");
    waitIdle(*bloc);
    const QString lines = stderrLines.finish();
    QCOMPARE(results.status(), SearchResults::Status::Loaded);
    // Two changes: from Empty to Loading, then to Loaded.
    QCOMPARE(statuses.count(), 2); // Loading, Loaded
    for (const char *line : {"artists.length: 2\n", "index: 0\n", "index: 1\n", "albums.length: 1\n"})
        QVERIFY2(lines.contains(line), qPrintable(lines));

    // Rows carry the search records' fields; absent ones read as undefined.
    SearchArtistModel *artists = results.artists();
    QCOMPARE(artists->rowCount(), 2);
    // Roles are looked up by name through roleNames(), so the test does not depend on their
    // numbers.
    const QHash<int, QByteArray> roles = artists->roleNames();
    const auto artistValue = [&](int row, const QByteArray &role) {
        return artists->data(artists->index(row), roles.key(role));
    };
    QCOMPARE(artistValue(1, "id").toLongLong(), 13);
    QCOMPARE(artistValue(1, "name").toString(), QString("artist 13"));
    QCOMPARE(artistValue(1, "artMedium").toString(), QString("a13.png"));
    // The reply has no onWord, so the role gives an invalid QVariant, which QML reads as
    // undefined.
    QVERIFY(!artistValue(1, "onWord").isValid());
    SearchAlbumModel *albums = results.albums();
    QCOMPARE(albums->rowCount(), 1);
    QCOMPARE(albums->data(albums->index(0), albums->roleNames().key("songCount")).toLongLong(), 3);

    // A row goes back as the catalogue record the screen opens.
    const std::optional<Artist> artist = results.artistAt(1);
    QVERIFY(artist);
    QCOMPARE(artist->id, int64_t(13));
    QCOMPARE(artist->oneword, QString(""));
    const std::optional<Album> album = results.albumAt(0);
    QVERIFY(album);
    QCOMPARE(album->id, int64_t(102));
    QVERIFY(!album->albumCategoryId);
    // Indexes past the end, and negative ones, give no record.
    QVERIFY(!results.artistAt(2) && !results.artistAt(-1) && !results.albumAt(1));

    // A failure empties the rows.
    results.search("broken");
    waitIdle(*bloc);
    QCOMPARE(results.status(), SearchResults::Status::Error);
    // A third change, to Error, after which both models are empty and no row can be opened.
    QCOMPARE(statuses.count(), 3);
    QCOMPARE(artists->rowCount(), 0);
    QCOMPARE(albums->rowCount(), 0);
    QVERIFY(!results.artistAt(0));
}

ORVEL_TEST_MAIN(TestSearch)
#include "test_search.moc"
