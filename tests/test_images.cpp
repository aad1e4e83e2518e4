// Pictures go through the disk-cached manager QML uses: a picture seen once
// comes from disk afterwards, also from a new manager (as after a restart).
#include "test_main.h"
#include "quick/image_network_factory.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

using orvel::test::TestHttpsServer;

class TestImages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pictureSeenOnceComesFromDisk();

private:
    QTemporaryDir m_cache;
    std::unique_ptr<TestHttpsServer> m_server;
};

void TestImages::initTestCase()
{
    qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    TestHttpsServer::trustDefaultCa();
    m_server = std::make_unique<TestHttpsServer>();
    m_server->onGet("/img/a.png", {200, std::string(3000, 'p'), "image/png"});
    m_server->onGet("/img/missing.png", {404, "no"});
}

namespace {

// One fetch through a fresh manager from the factory; returns status and body.
std::pair<int, QByteArray> fetch(const QString &url)
{
    orvel::ImageNetworkFactory factory;
    std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
    QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!done.wait(10000))
        return {-1, {}};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return {status, body};
}

} // namespace

void TestImages::pictureSeenOnceComesFromDisk()
{
    const QString base = "https://" + m_server->base();
    for (int i = 0; i < 3; ++i) {
        const auto [status, body] = fetch(base + "/img/a.png");
        QCOMPARE(status, 200);
        QCOMPARE(body.size(), 3000);
    }
    QCOMPARE(m_server->count("GET", "/img/a.png"), 1);
    // A failure is not kept: the next look asks again.
    QCOMPARE(fetch(base + "/img/missing.png").first, 404);
    QCOMPARE(fetch(base + "/img/missing.png").first, 404);
    QCOMPARE(m_server->count("GET", "/img/missing.png"), 2);
}

ORVEL_TEST_MAIN(TestImages)
#include "test_images.moc"
