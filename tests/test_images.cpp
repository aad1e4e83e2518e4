// Pictures go through the disk-cached manager QML uses: a picture seen once
// comes from disk afterwards, also from a new manager (as after a restart).
#include "test_main.h"
#include "quick/image_network_factory.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

using orvel::test::TestHttpsServer;

class TestImages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pictureSeenOnceComesFromDisk();
    void failedPicturesHoldNoFiles();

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
    m_server->onGet("/img/slow.png", {.status = 200, .body = std::string(200000, 's'), .contentType = "image/png",
                                      .bytesPerSecond = 50000});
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

// The files of the cache folder this process holds open.
int openCacheFiles(const QString &folder)
{
    int held = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        if (fd.symLinkTarget().startsWith(folder))
            ++held;
    }
    return held;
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

// The manager lives as long as the window: a picture that fails (a host's
// 404, a page closed before its picture came) must not leave its cache file
// open, or a long session runs out of descriptors.
void TestImages::failedPicturesHoldNoFiles()
{
    const QString base = "https://" + m_server->base();
    orvel::ImageNetworkFactory factory;
    std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
    const QString folder = orvel::ImageNetworkFactory::cacheDirectory();
    const int before = openCacheFiles(folder);
    for (int i = 0; i < 20; ++i) {
        QNetworkReply *missing = manager->get(QNetworkRequest(QUrl(base + "/img/missing.png")));
        QSignalSpy done(missing, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        delete missing;
    }
    QCOMPARE(openCacheFiles(folder), before);
    // Nor one whose page closed while it came.
    for (int i = 0; i < 5; ++i) {
        QNetworkReply *slow = manager->get(QNetworkRequest(QUrl(base + "/img/slow.png?" + QString::number(i))));
        QSignalSpy started(slow, &QNetworkReply::readyRead);
        QVERIFY(started.wait(10000));
        slow->abort();
        delete slow;
    }
    QTRY_COMPARE(openCacheFiles(folder), before);
}

ORVEL_TEST_MAIN(TestImages)
#include "test_images.moc"
