// Time from "play" to the first position report for a local HTTPS mp3, for the
// application's player, for a bare libmpv client with the same options (no Qt,
// waiting on libmpv's own event call) and for the mpv command-line player on the
// same address. Prints the medians and their ratios.
#include "player/mpv_audio_player.h"
#include "test_audio.h"
#include "test_await.h"
#include "test_https_server.h"
#include "tls_cert.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <cstdio>
#include <vector>

using orvel::test::TestHttpsServer;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Waits for the first position report after play() is asked.
double ourPlayer(orvel::MpvAudioPlayer &player, const QString &url)
{
    QEventLoop loop;
    QElapsedTimer timer;
    double elapsed = -1;
    auto c = QObject::connect(&player, &orvel::AudioPlayer::positionChanged, &loop, [&](qint64) {
        if (elapsed < 0) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    timer.start();
    player.play(url);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    orvel::test::await(player.pause());
    return elapsed;
}

// The smallest libmpv client: the application player's options, loadfile, and
// libmpv's blocking event wait until the first position.
class BareClient {
public:
    BareClient()
    {
        m_mpv = mpv_create();
        for (const auto &[name, value] : orvel::MpvAudioPlayer::mpvOptions({}))
            mpv_set_option_string(m_mpv, name.c_str(), value.c_str());
        mpv_initialize(m_mpv);
        mpv_observe_property(m_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    }
    ~BareClient() { mpv_terminate_destroy(m_mpv); }
    BareClient(const BareClient &) = delete;
    BareClient &operator=(const BareClient &) = delete;

    double play(const std::string &url)
    {
        QElapsedTimer timer;
        timer.start();
        int no = 0;
        mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &no);
        const char *load[] = {"loadfile", url.c_str(), "replace", nullptr};
        mpv_command_async(m_mpv, 0, load);
        double elapsed = -1;
        bool started = false; // positions of the previous file may still be queued
        while (elapsed < 0 && timer.elapsed() < 10000) {
            const mpv_event *event = mpv_wait_event(m_mpv, 10);
            if (event->event_id == MPV_EVENT_START_FILE)
                started = true;
            if (!started || event->event_id != MPV_EVENT_PROPERTY_CHANGE)
                continue;
            const auto *property = static_cast<const mpv_event_property *>(event->data);
            if (property->format == MPV_FORMAT_DOUBLE && std::string_view(property->name) == "time-pos")
                elapsed = double(timer.nsecsElapsed()) / 1e6;
        }
        int yes = 1;
        mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &yes);
        return elapsed;
    }

private:
    mpv_handle *m_mpv = nullptr;
};

// The command-line player prints its status line (with the position) once playback runs.
double cliPlayer(const QString &url, const QString &caFile)
{
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    mpv.start("mpv", {"--no-config", "--ao=null", "--vid=no", "--tls-verify=yes", "--tls-ca-file=" + caFile,
                      "--term-status-msg=POS ${=time-pos}", "--msg-level=all=no,statusline=status", url});
    double elapsed = -1;
    QByteArray seen;
    while (elapsed < 0 && mpv.waitForReadyRead(10000)) {
        seen += mpv.readAll();
        if (seen.contains("POS "))
            elapsed = double(timer.nsecsElapsed()) / 1e6;
    }
    mpv.kill();
    mpv.waitForFinished();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestHttpsServer::trustDefaultCa();
    const auto ca = orvel::tls::ensureLocalCertificates(TestHttpsServer::defaultCertDir()).caCert;
    TestHttpsServer server;
    server.onGet("/bench/episode.mp3", {200, orvel::test::makeMp3(20.0).toStdString(), "audio/mpeg"});
    const QString url = "https://" + server.base() + "/bench/episode.mp3";
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;

    std::vector<double> ours, oursCold, bare, bareCold, cli;
    orvel::MpvAudioPlayer warm;
    BareClient warmBare;
    auto timed = [](auto &&make) {
        QElapsedTimer t;
        t.start();
        auto made = make();
        return std::pair{std::move(made), double(t.nsecsElapsed()) / 1e6};
    };
    // The cases take turns, so a busy moment of the machine falls on all of them.
    for (int i = 0; i < runs; ++i) {
        ours.push_back(ourPlayer(warm, url));
        bare.push_back(warmBare.play(url.toStdString()));
        {
            auto [fresh, create] = timed([] { return std::make_unique<orvel::MpvAudioPlayer>(); });
            oursCold.push_back(create + ourPlayer(*fresh, url));
        }
        {
            auto [fresh, create] = timed([] { return std::make_unique<BareClient>(); });
            bareCold.push_back(create + fresh->play(url.toStdString()));
        }
        cli.push_back(cliPlayer(url, QString::fromStdString(ca)));
    }
    const double a = median(ours), b = median(oursCold), c = median(cli), d = median(bare), e = median(bareCold);
    std::printf("play to first position, median of %d runs\n", runs);
    std::printf("  application player (running):        %8.1f ms\n", a);
    std::printf("  bare libmpv client (running):        %8.1f ms\n", d);
    std::printf("  application player (incl. creation): %8.1f ms\n", b);
    std::printf("  bare libmpv client (incl. creation): %8.1f ms\n", e);
    std::printf("  mpv command line (incl. start-up):   %8.1f ms\n", c);
    std::printf("ratio running/bare client running: %.2f\n", a / d);
    std::printf("ratio with creation/bare client with creation: %.2f\n", b / e);
    std::printf("ratio running/command line: %.2f\n", a / c);
    std::printf("ratio with creation/command line: %.2f\n", b / c);
    return 0;
}
