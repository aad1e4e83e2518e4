// The application's data layer against the running stand-in services, filled
// by the sample-content generator: start-up refresh, bases from the
// configuration document, an album list, its songs, a resolved address, audio.
#include "blocs/abp_mark_bloc.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "platform/http.h"
#include "player/mpv_audio_player.h"
#include "playback/player_controller.h"
#include "playback/song_model.h"
#include "quick/catalog_list_model.h"
#include "repositories/album_repository.h"
#include "repositories/song_repository.h"
#include "services_process.h"
#include "test_audio.h"
#include "test_main.h"

#include <QFile>
#include <QSignalSpy>

using namespace orvel;
using orvel::test::ServicesProcess;
using orvel::test::TestHttpsServer;

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tapToSound();
    void playerPlaysEpisodeAndLiveStream();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServicesProcess> m_services;
};

void TestEndToEnd::initTestCase()
{
    const QString content = m_dir.path() + "/content";
    const QString state = m_dir.path() + "/state";
    // The sample catalogue, without media; two real clips stand in for every episode.
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start("python3", {QStringLiteral(ORVEL_SOURCE_DIR) + "/tools/sample/generate.py", "--no-media",
                                "--assets", m_dir.path() + "/assets", "--content", content});
    QVERIFY(generator.waitForFinished(120000));
    QCOMPARE(generator.exitCode(), 0);
    QDir().mkpath(content + "/clips");
    for (int i = 0; i < 2; ++i) {
        QFile clip(content + QStringLiteral("/clips/clip%1.mp3").arg(i));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.write(orvel::test::makeMp3(1.0, 400 + 200 * i));
    }
    // The services present the CA this process already trusts.
    QDir().mkpath(state + "/tls");
    for (const char *name : {"ca.pem", "server.pem", "server-key.pem"})
        QFile::copy(QString::fromStdString(TestHttpsServer::defaultCertDir()) + "/" + name, state + "/tls/" + name);
    m_services = std::make_unique<ServicesProcess>();
    QVERIFY(m_services->start(state, content, false));
    qputenv("ORVEL_HOSTS", m_services->base().toUtf8());
}

void TestEndToEnd::tapToSound()
{
    const QString base = m_services->base();
    // Start-up: seed, refresh from the configuration host, post the app-opened mark.
    auto marks = AbpMarkBloc::create();
    QStringList states;
    marks->observe([&](const BlocBase::StatePtr &s) { states << s->kind(); });
    marks->add(MarkAppOpened{});
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2, 20000);
    QCOMPARE(states, (QStringList{"AbpMarkLoading", "AbpMarkLoaded"}));
    // The bases now come from the configuration document, which points back here.
    QCOMPARE(GlobalCdnConfig::values().albumJson, base + "/cdn/albumjson");
    QCOMPARE(GlobalCdnConfig::values().albumAudio, base + "/cdn/album");

    // A category of the home page: its albums from the remote partner list.
    AlbumRepository albums;
    const auto list = orvel::test::await(albums.getAlbumsByCategoryId(4000));
    QVERIFY(!list.empty());

    // The album's episodes through the song container, as the album page asks
    // for them, each address resolved onto the current bases.
    CatalogListModel episodes;
    episodes.setKind(CatalogListModel::Kind::Songs);
    episodes.fetch({{"albumId", qint64(list.front().id)}, {"albumRemote", true}});
    QTRY_COMPARE_WITH_TIMEOUT(episodes.status(), CatalogListModel::Status::Loaded, 10000);
    QVERIFY(episodes.count() > 0);
    const QString path = episodes.songs().front().path;
    QVERIFY2(path.startsWith("https://" + base + "/cdn/"), qPrintable(path));

    // A tap on the first row fills the queue; the play page's controls open and
    // play it with the real player; the position advances.
    SongModel queue(std::make_unique<MpvAudioPlayer>());
    queue.initAudioPlayer();
    queue.setAbpMarkBloc(marks);
    queue.playFrom(&episodes, 0);
    queue.setAlbumContext(QVariant::fromValue(list.front()), QVariant());
    QCOMPARE(queue.length(), episodes.count());
    QCOMPARE(queue.currentAlbum()->id, list.front().id);
    PlayerController controls;
    controls.setModel(&queue);
    controls.openModel(true);
    QTRY_VERIFY_WITH_TIMEOUT(queue.isPlaying(), 10000);
    QCOMPARE(queue.url(), path);
    QTRY_VERIFY_WITH_TIMEOUT(queue.positionMs() >= 300, 10000);

    // The start-up mark reached the analytics store.
    const HttpReply summary = orvel::test::await(Http::get(QUrl("https://" + base + "/analytics/summary")));
    QVERIFY2(summary.text().contains("/api/app/app/mark-app-opened\":1"), qPrintable(summary.text()));
    // So did the played episode's.
    QTRY_VERIFY_WITH_TIMEOUT(orvel::test::await(Http::get(QUrl("https://" + base + "/analytics/summary")))
                                 .text()
                                 .contains("/api/app/song/mark-song-played\":1"),
                             5000);
}

void TestEndToEnd::playerPlaysEpisodeAndLiveStream()
{
    MpvAudioPlayer player;
    QSignalSpy positions(&player, &AudioPlayer::positionChanged);
    QSignalSpy seeks(&player, &AudioPlayer::seekCompleted);
    // An episode address as the catalogue resolves it, seeked through byte ranges.
    const QString episode = "https://" + m_services->base() + "/cdn/album/DLM/any/episode.mp3";
    orvel::test::await(player.setSourceUrl(episode));
    orvel::test::await(player.seek(std::chrono::milliseconds(500)));
    QCOMPARE(seeks.count(), 1);
    // The endless live stream keeps reporting positions.
    orvel::test::await(player.play(HostConfig::current().liveStreamAddress));
    QCOMPARE(player.state(), AudioPlayer::State::Playing);
    positions.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).toLongLong() >= 1500, 15000);
}

void TestEndToEnd::cleanupTestCase()
{
    if (m_services)
        QVERIFY(m_services->stop());
}

ORVEL_TEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
