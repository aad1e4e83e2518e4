// Time from "play" to the first position report for a local HTTPS mp3, for the
// application's player and for the mpv command-line player on the same address.
// Prints the medians and their ratio.
#include "player/mpv_audio_player.h"
#include "test_audio.h"
#include "test_await.h"
#include "test_https_server.h"
#include "tls_cert.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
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

    std::vector<double> ours, oursCold, cli;
    orvel::MpvAudioPlayer warm;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(ourPlayer(warm, url));
        QElapsedTimer t;
        t.start();
        orvel::MpvAudioPlayer fresh;
        const double create = double(t.nsecsElapsed()) / 1e6;
        oursCold.push_back(create + ourPlayer(fresh, url));
        cli.push_back(cliPlayer(url, QString::fromStdString(ca)));
    }
    const double a = median(ours), b = median(oursCold), c = median(cli);
    std::printf("play to first position, median of %d runs\n", runs);
    std::printf("  application player (running):        %8.1f ms\n", a);
    std::printf("  application player (incl. creation): %8.1f ms\n", b);
    std::printf("  mpv command line (incl. start-up):   %8.1f ms\n", c);
    std::printf("ratio running/command line: %.2f\n", a / c);
    std::printf("ratio with creation/command line: %.2f\n", b / c);
    return 0;
}
