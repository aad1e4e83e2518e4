// Opening the now-playing list scrolled to the current row: a queue of 10,000
// songs against a queue of 100, in one run. Each case builds the page in an
// offscreen window, waits until the current row is at the top, and renders one
// frame. Prints the medians and their ratio (goal: at most 1.5).
#include "app/engine_setup.h"
#include "app/my_app.h"
#include "config/host_config.h"
#include "bench_queue.h"
#include "playback/song_model.h"
#include "search/orvel_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {


// Milliseconds from creating the page to a rendered frame with the current row on top.
double openOnce(QQmlEngine &engine, QQuickWindow &window, QQmlComponent &component, int current)
{
    QElapsedTimer clock;
    clock.start();
    QObject *object = component.create(engine.rootContext());
    auto *page = qobject_cast<QQuickItem *>(object);
    if (!page)
        qFatal("cannot create the page: %s", qPrintable(component.errorString()));
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    auto *list = page->findChild<QQuickItem *>(QStringLiteral("queueList"));
    for (int i = 0; i < 1000; ++i) {
        QCoreApplication::processEvents();
        int top = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, top), Q_ARG(qreal, 10.0),
                                  Q_ARG(qreal, list->property("contentY").toReal() + 1.0));
        if (top == current)
            break;
    }
    (void)window.grabWindow();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    delete object;
    QCoreApplication::processEvents();
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    orvel::MyApp root(std::make_shared<orvel::OrvelRepository>(
        orvel::search_api::OrvelApiClient(orvel::HostConfig::current().searchApiHost)));
    QQmlEngine engine;
    orvel::setUpEngine(engine);
    QQuickWindow window;
    window.resize(420, 760);
    window.show();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Orvel/page/PlayingNowListPage.qml")));
    if (component.isError())
        qFatal("%s", qPrintable(component.errorString()));

    orvel::SongModel *model = root.songModel();
    const int runs = 9;
    std::vector<double> small, large;
    // Warm up the engine, the style and the font cache once.
    orvel::bench::loadQueue(model, 100, 100 / 2 + 7);
    openOnce(engine, window, component, model->currentIndex());
    for (int r = 0; r < runs; ++r) {
        orvel::bench::loadQueue(model, 100, 100 / 2 + 7);
        small.push_back(openOnce(engine, window, component, model->currentIndex()));
        orvel::bench::loadQueue(model, 10000, 10000 / 2 + 7);
        large.push_back(openOnce(engine, window, component, model->currentIndex()));
    }
    const double s = median(small), l = median(large);
    std::printf("now-playing list, median of %d: 100 songs %.2f ms, 10000 songs %.2f ms, ratio %.2f (goal <= 1.5)\n",
                runs, s, l, l / s);
    return l / s <= 1.5 ? 0 : 1;
}
