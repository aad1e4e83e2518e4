// Flinging through long lists, in one run, in a real visible window (run it
// under a display, e.g. xvfb-run): (a) a plain ListView of 1,189 text rows,
// (b1) the album song page over the largest shipped list (the 1,189 Bible
// episodes, fetched from a local HTTPS server as the page fetches any album),
// (b2) the now-playing list of a 10,000-song queue. Each case flings down (and
// back up at the end) for a fixed time and records the intervals between
// swapped frames; the cases take turns for a number of rounds (argument,
// default 3). Prints each case's 99th percentile and the ratios b/a (goal: at
// most 1.5).
#include "app/engine_setup.h"
#include "app/my_app.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "models/album.h"
#include "bench_queue.h"
#include "playback/song_model.h"
#include "search/orvel_repository.h"
#include "test_https_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <cstdio>
#include <mutex>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

using orvel::test::TestHttpsServer;

namespace {

constexpr int kBibleAlbumId = 990001;
constexpr double kFlingVelocity = 6000; // px/s, a hard fling on a touchpad
constexpr int kFlingMs = 8000;
// The album page's row pitch, measured in the warm-up and given to the plain rows.
double g_rowPitch = 0;

// Frame intervals as the render thread swaps them.
class FrameClock {
public:
    explicit FrameClock(QQuickWindow *window)
    {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const auto now = std::chrono::steady_clock::now();
                const std::lock_guard lock(m_mutex);
                if (m_recording && m_last)
                    m_intervals.push_back(std::chrono::duration<double, std::milli>(now - *m_last).count());
                m_last = now;
            },
            Qt::DirectConnection);
    }
    void start()
    {
        const std::lock_guard lock(m_mutex);
        m_intervals.clear();
        m_last.reset();
        m_recording = true;
    }
    std::vector<double> stop()
    {
        const std::lock_guard lock(m_mutex);
        m_recording = false;
        return m_intervals;
    }

private:
    std::mutex m_mutex;
    bool m_recording = false;
    std::optional<std::chrono::steady_clock::time_point> m_last;
    std::vector<double> m_intervals;
};

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QQuickItem *findList(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    return root->findChild<QQuickItem *>(name);
}

struct Case {
    const char *name;
    std::vector<double> intervals;
    double travelled = 0; // px of content moved past the view
};

// Flings `list` for kFlingMs, again whenever it slows down, turning at either end.
Case fling(const char *name, QQuickItem *list, FrameClock &clock)
{
    list->setProperty("maximumFlickVelocity", kFlingVelocity);
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    spin(500);
    double direction = -1; // a negative velocity moves the content up: down the list
    double travelled = 0;
    double lastY = list->property("contentY").toDouble();
    clock.start();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kFlingMs) {
        const double y = list->property("contentY").toDouble();
        travelled += std::abs(y - lastY);
        lastY = y;
        const bool atEnd = direction < 0 ? list->property("atYEnd").toBool() : list->property("atYBeginning").toBool();
        if (atEnd)
            direction = -direction;
        const double speed = std::abs(list->property("verticalVelocity").toDouble());
        if (atEnd || speed < kFlingVelocity / 3)
            QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0.0), Q_ARG(qreal, direction * kFlingVelocity));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    auto intervals = clock.stop();
    QMetaObject::invokeMethod(list, "cancelFlick");
    return {name, std::move(intervals), travelled};
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

Case run(const char *name, QQmlEngine &engine, QQuickWindow &window, FrameClock &clock, QQmlComponent &component,
         const QVariantMap &properties, const QString &listName, int rows)
{
    QObject *object = component.createWithInitialProperties(properties, engine.rootContext());
    auto *page = qobject_cast<QQuickItem *>(object);
    if (!page)
        qFatal("cannot create %s: %s", name, qPrintable(component.errorString()));
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    QQuickItem *list = findList(page, listName);
    if (!list)
        qFatal("%s: no list named %s", name, qPrintable(listName));
    if (!waitFor([list, rows] { return list->property("count").toInt() == rows; }, 30000))
        qFatal("%s: the list has %d rows, not %d", name, list->property("count").toInt(), rows);
    spin(1000); // settle: pictures, fonts, the first delegates
    if (listName == QLatin1String("albumSongList"))
        g_rowPitch = (list->property("contentHeight").toDouble() + 6) / rows;
    if (listName == QLatin1String("plainList") && g_rowPitch > 6)
        list->setProperty("rowHeight", g_rowPitch - 6);
    Case result = fling(name, list, clock);
    delete object;
    spin(300);
    return result;
}


} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);

    // The album page reads its list from the album host, here a local server
    // that answers with the largest shipped list.
    QFile bible(qEnvironmentVariable("ORVEL_ASSETS_DIR", QStringLiteral("assets")) +
                QStringLiteral("/bible_delmar_songs.json"));
    if (!bible.open(QIODevice::ReadOnly))
        qFatal("cannot read %s (set ORVEL_ASSETS_DIR)", qPrintable(bible.fileName()));
    const QByteArray bibleSongs = bible.readAll();
    TestHttpsServer::trustDefaultCa();
    TestHttpsServer server;
    server.onGet("/" + std::to_string(kBibleAlbumId) + ".json",
                 {200, bibleSongs.toStdString(), "application/octet-stream"});
    orvel::GlobalCdnConfig::values().albumJson = server.base();

    orvel::MyApp root(std::make_shared<orvel::OrvelRepository>(
        orvel::search_api::OrvelApiClient(orvel::HostConfig::current().searchApiHost)));
    QQmlEngine engine;
    orvel::setUpEngine(engine);
    QQuickWindow window;
    window.setColor(QColor("#121212"));
    window.resize(420, 760);
    window.show();
    FrameClock clock(&window);
    if (!waitFor([&window] { return window.isExposed(); }, 10000))
        qFatal("the window never showed (run under a display)");

    // The plain rows take the height of the album page's rows, so both move the same rows per frame.
    QQmlComponent plain(&engine);
    plain.setData(R"(
import QtQuick
ListView {
    objectName: "plainList"
    property int rowHeight: 64
    model: 1189
    spacing: 6
    delegate: Text {
        required property int index
        width: ListView.view.width
        height: ListView.view.rowHeight
        text: "第" + (index + 1) + "章 创世记 " + (index + 1)
        color: "white"
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
    }
}
)",
                  QUrl());
    QQmlComponent albumPage(&engine, QUrl(QStringLiteral("qrc:/Orvel/page/AlbumDetailScreen.qml")));
    QQmlComponent nowPlaying(&engine, QUrl(QStringLiteral("qrc:/Orvel/page/PlayingNowListPage.qml")));
    for (QQmlComponent *c : {&plain, &albumPage, &nowPlaying})
        if (c->isError())
            qFatal("%s", qPrintable(c->errorString()));

    orvel::Album album;
    album.id = kBibleAlbumId;
    album.name = QStringLiteral("中文圣经（和合本）");
    const QVariantMap albumProps{{QStringLiteral("album"), QVariant::fromValue(album)}};
    orvel::bench::loadQueue(root.songModel(), 10000, 0);

    // Warm up the style, the fonts and the page once, then measure in one run:
    // rounds of the three cases in turn, their intervals pooled per case, so a
    // busy moment of the machine falls on all three alike.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    run("warm-up", engine, window, clock, albumPage, albumProps, QStringLiteral("albumSongList"), 1189);
    Case a{"(a) plain ListView, 1189 text rows", {}};
    Case b1{"(b1) album song page, 1189 Bible episodes", {}};
    Case b2{"(b2) now-playing list, 10000 songs", {}};
    auto pool = [](Case &into, const Case &from) {
        into.intervals.insert(into.intervals.end(), from.intervals.begin(), from.intervals.end());
        into.travelled += from.travelled;
    };
    for (int r = 0; r < rounds; ++r) {
        pool(a, run(a.name, engine, window, clock, plain, {}, QStringLiteral("plainList"), 1189));
        pool(b1, run(b1.name, engine, window, clock, albumPage, albumProps, QStringLiteral("albumSongList"), 1189));
        pool(b2, run(b2.name, engine, window, clock, nowPlaying, {}, QStringLiteral("queueList"), 10000));
    }

    const double pa = percentile(a.intervals, 0.99);
    bool met = true;
    std::printf("frame intervals while flinging (%d rounds of %d ms each, %.0f px/s):\n", rounds, kFlingMs,
                kFlingVelocity);
    for (const Case *c : {&a, &b1, &b2}) {
        const double p = percentile(c->intervals, 0.99);
        std::printf("  %-44s %6.0f px, frames %4zu  median %6.2f ms  p99 %6.2f ms", c->name, c->travelled,
                    c->intervals.size(), percentile(c->intervals, 0.5), p);
        if (c != &a) {
            std::printf("  ratio %.2f (goal <= 1.5)", p / pa);
            met = met && p / pa <= 1.5;
        }
        std::printf("\n");
    }
    return met ? 0 : 1;
}
