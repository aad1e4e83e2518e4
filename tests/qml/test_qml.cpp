#include "app/app_settings.h"
#include "app/engine_setup.h"
#include "app/app_settings.h"
#include "app/my_app.h"
#include "follow/follow_checker.h"
#include "quick/follows.h"
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "platform/url_launcher.h"
#include "player/audio_player.h"
#include "playback/listening_library.h"
#include "playback/song_model.h"
#include "quick/offline_library.h"
#include "search/orvel_repository.h"
#include "test_audio.h"
#include "test_https_server.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QQmlEngine>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <QCoroTask>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

using orvel::test::TestHttpsServer;

// Things the screens' tests need from C++: a real queue served by the test server.
class TestHelper : public QObject {
    Q_OBJECT
public:
    explicit TestHelper(TestHttpsServer *server) : m_server(server) {}

    // Three real episodes of a few seconds; the queue is set at `index`.
    Q_INVOKABLE void loadQueue(int index)
    {
        std::vector<orvel::Song> songs;
        for (int i = 1; i <= 3; ++i) {
            const std::string path = "/queue/" + std::to_string(i) + ".mp3";
            m_server->onGet(path, {200, orvel::test::makeMp3(3.0 + i, 300 + 100 * i).toStdString(), "audio/mpeg"});
            orvel::Song s;
            s.id = i;
            s.title = QStringLiteral("第%1集").arg(i);
            s.path = "https://" + m_server->base() + QString::fromStdString(path);
            songs.push_back(s);
        }
        orvel::MyApp::instance()->songModel()->setSongs(songs);
        orvel::MyApp::instance()->songModel()->setCurrentIndex(index);
    }
    // A queue of songs given as maps (id, title, albumtitle, artistName, albumName,
    // time, avatar_sq, html, textContent), each playing one of three real episodes.
    Q_INVOKABLE void loadSongs(const QVariantList &maps, int index)
    {
        std::vector<orvel::Song> songs;
        int i = 0;
        // A fresh folder per call, so no address the player may still read is replaced.
        const std::string folder = "/list/" + std::to_string(++m_lists) + "/";
        for (const QVariant &value : maps) {
            const QVariantMap m = value.toMap();
            const std::string path = folder + std::to_string(i + 1) + ".mp3";
            if (i < 3) {
                if (m_episodes.size() < 3)
                    m_episodes.push_back(orvel::test::makeMp3(20.0, 300 + 100 * i).toStdString());
                m_server->onGet(path, {200, m_episodes[size_t(i)], "audio/mpeg"});
            }
            orvel::Song s;
            s.id = m.value("id", i + 1).toLongLong();
            const auto text = [&m](const char *key) -> std::optional<QString> {
                return m.contains(key) ? std::optional<QString>(m.value(key).toString()) : std::nullopt;
            };
            s.title = text("title");
            s.albumtitle = text("albumtitle");
            s.artistName = text("artistName");
            s.albumName = text("albumName");
            s.time = text("time");
            s.avatar_sq = text("avatar_sq");
            s.html = text("html");
            s.textContent = text("textContent");
            s.path = "https://" + m_server->base() + QString::fromStdString(path);
            songs.push_back(s);
            ++i;
        }
        auto *model = orvel::MyApp::instance()->songModel();
        model->setSongs(songs);
        model->setCurrentIndex(index);
    }
    // A queue of `count` songs without audio, for sizes only.
    Q_INVOKABLE void loadLongQueue(int count, int index)
    {
        std::vector<orvel::Song> songs(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            songs[size_t(i)].id = i + 1;
            songs[size_t(i)].title = QStringLiteral("第%1集").arg(i + 1);
            songs[size_t(i)].path = QStringLiteral("https://127.0.0.1:9/none.mp3");
        }
        auto *model = orvel::MyApp::instance()->songModel();
        model->setSongs(std::move(songs));
        model->setCurrentIndex(index);
    }
    // The title of the queue's row ("" outside it).
    Q_INVOKABLE QString queueTitle(int row) const
    {
        const auto &songs = orvel::MyApp::instance()->songModel()->songs();
        return songs && row >= 0 && row < int(songs->size()) ? (*songs)[size_t(row)].title.value_or(QString())
                                                               : QString();
    }
    Q_INVOKABLE void clearQueue()
    {
        orvel::MyApp::instance()->songModel()->setSongs({});
        orvel::MyApp::instance()->songModel()->setCurrentIndex(0);
    }
    // Pauses whatever plays (the queue plays on by itself between test files).
    Q_INVOKABLE void stopPlayback()
    {
        [](orvel::SongModel *model) -> QCoro::Task<> {
            try {
                auto task = model->audioPlayer().pause();
                co_await std::move(task);
            } catch (...) {
            }
            model->setPlaying(false);
        }(orvel::MyApp::instance()->songModel());
    }
    Q_INVOKABLE void setAlbumContext(const QString &albumName, const QString &categoryImage)
    {
        orvel::Album album;
        album.name = albumName;
        orvel::AlbumCategory category;
        category.name = QStringLiteral("分类");
        category.image = categoryImage;
        auto *model = orvel::MyApp::instance()->songModel();
        model->setCurrentAlbum(album);
        model->setCurrentAlbumCategory(category);
    }
    Q_INVOKABLE void setArtistContext(const QString &name, const QString &shortName)
    {
        orvel::Artist artist;
        artist.name = name;
        artist.shortName = shortName;
        orvel::MyApp::instance()->songModel()->setCurrentArtist(artist);
    }
    // The image base's address of a picture name.
    Q_INVOKABLE QString imageAddress(const QString &name) const
    {
        return "https://" + orvel::GlobalCdnConfig::values().img + "/" + name;
    }
    // Where the screenshot pass writes its pictures ("" skips it).
    Q_INVOKABLE QString screenshotDir() const { return qEnvironmentVariable("ORVEL_SCREENSHOT_DIR"); }
    // An album's episode list at the album-JSON base: `count` episodes with
    // real mp3 files; the first has a web text and a text, the second no title.
    Q_INVOKABLE void serveAlbumSongs(int albumId, int count)
    {
        QJsonArray list;
        for (int i = 1; i <= count; ++i) {
            const std::string path = "/album/" + std::to_string(albumId) + "/" + std::to_string(i) + ".mp3";
            m_server->onGet(path, {200, orvel::test::makeMp3(1.0, 200).toStdString(), "audio/mpeg"});
            QJsonObject song{{"id", albumId * 100 + i},
                             {"albumId", albumId},
                             {"albumtitle", QStringLiteral("专辑第%1集").arg(i)},
                             {"path", "https://" + m_server->base() + QString::fromStdString(path)}};
            if (i != 2)
                song["title"] = QStringLiteral("第%1集 平安").arg(i);
            if (i == 1) {
                song["html"] = QStringLiteral("x.html");
                song["textContent"] = QStringLiteral("<p>经文</p>");
            }
            list.append(song);
        }
        serveAlbumBody(albumId, 200, QJsonDocument(list).toJson(QJsonDocument::Compact));
    }
    Q_INVOKABLE void serveAlbumBody(int albumId, int status, const QString &body)
    {
        m_server->onGet("/cdn/albumjson/" + std::to_string(albumId) + ".json", {status, body.toStdString()});
    }
    // An audio address whose server never answers: its download runs until cancelled.
    Q_INVOKABLE QString stalledAudioAddress()
    {
        // Long enough to cancel first; a reply that never comes would hold a server thread.
        TestHttpsServer::Response slow{200, orvel::test::makeMp3(1.0, 200).toStdString(), "audio/mpeg"};
        slow.delayMs = 4000;
        m_server->onGet("/stalled.mp3", slow);
        return "https://" + m_server->base() + "/stalled.mp3";
    }
    // The short-link service's answer ("" gives no code: the long link is shared).
    Q_INVOKABLE void serveShortLink(const QString &code, int delayMs = 0)
    {
        TestHttpsServer::Response r{200, QJsonDocument(QJsonObject{{"tinyUrl", code}}).toJson().toStdString()};
        r.delayMs = delayMs;
        m_server->onPost("/t/", r);
    }
    // Any reply at a path of the test server (the CDN bases sit under /cdn/<role>).
    Q_INVOKABLE void serve(const QString &path, int status, const QString &body, int delayMs = 0)
    {
        TestHttpsServer::Response r{status, body.toStdString()};
        r.delayMs = delayMs;
        m_server->onGet(path.toStdString(), r);
    }
    Q_INVOKABLE int requestCount(const QString &path) const { return m_server->count("GET", path.toStdString()); }
    // A real episode of a few seconds at `path`; returns its address.
    Q_INVOKABLE QString serveAudio(const QString &path, double seconds = 20.0)
    {
        m_server->onGet(path.toStdString(), {200, orvel::test::makeMp3(seconds, 440).toStdString(), "audio/mpeg"});
        return "https://" + m_server->base() + path;
    }
    // The search API's reply for one term (or, with term "", for every term not
    // scripted), answered after delayMs.
    Q_INVOKABLE void serveSearch(const QString &term, int status, const QString &body, int delayMs = 0)
    {
        TestHttpsServer::Response r{status, body.toStdString()};
        r.delayMs = delayMs;
        if (term.isEmpty())
            m_server->onGet(kSearchPath, r);
        else
            m_server->onGetWhere(kSearchPath, "filter", term.toStdString(), r);
    }
    // The "filter" values the search API was sent, in order.
    Q_INVOKABLE QStringList searchFilters() const
    {
        QStringList out;
        for (const auto &request : m_server->requests()) {
            if (request.path != kSearchPath)
                continue;
            const auto it = request.params.find("filter");
            out << (it == request.params.end() ? QStringLiteral("<none>") : QString::fromStdString(it->second));
        }
        return out;
    }
    // Posts of one analytics path ("/api/app/app/mark-app-shared").
    Q_INVOKABLE int markPosts(const QString &path) const
    {
        return m_server->count("POST", "/analytics" + path.toStdString());
    }
    // The short-link service answers `status` with no code, after delayMs.
    Q_INVOKABLE void failShortLink(int status, int delayMs = 0)
    {
        TestHttpsServer::Response r{status, "{}"};
        r.delayMs = delayMs;
        m_server->onPost("/t/", r);
    }
    // An episode served by the test server, for song links.
    Q_INVOKABLE QString serveEpisode(const QString &name, double seconds)
    {
        const std::string path = "/episode/" + name.toStdString() + ".mp3";
        m_server->onGet(path, {200, orvel::test::makeMp3(seconds, 440).toStdString(), "audio/mpeg"});
        return "https://" + m_server->base() + QString::fromStdString(path);
    }
    // A round of the follows' checker now; false when none could start.
    Q_INVOKABLE bool checkFollowsNow()
    {
        auto *follows = orvel::Follows::instance();
        if (!follows || !follows->checker())
            return false;
        follows->checker()->checkNow();
        return true;
    }
    Q_INVOKABLE bool followCheckRunning() const
    {
        auto *follows = orvel::Follows::instance();
        return follows && follows->checker() && follows->checker()->roundRunning();
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void setLaunchLink(const QString &link) { orvel::MyApp::instance()->setLaunchLink(link); }
    Q_INVOKABLE QString serverBase() const { return m_server->base(); }
    Q_INVOKABLE QString downloadDir() const { return qEnvironmentVariable("ORVEL_DOWNLOAD_DIR"); }
    // Every file in the download folder, hidden part files included.
    Q_INVOKABLE QStringList downloadedFiles() const
    {
        return QDir(downloadDir()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    Q_INVOKABLE qint64 fileSize(const QString &path) const { return QFileInfo(path).size(); }
    Q_INVOKABLE bool fileExists(const QString &path) const { return QFileInfo::exists(path); }
    Q_INVOKABLE bool removeFile(const QString &path) const { return QFile::remove(path); }
    // Opens the listener's library (in the test's data folder) for "已下载" and "设置".
    Q_INVOKABLE bool openLibrary()
    {
        auto *app = orvel::MyApp::instance();
        if (!app->library()->store())
            app->library()->open();
        app->offlineLibrary()->setStore(app->library()->store());
        if (auto *settings = orvel::AppSettings::instance())
            settings->setLibrary(app->library()->store());
        return app->offlineLibrary()->available();
    }
    // Keeps a file of `size` bytes (0: a real episode) in the download folder as the download of
    // an album's episode (album 0: of no list), at `index` in the album;
    // returns its path.
    Q_INVOKABLE QString keepDownload(int id, const QString &title, const QString &presenter, int albumId,
                                     const QString &albumName, int index, qint64 size, qint64 whenMs)
    {
        const QString path = QDir(downloadDir()).filePath(QStringLiteral("%1.mp3").arg(id));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // Size 0: a real episode of 20 s, to be played.
        if (size == 0)
            file.write(orvel::test::makeMp3(20.0, 440));
        else if (!file.resize(size))
            return {};
        file.close();
        size = QFileInfo(path).size();
        orvel::Song song;
        song.id = id;
        song.title = title;
        if (!presenter.isEmpty())
            song.artistName = presenter;
        song.path = "https://" + m_server->base() + QStringLiteral("/gone/%1.mp3").arg(id);
        orvel::ListeningContext context;
        if (albumId > 0) {
            orvel::Album album;
            album.id = albumId;
            album.name = albumName;
            song.albumId = albumId;
            song.albumName = albumName;
            context.album = album;
        }
        const auto key = orvel::ListeningKey::forSong(song, context);
        if (!key)
            return {};
        orvel::DownloadEntry entry{*key, orvel::ListenedItem{song, context}, path, size, whenMs,
                                   albumId > 0 ? std::optional<qint64>(index) : std::nullopt};
        return orvel::MyApp::instance()->offlineLibrary()->add(entry) ? path : QString();
    }
    // The queue's titles, in order.
    Q_INVOKABLE QStringList queueTitles() const
    {
        QStringList out;
        const auto &songs = orvel::MyApp::instance()->songModel()->songs();
        for (const auto &song : songs.value_or(std::vector<orvel::Song>{}))
            out << song.title.value_or(QString());
        return out;
    }
    Q_INVOKABLE int songMarkPosts() const { return m_server->count("POST", "/analytics/api/app/song/mark-song-downloaded"); }
    Q_INVOKABLE QStringList launched() const { return m_launched; }
    // The queue's row as heard: started (one play in the history), then
    // stopped at `positionMs` of `durationMs`.
    Q_INVOKABLE bool recordHeard(int row, qint64 positionMs, qint64 durationMs)
    {
        const auto item = orvel::MyApp::instance()->songModel()->itemAt(row);
        auto *library = orvel::MyApp::instance()->library();
        if (!item || !item->key)
            return false;
        return library->recordProgress(*item->key, item->item, 0, durationMs, orvel::ListeningEvent::Start) &&
               library->recordProgress(*item->key, item->item, positionMs, durationMs, orvel::ListeningEvent::Pause);
    }
    Q_INVOKABLE void clearLaunched() { m_launched.clear(); }
    void recordLaunches()
    {
        orvel::UrlLauncher::setOpener([this](const QUrl &url) {
            m_launched << url.toString();
            return true;
        });
    }

private:
    static constexpr const char *kSearchPath = "/search/api/app/song/filter-artist-album-song";
    TestHttpsServer *m_server;
    int m_lists = 0;
    std::vector<std::string> m_episodes;
    QStringList m_launched;
};

// Screens run against a test server whose configuration host never answers,
// with a throw-away preference store.
class Setup : public QObject {
    Q_OBJECT
public:
    Setup()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("ORVEL_PREFS_DIR", m_prefs.path().toUtf8());
        qputenv("ORVEL_DATA_DIR", m_data.path().toUtf8());
        qputenv("ORVEL_DOWNLOAD_DIR", m_downloads.path().toUtf8());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        TestHttpsServer::trustDefaultCa();
        m_server = std::make_unique<TestHttpsServer>();
        TestHttpsServer::Response silent;
        silent.noAnswer = true;
        m_server->onGet("/config/default/orvl-cdn-r2-version.json", silent);
        qputenv("ORVEL_HOSTS", m_server->base().toUtf8());
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (!m_app) {
            m_app = std::make_unique<orvel::MyApp>(std::make_shared<orvel::OrvelRepository>(
                orvel::search_api::OrvelApiClient(orvel::HostConfig::current().searchApiHost)));
            m_helper = std::make_unique<TestHelper>(m_server.get());
            m_helper->recordLaunches();
        }
        // As in the application: pictures through its cache (trusting the test CA).
        orvel::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("testHelper"), m_helper.get());
    }
    void cleanupTestCase()
    {
        m_helper.reset();
        m_app.reset();
        m_server.reset();
    }

private:
    QTemporaryDir m_prefs;
    QTemporaryDir m_data;
    QTemporaryDir m_downloads;
    QTemporaryDir m_cache;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<orvel::MyApp> m_app;
    std::unique_ptr<TestHelper> m_helper;
};

QUICK_TEST_MAIN_WITH_SETUP(orvel_qml, Setup)
#include "test_qml.moc"
