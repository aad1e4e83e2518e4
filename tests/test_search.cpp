// Search: the API client against a scripted HTTPS server and the stand-in
// services, and the repository's one failure kind.

#include "search_api/orvel_api_client.h"
#include "search_repository/orvel_repository.h"
#include "services_process.h"
#include "test_files.h"
#include "test_main.h"

#include <QTcpServer>

using namespace orvel;
using orvel::test::ServicesProcess;
using orvel::test::TestHttpsServer;
namespace api = orvel::search_api;

namespace {

const std::string kSearchPath = std::string("/search") + api::OrvelApiClient::kSearchPath;

enum class Outcome { Ok, HttpException, HttpRequestFailure, JsonDecode, JsonDeserialization };

QString idsOf(const api::Search &s)
{
    QStringList artists, albums;
    for (const auto &a : s.artists)
        artists << QString::number(a.id);
    for (const auto &a : s.albums)
        albums << QString::number(a.id);
    return artists.join(',') + " / " + albums.join(',');
}

// The filter values the server was sent, in order.
QStringList filtersSent(const TestHttpsServer &server)
{
    QStringList out;
    for (const auto &r : server.requests()) {
        const auto it = r.params.find("filter");
        out << (it == r.params.end() ? QStringLiteral("<none>") : QString::fromStdString(it->second));
    }
    return out;
}

} // namespace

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



private:
    [[nodiscard]] std::shared_ptr<OrvelRepository> repository() const
    {
        return std::make_shared<OrvelRepository>(api::OrvelApiClient(m_server.base() + "/search"));
    }

    TestHttpsServer m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<ServicesProcess> m_services;
};

void TestSearch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString content = m_dir.path() + "/content";
    const QString state = m_dir.path() + "/state";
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
    for (const char *name : {"ca.pem", "server.pem", "server-key.pem"})
        QVERIFY(QFile::copy(QString::fromStdString(TestHttpsServer::defaultCertDir()) + "/" + name,
                            state + "/tls/" + name));
    m_services = std::make_unique<ServicesProcess>();
    QVERIFY(m_services->start(state, content, false));
}

void TestSearch::init()
{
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
    QTest::newRow("latin") << "grace" << "12 / 102";
    QTest::newRow("chinese") << "福音" << "13 / 101";
    QTest::newRow("with a space") << "Grace Daily" << " / 102";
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
    TestHttpsServer::Response cut{200, "{\"albums\": [], \"artists\": []}"};
    cut.cutAfter = 5;
    QTest::newRow("200, empty object") << TestHttpsServer::Response{200, "{}"} << Outcome::Ok;
    QTest::newRow("404") << TestHttpsServer::Response{404, "not found", "text/plain"} << Outcome::HttpRequestFailure;
    QTest::newRow("503") << TestHttpsServer::Response{503, "{}"} << Outcome::HttpRequestFailure;
    QTest::newRow("204, not 200") << TestHttpsServer::Response{204, ""} << Outcome::HttpRequestFailure;
    QTest::newRow("body cut short") << cut << Outcome::HttpException;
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
        found = orvel::test::await(repo->client().search("grace"));
    } catch (const api::HttpException &) {
        got = Outcome::HttpException;
    } catch (const api::HttpRequestFailure &e) {
        got = Outcome::HttpRequestFailure;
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
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    api::OrvelApiClient client(QStringLiteral("127.0.0.1:%1/search").arg(port));
    QVERIFY_THROWS_EXCEPTION(api::HttpException, orvel::test::await(client.search("grace")));
    OrvelRepository repository(client);
    QVERIFY_THROWS_EXCEPTION(SearchException, orvel::test::await(repository.search("grace")));
}









ORVEL_TEST_MAIN(TestSearch)
#include "test_search.moc"
