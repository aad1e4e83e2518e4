/*
 * MyApp is the application root that QML sees as the singleton MyApp. Its constructor records it
 * in g_instance and installs the route table on Application. It then builds, on first request, the
 * shared mark bloc, its QML object and the song model with its audio player, keeping each for
 * later calls. resolvePage turns a route name into a qrc page URL and properties, and reports
 * errors in the map instead of throwing. registerQmlTypes publishes the root and the container
 * types under the QML module Orvel 1.0. Every object handed to QML is marked CppOwnership, so the
 * QML engine never deletes it.
 */
#include "my_app.h"

#include "blocs/abp_mark_bloc.h"
#include "blocs/abp_mark_bloc_object.h"
#include "blocs/catalog_bloc_objects.h"
#include "config/application.h"
#include "config/routes.h"
#include "platform/assets.h"
#include "platform/mpv_audio_player.h"
#include "platform/url_launcher.h"
#include "providers/player_controller.h"
#include "platform/console.h"

#include <QQmlEngine>

namespace orvel {

namespace {

// Holds the most recently constructed MyApp; the destructor clears it only while it still points
// at that object.
MyApp *g_instance = nullptr;

// Stands in when the audio player cannot start: every operation fails, so the
// queue reports errors instead of pretending to play.
class UnavailableAudioPlayer : public AudioPlayer {
public:
    explicit UnavailableAudioPlayer(QString reason) : m_reason(std::move(reason)) {}
    QCoro::Task<> play(QString) override { co_return fail(); }
    QCoro::Task<> setSourceUrl(QString) override { co_return fail(); }
    QCoro::Task<> pause() override { co_return fail(); }
    QCoro::Task<> resume() override { co_return fail(); }
    QCoro::Task<> seek(std::chrono::milliseconds) override { co_return fail(); }
    // Always reports Stopped, since nothing can ever play.
    State state() const override { return State::Stopped; }

private:
    // Each coroutine above throws this when it runs, so the error reaches whoever awaits the task.
    void fail() const { throw AudioPlayerError(("audio is unavailable: " + m_reason).toStdString()); }
    QString m_reason;
};

} // namespace

MyApp::MyApp(std::shared_ptr<OrvelRepository> repository, QObject *parent)
    : QObject(parent), m_repository(std::move(repository))
{
    // Constructing MyApp replaces the application-wide router, so a second instance would install
    // its own routes over the first.
    g_instance = this;
    auto router = std::make_shared<Router>();
    Routes::configureRoutes(*router);
    Application::setRouter(std::move(router));
}

MyApp::~MyApp()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MyApp *MyApp::instance()
{
    return g_instance;
}

std::shared_ptr<AbpMarkBloc> MyApp::abpMarkBloc()
{
    // Created on first call and then shared, including with abpMarkBlocObject.
    if (!m_abpMarkBloc)
        m_abpMarkBloc = AbpMarkBloc::create();
    return m_abpMarkBloc;
}

AbpMarkBlocObject *MyApp::abpMarkBlocObject()
{
    if (!m_abpMarkBlocObject) {
        // Parented to this object and given CppOwnership, so MyApp and not QML decides when it is
        // deleted.
        m_abpMarkBlocObject = new AbpMarkBlocObject(abpMarkBloc(), this);
        QQmlEngine::setObjectOwnership(m_abpMarkBlocObject, QQmlEngine::CppOwnership);
    }
    return m_abpMarkBlocObject;
}

SongModel *MyApp::songModel()
{
    if (!m_songModel) {
        std::unique_ptr<AudioPlayer> player;
        try {
            player = std::make_unique<MpvAudioPlayer>();
        } catch (...) {
            const QString reason = describeError(std::current_exception());
            console(reason);
            player = std::make_unique<UnavailableAudioPlayer>(reason);
        }
        m_songModel = new SongModel(std::move(player), this);
        QQmlEngine::setObjectOwnership(m_songModel, QQmlEngine::CppOwnership);
        // Runs after ownership is set, once the model holds its player.
        m_songModel->initAudioPlayer();
    }
    return m_songModel;
}

QVariantMap MyApp::resolvePage(const QString &name) const
{
    QVariantMap out;
    try {
        const RoutePage page = Application::router()->resolve(name);
        // An empty route page stays empty rather than becoming "qrc:/qml/"; a page of
        // "AlbumPage.qml" becomes "qrc:/qml/AlbumPage.qml".
        out[QStringLiteral("page")] =
            page.page.isEmpty() ? QString() : QStringLiteral("qrc:/qml/") + page.page;
        out[QStringLiteral("properties")] = page.properties;
    } catch (...) {
        const QString error = describeError(std::current_exception());
        console(QStringLiteral("cannot open ") + name + QStringLiteral(": ") + error);
        // On failure the map holds an empty page and the error text, with no properties key.
        out[QStringLiteral("page")] = QString();
        out[QStringLiteral("error")] = error;
    }
    return out;
}

QString MyApp::assetPath(const QString &name) const
{
    return Assets::path(name);
}

void MyApp::launchUrl(const QString &address)
{
    // The coroutine takes the address by value, so its frame keeps its own copy after launchUrl
    // returns; launch errors are only logged and never reach the caller.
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
    emit toastRequested(text, durationMs, textColor, backgroundColor, fontSize);
}

void registerQmlTypes(MyApp *app)
{
    QQmlEngine::setObjectOwnership(app, QQmlEngine::CppOwnership);
    // QML's MyApp resolves to this exact object, and CppOwnership set above keeps the engine from
    // deleting it.
    qmlRegisterSingletonInstance("Orvel", 1, 0, "MyApp", app);
    // Uncreatable types can be used as types in QML but not instantiated there; the string is the
    // error QML reports on an attempt.
    qmlRegisterUncreatableType<AbpMarkBlocObject>("Orvel", 1, 0, "AbpMarkBlocObject",
                                                  QStringLiteral("owned by MyApp"));
    qmlRegisterUncreatableType<BlocObject>("Orvel", 1, 0, "BlocObject", QStringLiteral("made by C++"));
    qmlRegisterUncreatableType<SongModel>("Orvel", 1, 0, "SongModel", QStringLiteral("owned by MyApp"));
    qmlRegisterType<PlayerController>("Orvel", 1, 0, "PlayerController");
    // Catalogue containers: each page makes its own.
    qmlRegisterType<AlbumBlocObject>("Orvel", 1, 0, "AlbumBlocObject");
    qmlRegisterType<AlbumCategoryBlocObject>("Orvel", 1, 0, "AlbumCategoryBlocObject");
    qmlRegisterType<ArtistCategoryBlocObject>("Orvel", 1, 0, "ArtistCategoryBlocObject");
    qmlRegisterType<ArtistBlocObject>("Orvel", 1, 0, "ArtistBlocObject");
    qmlRegisterType<ArtistPastBlocObject>("Orvel", 1, 0, "ArtistPastBlocObject");
    qmlRegisterType<BibleBookBlocObject>("Orvel", 1, 0, "BibleBookBlocObject");
    qmlRegisterType<BibleChapterBlocObject>("Orvel", 1, 0, "BibleChapterBlocObject");
    qmlRegisterType<BibleVerseBlocObject>("Orvel", 1, 0, "BibleVerseBlocObject");
    qmlRegisterType<SongBlocObject>("Orvel", 1, 0, "SongBlocObject");
}

} // namespace orvel
