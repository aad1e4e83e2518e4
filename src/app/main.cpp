#include "app/app_settings.h"
#include "app/engine_setup.h"
#include "app/my_app.h"
#include "app/runtime_stats.h"
#include "desktop/single_instance.h"
#include "config/host_config.h"
#include "desktop/desktop_services.h"
#include "desktop/mpris.h"
#include "desktop/quit_signals.h"
#include "quick/follows.h"
#include "playback/listening_tracker.h"
#include "downloads/download_keeper.h"
#include "playback/queue_memory.h"
#include "platform/console.h"
#include "search/orvel_repository.h"
#include "quick/startup_trace.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <malloc.h>
#include <memory>
#include <utility>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

int main(int argc, char *argv[])
{
    orvel::StartupTrace::mark("main");
    // Qt Quick sizes its texture atlas by the window: 2048x1024 here, 8 MiB
    // held from the first small picture on (in main memory with a software
    // renderer). Orvel's atlased pictures are few and small.
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_WIDTH") && qEnvironmentVariableIsEmpty("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "1024");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
    // Large blocks (decoded pictures, texture uploads, parsed lists) go back
    // to the system when freed. glibc's default raises these limits as such
    // blocks come and go, so the memory they leave stays with the process.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orvel"));
    QGuiApplication::setOrganizationName(QStringLiteral("orvel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvel"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("LINK"),
                                 QStringLiteral("A page to open over the home page: a page name (/album?album=...) "
                                                "or a web-application link as the application shares it."),
                                 QStringLiteral("[LINK]"));
    parser.process(app);
    const QString link = parser.positionalArguments().isEmpty() ? QString() : parser.positionalArguments().constFirst();

    // Orvel already runs: it opens the link and comes to the front; this start ends
    // before any player or window exists.
    const QString instanceName = orvel::SingleInstance::defaultName();
    switch (orvel::SingleInstance::sendToRunning(instanceName, link)) {
    case orvel::SingleInstance::Handover::Delivered:
        return 0;
    case orvel::SingleInstance::Handover::NoAnswer:
        orvel::console(QStringLiteral("Orvel is already running but did not answer"));
        return 1;
    case orvel::SingleInstance::Handover::NoneRunning:
        break;
    }
    // Listening at once keeps the moment in which two starts both find nobody short;
    // links arrive through the event loop, once the window exists.
    orvel::SingleInstance instance(instanceName);
    instance.listen();

    // The extra trusted CA file is installed at the first network access, after
    // the first frame: it starts the TLS stack, which the splash does not need.

    // One search client over the shared HTTP client, and the repository the root keeps.
    orvel::search_api::OrvelApiClient searchClient(orvel::HostConfig::current().searchApiHost);
    auto repository = std::make_shared<orvel::OrvelRepository>(std::move(searchClient));
    orvel::MyApp root(repository);
    if (!link.isEmpty())
        root.setLaunchLink(link);

    // Where the listener left off: put back once the window has its first frame
    // (the splash stays up for two seconds more, so it is back before the first
    // page shows it); reading a long queue and starting the player stay off the
    // first frame.
    orvel::QueueMemory queueMemory(root.songModel());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &queueMemory, &orvel::QueueMemory::save);
    // The playing item's record at quit (SIGTERM quits through the event loop too).
    QObject::connect(&app, &QCoreApplication::aboutToQuit, root.tracker(), &orvel::ListeningTracker::stop);
    orvel::quitOnTerminationSignals([&root] { root.quit(); });

    // The listener's choices (QML's AppSettings) and the tray, the notifications
    // and the sleep inhibit (QML's Tray), made before QML asks for them.
    orvel::AppSettings settings(root.listening(), nullptr);
    orvel::DesktopServices desktop(root, settings);
    // "关注" (QML's Follows): read once the library opens, checked from then on.
    orvel::Follows follows(root.library());
    desktop.setFollows(&follows);

    QQmlApplicationEngine engine;
    orvel::setUpEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    orvel::StartupTrace::mark("qml-load");
    engine.load(QUrl(QStringLiteral("qrc:/Orvel/main.qml")));
    orvel::StartupTrace::mark("qml-loaded");
    auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                   : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    orvel::StartupTrace::watch(window);
    orvel::RuntimeStats::startIfAsked(window, &app);
    // The offline library opens with the first frame too, and the downloads
    // a quit left running go on (a start that only handed its link over ended
    // above, before any of this).
    orvel::DownloadKeeper downloadKeeper(root.downloads(), orvel::DownloadKeeper::defaultPath());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &downloadKeeper, &orvel::DownloadKeeper::finish);
    auto pending = std::make_shared<bool>(true);
    // The listener's library opens with it: the queue's current item comes
    // back where its record says, when that is later. The offline library
    // lists from the same file, and the downloads a quit left running go on.
    auto restoreOnce = [&queueMemory, &root, &settings, &downloadKeeper, &follows, pending] {
        if (!std::exchange(*pending, false))
            return;
        root.library()->open();
        settings.setLibrary(root.library()->store());
        follows.startChecking();
        queueMemory.restore();
        root.offlineLibrary()->setStore(root.library()->store());
        downloadKeeper.resume();
        downloadKeeper.watch();
    };
    // The window reports its first frame (main.qml asks MyApp to watch it).
    QObject::connect(&root, &orvel::MyApp::windowShownChanged, &queueMemory, restoreOnce);
    // A window that never draws still gets its queue.
    QTimer::singleShot(1000, &queueMemory, restoreOnce);

    // Media keys and the desktop's media controls, once the window is up.
    orvel::Mpris mpris(root.songModel());
    QObject::connect(&mpris, &orvel::Mpris::raiseRequested, &root, &orvel::MyApp::raiseRequested);
    QTimer::singleShot(0, &mpris, [&mpris, &desktop] {
        mpris.registerOnSessionBus();
        desktop.start();
    });
    QObject::connect(&instance, &orvel::SingleInstance::linkReceived, &root, &orvel::MyApp::receiveLink);
    return QGuiApplication::exec();
}
