#pragma once

#include "quick/abp_mark_bloc_object.h"
#include "quick/search_results.h"
#include "downloads/download_plan.h"
#include "downloads/downloads.h"
#include "playback/listening_library.h"
#include "quick/catalog_list_model.h"
#include "playback/listening_options.h"
#include "playback/song_model.h"
#include "quick/navigator.h"
#include "quick/offline_library.h"

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QQuickWindow>
#include <memory>

class QQmlEngine;
class QJSEngine;


namespace orvel {

class AbpMarkBloc;
class ListeningTracker;
class OrvelRepository; // search_repository/orvel_repository.h

// The app root: owns every application-lifetime service, creates each once,
// and hands it to any page that asks. QML sees the one instance as `MyApp`.
class MyApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    // The one list of this run's downloads, shown by the downloads panel.
    Q_PROPERTY(orvel::Downloads *downloads READ downloads CONSTANT)
    // Speed and sleep timer, for the whole session.
    Q_PROPERTY(orvel::ListeningOptions *listening READ listening CONSTANT)
    // The listener's library (progress, history); opened after the first frame.
    Q_PROPERTY(orvel::ListeningLibrary *library READ library CONSTANT)
    // "已下载": the stored downloads, listed once the library file is open.
    Q_PROPERTY(orvel::OfflineLibrary *offlineLibrary READ offlineLibrary CONSTANT)
    // The link given on the command line, opened over the home page; "" when none.
    Q_PROPERTY(QString launchLink READ launchLink CONSTANT)
    // True once the root window's first frame is on screen: start-up work the
    // first frame does not need waits for it.
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)
    // True once the application is quitting: the window's close guard lets it go.
    Q_PROPERTY(bool quitting READ quitting NOTIFY quittingChanged)
public:
    explicit MyApp(std::shared_ptr<OrvelRepository> repository, QObject *parent = nullptr);
    ~MyApp() override;

    // The one root, for the QML singletons' create() only.
    static MyApp *instance();
    static MyApp *create(QQmlEngine *, QJSEngine *engine);

    [[nodiscard]] QString title() const { return QStringLiteral("Orvel"); }

    // Created at first use; lives until the application ends.
    [[nodiscard]] std::shared_ptr<AbpMarkBloc> abpMarkBloc();
    AbpMarkBlocObject *abpMarkBlocObject();
    // The one playback queue: made at first use, its player set up once.
    SongModel *songModel();
    [[nodiscard]] const std::shared_ptr<OrvelRepository> &repository() const { return m_repository; }
    Downloads *downloads();
    ListeningOptions *listening();
    [[nodiscard]] ListeningLibrary *library() const { return m_library; }
    // Keeps the records of what the queue plays; made with the queue.
    ListeningTracker *tracker();
    // Indexes every completed download, and gives the queue its local copies.
    OfflineLibrary *offlineLibrary();
    [[nodiscard]] QString launchLink() const { return m_launchLink; }
    void setLaunchLink(const QString &link) { m_launchLink = link; }
    [[nodiscard]] bool windowShown() const { return m_windowShown; }
    // Sets windowShown at the window's first swapped frame.
    Q_INVOKABLE void watchFirstFrame(QQuickWindow *window);
    // Sends the app-opened mark (and with it the configuration refresh) once
    // the first frame is on screen: its request starts the network and TLS
    // stack, which the first frame does not need. Held here rather than by the
    // splash, which a slow first frame may find already gone.
    Q_INVOKABLE void markAppOpenedWhenShown();

    // The window's last geometry from the preference store: {x, y, width, height},
    // or an empty map when none was stored.
    Q_INVOKABLE QVariantMap windowGeometry() const;
    Q_INVOKABLE void saveWindowGeometry(int x, int y, int width, int height);

    // The one navigator: every page opens and closes through it.
    Navigator *navigator() { return m_navigator; }
    // "下载全部" of a song list (an album's songs, a presenter's day list, a
    // Bible book's chapters in one edition) with the records it is listed
    // under (null where none); it starts asking the sizes at once. QML owns it.
    Q_INVOKABLE orvel::DownloadPlan *planDownloads(orvel::CatalogListModel *list, const QVariant &album,
                                                   const QVariant &category, const QVariant &artist);
    // A search for one search page, over the root's repository; QML owns it.
    Q_INVOKABLE orvel::SearchResults *newSearch();
    // Absolute path of a shipped file under "assets/".
    Q_INVOKABLE QString assetPath(const QString &name) const;

    // A picture at this address could not be drawn: whatever the disk cache
    // kept for it is dropped, so the next showing asks the host again.
    Q_INVOKABLE void forgetPicture(const QUrl &url);

    // Opens an address outside the application (http, https and mailto only).
    Q_INVOKABLE void launchUrl(const QString &address);

    // Every toast of the application goes through the one toast layer of the root window.
    Q_INVOKABLE void showToast(const QString &text, int durationMs = 2000, const QColor &textColor = QColor(),
                               const QColor &backgroundColor = QColor(), int fontSize = 14);

    // Asks the root window to show the downloads panel.
    Q_INVOKABLE void showDownloads() { emit downloadsPanelRequested(); }

    // A link handed over by a later start (see SingleInstance); "" only raises the window.
    Q_INVOKABLE void receiveLink(const QString &link) { emit linkReceived(link); }

    // Every quit (退出, Ctrl+Q, SIGTERM): quitting closes the windows first, and
    // a window that refuses its close would cancel it.
    Q_INVOKABLE void quit();
    [[nodiscard]] bool quitting() const { return m_quitting; }

signals:
    void windowShownChanged();
    void quittingChanged();
    void downloadsPanelRequested();
    // Something outside (the desktop's media controls) asked for the window.
    void raiseRequested();
    // The root window opens it (after the splash when still showing) and comes to the front.
    void linkReceived(const QString &link);
    // Follows a download's toast, so the toast can offer the downloads panel.
    void downloadToastShown();
    void toastRequested(const QString &text, int durationMs, const QColor &textColor,
                        const QColor &backgroundColor, int fontSize);

private:
    std::shared_ptr<OrvelRepository> m_repository;
    std::shared_ptr<AbpMarkBloc> m_abpMarkBloc;
    AbpMarkBlocObject *m_abpMarkBlocObject = nullptr;
    SongModel *m_songModel = nullptr;
    Downloads *m_downloads = nullptr;
    ListeningOptions *m_listening = nullptr;
    Navigator *m_navigator = nullptr;
    ListeningLibrary *m_library = nullptr;
    ListeningTracker *m_tracker = nullptr;
    OfflineLibrary *m_offlineLibrary = nullptr;
    QString m_launchLink;
    bool m_windowShown = false;
    bool m_quitting = false;
};

} // namespace orvel
