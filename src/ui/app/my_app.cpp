/*
 * Builds the application's long-lived services on first access and keeps each one for the rest of
 * the run. Each accessor creates its object once, parents it to the root, and marks it C++-owned
 * so the QML engine never collects it. Creation follows dependencies: songModel() needs the mark
 * bloc and creates the listening tracker with it; listening() and offlineLibrary() create the
 * queue; downloads() creates the mark wrapper; offlineLibrary() also creates downloads and joins
 * it to the queue. The file also reads and writes window geometry in the preferences, signals the
 * first drawn frame, and forwards toasts to QML.
 */
#include "my_app.h"

#include "blocs/abp_mark_bloc.h"
#include "config/application.h"
#include <QCoreApplication>
#include "platform/preferences.h"
#include "config/routes.h"
#include "downloads/download_plan.h"
#include "quick/catalog_list_model.h"
#include "platform/assets.h"
#include "platform/console.h"
#include "platform/url_launcher.h"
#include "quick/image_network_factory.h"
#include "player/mpv_audio_player.h"
#include "playback/listening_tracker.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickWindow>

namespace orvel {

namespace {

// Set by the constructor and read by instance() and every QML create() here, so the root must
// exist before QML asks for any singleton that goes through it.
MyApp *g_instance = nullptr;

} // namespace

MyApp::MyApp(std::shared_ptr<OrvelRepository> repository, QObject *parent)
    : QObject(parent), m_repository(std::move(repository)), m_library(new ListeningLibrary(this))
{
    g_instance = this;
    // C++ ownership stops the JavaScript collector from deleting an object once QML holds it; the
    // QObject parent `this` deletes it instead.
    QQmlEngine::setObjectOwnership(m_library, QQmlEngine::CppOwnership);
    UrlLauncher::setOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    auto router = std::make_shared<Router>();
    RouteQueue queue;
    // A route that plays one song replaces the whole queue with it and makes it current;
    // songModel() builds the queue if no page has done so yet.
    queue.playOnly = [this](Song song) {
        SongModel *model = songModel();
        model->setSongs({std::move(song)});
        model->setCurrentIndex(0);
    };
    Routes::configureRoutes(*router, std::move(queue));
    Application::setRouter(std::move(router));
    m_navigator = new Navigator(this);
    QQmlEngine::setObjectOwnership(m_navigator, QQmlEngine::CppOwnership);
    connect(m_navigator, &Navigator::toastRequested, this, [this](const QString &text, int ms) { showToast(text, ms); });
}

MyApp::~MyApp()
{
    // Clears the pointer only if it still points at this object, so destroying an older root
    // cannot clear a newer one.
    if (g_instance == this)
        g_instance = nullptr;
}

MyApp *MyApp::instance()
{
    return g_instance;
}

MyApp *MyApp::create(QQmlEngine *, QJSEngine *engine)
{
    // The engine gets the same object on every call, and C++ ownership keeps the engine from
    // deleting the root it did not create.
    engine->setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

std::shared_ptr<AbpMarkBloc> MyApp::abpMarkBloc()
{
    if (!m_abpMarkBloc)
        m_abpMarkBloc = AbpMarkBloc::create();
    return m_abpMarkBloc;
}

AbpMarkBlocObject *MyApp::abpMarkBlocObject()
{
    if (!m_abpMarkBlocObject) {
        // The wrapper is built over abpMarkBloc(), so marks from QML and from C++ reach the same
        // bloc.
        m_abpMarkBlocObject = new AbpMarkBlocObject(abpMarkBloc(), this);
        QQmlEngine::setObjectOwnership(m_abpMarkBlocObject, QQmlEngine::CppOwnership);
    }
    return m_abpMarkBlocObject;
}

SongModel *MyApp::songModel()
{
    if (!m_songModel) {
        // libmpv opens with the first file; when it cannot, every load fails
        // with AudioPlayerError, so nothing pretends to play.
        m_songModel = new SongModel(std::make_unique<MpvAudioPlayer>(), this);
        QQmlEngine::setObjectOwnership(m_songModel, QQmlEngine::CppOwnership);
        m_songModel->initAudioPlayer();
        // Songs played from any page are marked through the one mark container.
        m_songModel->setAbpMarkBloc(abpMarkBloc());
        // The tracker is created in the same step as the queue and writes to the library created
        // in the constructor; this is why tracker() calls songModel() first.
        m_tracker = new ListeningTracker(m_songModel, m_library, this);
    }
    return m_songModel;
}

ListeningTracker *MyApp::tracker()
{
    // Called only so that the queue and the tracker exist; otherwise m_tracker could still be
    // null.
    songModel();
    return m_tracker;
}

ListeningOptions *MyApp::listening()
{
    if (!m_listening) {
        // Creates the queue if needed; applyStored() runs once, right after the options object is
        // built.
        m_listening = new ListeningOptions(songModel(), this);
        QQmlEngine::setObjectOwnership(m_listening, QQmlEngine::CppOwnership);
        m_listening->applyStored();
    }
    return m_listening;
}

Downloads *MyApp::downloads()
{
    if (!m_downloads) {
        m_downloads = new Downloads(this);
        QQmlEngine::setObjectOwnership(m_downloads, QQmlEngine::CppOwnership);
        m_downloads->setMarks(abpMarkBlocObject());
        m_downloads->restoreFolder();
        connect(m_downloads, &Downloads::toastRequested, this,
                [this](const QString &text, int ms) {
                    // The toast is shown before downloadToastShown is emitted, so the toast exists
                    // when the signal reaches it.
                    showToast(text, ms);
                    emit downloadToastShown();
                });
    }
    return m_downloads;
}

OfflineLibrary *MyApp::offlineLibrary()
{
    if (!m_offlineLibrary) {
        m_offlineLibrary = new OfflineLibrary(this);
        QQmlEngine::setObjectOwnership(m_offlineLibrary, QQmlEngine::CppOwnership);
        m_offlineLibrary->setQueue(songModel());
        // Every stored download is added to the index; calling downloads() here creates the
        // downloads list if no page has yet.
        connect(downloads(), &Downloads::stored, m_offlineLibrary, &OfflineLibrary::add);
        songModel()->setLocalCopy(
            [library = QPointer(m_offlineLibrary)](const Song &song) -> std::optional<QString> {
                return library ? library->localCopy(song) : std::nullopt;
            });
    }
    return m_offlineLibrary;
}

namespace {
// Keys and map names are matched by index: entry i of one goes with entry i of the other.
const QString kWindowKeys[] = {QStringLiteral("WINDOW_X"), QStringLiteral("WINDOW_Y"),
                               QStringLiteral("WINDOW_WIDTH"), QStringLiteral("WINDOW_HEIGHT")};
const char *const kWindowNames[] = {"x", "y", "width", "height"};
} // namespace

QVariantMap MyApp::windowGeometry() const
{
    QVariantMap out;
    try {
        const auto prefs = Preferences::open();
        for (int i = 0; i < 4; ++i) {
            const std::optional<qint64> v = prefs->getInt(kWindowKeys[i]);
            // All four values are needed: if WINDOW_WIDTH is missing while X and Y are stored, the
            // result is an empty map, never part of a geometry.
            if (!v)
                return {};
            // Stored as 64-bit integers and narrowed to int for QML.
            out[QString::fromLatin1(kWindowNames[i])] = int(*v);
        }
    } catch (...) {
        console(describeError(std::current_exception()));
        return {};
    }
    return out;
}

void MyApp::saveWindowGeometry(int x, int y, int width, int height)
{
    try {
        const auto prefs = Preferences::open();
        const int values[] = {x, y, width, height};
        for (int i = 0; i < 4; ++i)
            prefs->setInt(kWindowKeys[i], values[i]);
        // Synced once, after all four values are written.
        prefs->sync();
    } catch (...) {
        console(describeError(std::current_exception()));
    }
}

DownloadPlan *MyApp::planDownloads(CatalogListModel *list, const QVariant &album, const QVariant &category,
                                   const QVariant &artist)
{
    // A null list gives an empty song list. The plan is owned by JavaScript, and measure() starts
    // asking for sizes before the plan is returned.
    auto *plan = new DownloadPlan(listDownloads(list ? list->songs() : std::vector<Song>{},
                                                listContext(album, category, artist)),
                                  downloads(), offlineLibrary());
    QQmlEngine::setObjectOwnership(plan, QQmlEngine::JavaScriptOwnership);
    plan->measure();
    return plan;
}

SearchResults *MyApp::newSearch()
{
    // Each call makes a new bloc over the shared repository, so two search pages never share
    // results.
    auto *results = new SearchResults(SearchBloc::create(m_repository));
    QQmlEngine::setObjectOwnership(results, QQmlEngine::JavaScriptOwnership);
    return results;
}

QString MyApp::assetPath(const QString &name) const
{
    return Assets::path(name);
}

void MyApp::watchFirstFrame(QQuickWindow *window)
{
    if (!window || m_windowShown)
        return;
    // The connection is kept in a shared_ptr so the lambda can disconnect itself after its first
    // call.
    auto once = std::make_shared<QMetaObject::Connection>();
    // Swapped on the render thread: told here on this one.
    *once = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, once] {
            disconnect(*once);
            // Several calls before the first frame each add a connection; this flag lets only the
            // first delivery set windowShown and emit.
            if (!m_windowShown) {
                m_windowShown = true;
                emit windowShownChanged();
            }
        },
        Qt::QueuedConnection);
}

void MyApp::markAppOpenedWhenShown()
{
    // If the window is already shown, the mark is sent now; otherwise a one-shot connection sends
    // it on the next windowShownChanged.
    if (m_windowShown) {
        abpMarkBloc()->add(MarkAppOpened{});
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &MyApp::windowShownChanged, this, [this, once] {
        disconnect(*once);
        abpMarkBloc()->add(MarkAppOpened{});
    });
}

void MyApp::forgetPicture(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        ImageNetworkFactory::forget(url);
}

void MyApp::quit()
{
    // quittingChanged fires only once, but QCoreApplication::quit() is called again on each
    // request.
    if (!m_quitting) {
        m_quitting = true;
        emit quittingChanged();
    }
    QCoreApplication::quit();
}

void MyApp::launchUrl(const QString &address)
{
    // The coroutine takes the address by value, so its copy outlives this call if the launch
    // suspends. The task is not kept or awaited, so errors are caught and logged inside it.
    [](QString target) -> QCoro::Task<> {
        try {
            auto task = UrlLauncher::launchURL(target);
            co_await std::move(task);
        } catch (...) {
            console(describeError(std::current_exception()));
        }
    }(address);
}

void MyApp::showToast(const QString &text, int durationMs, const QColor &textColor, const QColor &backgroundColor,
                      int fontSize)
{
    // An unset colour reaches QML as opaque black; transparent lets the layer pick its own.
    emit toastRequested(text, durationMs, textColor.isValid() ? textColor : QColor(Qt::transparent),
                        backgroundColor.isValid() ? backgroundColor : QColor(Qt::transparent), fontSize);
}

} // namespace orvel

namespace orvel {

// QML's instance of this type is the root's object, so QML and C++ share one wrapper and one bloc.
AbpMarkBlocObject *AbpMarkBlocObject::create(QQmlEngine *, QJSEngine *engine)
{
    AbpMarkBlocObject *object = MyApp::instance()->abpMarkBlocObject();
    engine->setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace orvel
