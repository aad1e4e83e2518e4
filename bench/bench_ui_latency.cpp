// How late a 10 ms timer on the UI thread fires while the network is slow:
// (a) the player opens addresses on a server that never answers, and the
// listener picks another episode and pauses meanwhile; (b) a 50 MB remote
// artist list is fetched and decoded. Prints the largest delay of each.
#include "config/global_cdn_config.h"
#include "player/mpv_audio_player.h"
#include "repositories/artist_data_provider.h"
#include "test_await.h"
#include "test_https_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <string>

using orvel::test::TestHttpsServer;

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Watches the event loop: a precise 10 ms timer records how late it fires.
class LagProbe {
public:
    LagProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            m_worst = std::max(m_worst, now - m_last - 10.0);
            m_last = now;
        });
    }
    void start()
    {
        m_worst = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Lets the loop run a little first: a stall at the very end of a case would
    // otherwise end the case before the late timer could fire and be seen.
    double stop()
    {
        spin(50);
        m_timer.stop();
        return m_worst;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_worst = 0;
};


std::string bigArtistList(qsizetype size)
{
    std::string out = "[";
    int count = 0;
    while (qsizetype(out.size()) < size) {
        out += (count ? "," : "") + std::string("{\"id\": ") + std::to_string(count) +
               R"(, "name": "名字", "oneword": "一句话", "shortName": "s)" + std::to_string(count) +
               R"(", "artistCategoryId": 3, "sort": )" + std::to_string(count % 97) +
               R"(, "cbox": "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789"})";
        ++count;
    }
    return out + "]";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestHttpsServer::trustDefaultCa();
    TestHttpsServer server;
    TestHttpsServer::Response silent;
    silent.noAnswer = true;
    server.onGet("/silent/1.mp3", silent);
    server.onGet("/silent/2.mp3", silent);
    // Opaque bytes: the test server would otherwise compress 50 MB at its highest level.
    server.onGet("/artist.json", {200, bigArtistList(50 * 1024 * 1024), "application/octet-stream"});
    LagProbe probe;

    // Calibration: the probe must see a stall of 200 ms on the UI thread.
    probe.start();
    spin(50);
    {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 200) {
        }
    }
    const double calibration = probe.stop();

    // (b) A 50 MB remote list (first: the silent requests below hold server threads).
    orvel::GlobalCdnConfig::values().albumJson = server.base();
    probe.start();
    QElapsedTimer took;
    took.start();
    const auto artists = orvel::test::await(orvel::ArtistDataProvider().fetchArtistsRemote());
    const double listMs = double(took.nsecsElapsed()) / 1e6;
    const double listWorst = probe.stop();

    // (a) The player on a silent server.
    double playerWorst = 0;
    {
        orvel::MpvAudioPlayer player;
        probe.start();
        auto first = player.play("https://" + server.base() + "/silent/1.mp3");
        spin(500);
        auto second = player.play("https://" + server.base() + "/silent/2.mp3");
        spin(500);
        auto pause = player.pause();
        spin(2000);
        playerWorst = probe.stop();
        std::printf("largest delay of a 10 ms UI-thread timer\n");
        std::printf("  calibration: a 200 ms stall:            %8.1f ms\n", calibration);
        std::printf("  player opening silent addresses (3 s): %8.1f ms\n", playerWorst);
        std::printf("  50 MB remote artist list (%zu artists, %.0f ms): %8.1f ms\n", artists.size(), listMs,
                    listWorst);
        std::fflush(stdout);
        // The player's requests on the silent server never settle; leave without waiting.
        std::_Exit(0);
    }
}
