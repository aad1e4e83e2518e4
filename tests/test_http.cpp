/*
 * Checks the Http wrapper against a local TestHttpsServer. Each test registers canned replies per
 * path, awaits the request with orvel::test::await, and inspects either the HttpReply or the
 * HttpError it throws. The server's request log shows what actually reached it. The cases cover
 * query encoding, JSON posting, the status range counted as success, a refused connection, an
 * untrusted certificate, a timeout and a body cut short.
 */
#include "platform/http.h"
#include "test_main.h"

#include <QTcpServer>

using namespace orvel;
using orvel::test::TestHttpsServer;

class TestHttp : public QObject {
    Q_OBJECT
private slots:
    void getWithQueryDecodesJsonAndText();
    void postSendsJsonBody();
    void statusOutsideSuccessFails_data();
    void statusOutsideSuccessFails();
    void transportFailures();
    void untrustedCertificateFails();
    void transferTimeOut();
    void transferBrokenOffFails();
};

void TestHttp::getWithQueryDecodesJsonAndText()
{
    TestHttpsServer server;
    server.onGet("/api/x", {200, R"({"a":[1,2]})"});
    QUrlQuery query;
    // The value holds a space, an ampersand and non-ASCII text, so the final check passes only if
    // the query is encoded on the way out and the server decodes it back to the same string.
    query.addQueryItem("filter", "福 音&x");
    const HttpReply reply = orvel::test::await(Http::get(Http::https(server.base(), "/api/x"), query));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.text(), QString(R"({"a":[1,2]})"));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(QString::fromStdString(requests[0].params.find("filter")->second), QString("福 音&x"));
}

void TestHttp::postSendsJsonBody()
{
    TestHttpsServer server;
    server.onPost("/api/app/app/mark-app-opened", {204, ""});
    const HttpReply reply = orvel::test::await(
        Http::postJson(Http::https(server.base(), "/api/app/app/mark-app-opened"), R"({"appType":6})"));
    QCOMPARE(reply.status, 204);
    QCOMPARE(QString::fromStdString(server.requests().at(0).body), QString(R"({"appType":6})"));
}

void TestHttp::statusOutsideSuccessFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::newRow("200") << 200 << true;
    // 299 succeeds and 304 fails, so the accepted range is the whole 2xx block, not just 200 or
    // 204.
    QTest::newRow("299") << 299 << true;
    QTest::newRow("304") << 304 << false;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("500") << 500 << false;
}

void TestHttp::statusOutsideSuccessFails()
{
    QFETCH(int, status);
    QFETCH(bool, ok);
    TestHttpsServer server;
    server.onGet("/f", {status, "{}"});
    try {
        orvel::test::await(Http::get(Http::https(server.base(), "/f")));
        QVERIFY(ok);
    } catch (const HttpError &e) {
        QVERIFY2(!ok, e.what());
        // The error carries the HTTP status, so a caller can tell a refusal with a code from a
        // failure with no answer.
        QCOMPARE(e.status(), status);
    }
}

void TestHttp::transportFailures()
{
    // A port with nobody listening.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    // Closing the probe frees the port it was given, so the request meets a port where nothing
    // listens; status 0 marks a failure with no HTTP answer.
    probe.close();
    try {
        orvel::test::await(Http::get(Http::https(QStringLiteral("127.0.0.1:%1").arg(port), "/x")));
        QFAIL("a refused connection must fail");
    } catch (const HttpError &e) {
        QCOMPARE(e.status(), 0);
    }
}

void TestHttp::untrustedCertificateFails()
{
    // A server whose CA the client has never been told about.
    QTemporaryDir otherCa;
    TestHttpsServer stranger((otherCa.path() + "/tls").toStdString());
    stranger.onGet("/x", {200, "{}"});
    QVERIFY_THROWS_EXCEPTION(HttpError, orvel::test::await(Http::get(Http::https(stranger.base(), "/x"))));
    // A count of 0 shows the request never reached the handler: the connection fails before any
    // GET is served.
    QCOMPARE(stranger.count("GET", "/x"), 0);
}

void TestHttp::transferTimeOut()
{
    TestHttpsServer server;
    TestHttpsServer::Response hang;
    // noAnswer makes the route take the request and never reply, so only the 300 ms timeout passed
    // to Http::get can end the wait.
    hang.noAnswer = true;
    server.onGet("/hang", hang);
    try {
        orvel::test::await(Http::get(Http::https(server.base(), "/hang"), {}, std::chrono::milliseconds(300)));
        QFAIL("a silent server must time out");
    } catch (const HttpError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("timed out"), e.what());
    }
}

void TestHttp::transferBrokenOffFails()
{
    // The status was good but the body stops short: this once passed for the
    // whole document.
    TestHttpsServer server;
    // 200000 bytes are announced but only 70000 are sent; the reply must throw rather than return
    // a partial body, and the QFAIL message reports how many bytes slipped through.
    TestHttpsServer::Response cut{200, std::string(200000, 'a')};
    cut.cutAfter = 70000;
    server.onGet("/cut", cut);
    try {
        const HttpReply reply = orvel::test::await(Http::get(Http::https(server.base(), "/cut")));
        QFAIL(qPrintable(QString("a body cut short passed, %1 bytes").arg(reply.body.size())));
    } catch (const HttpError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("transfer broken off"), e.what());
    }
}

ORVEL_TEST_MAIN(TestHttp)
#include "test_http.moc"
