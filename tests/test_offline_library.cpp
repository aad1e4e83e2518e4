// "已下载": the list of stored downloads (sort, filter, progress, selection,
// delete, folder), the queue a click makes, and local-first playback with the
// real player while the host is down.
#include "downloads/downloads.h"
#include "fake_audio_player.h"
#include "library/library_store.h"
#include "player/mpv_audio_player.h"
#include "playback/song_model.h"
#include "quick/offline_library.h"
#include "test_audio.h"
#include "test_await.h"
#include "test_files.h"
#include "test_main.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

constexpr qint64 kDay = 24LL * 3600 * 1000;
constexpr qint64 kNow = 1773576000000; // 2026-03-15 12:00 UTC

Song episode(qint64 id, const QString &title, const QString &presenter, const QString &album)
{
    Song s;
    s.id = id;
    s.title = title;
    s.artistName = presenter;
    s.albumName = album;
    s.albumId = 300 + id / 100;
    s.path = QStringLiteral("https://cdn.example.org/%1.mp3").arg(id);
    return s;
}

ListeningContext albumContext(qint64 id, const QString &name)
{
    Album album;
    album.id = id;
    album.name = name;
    return ListeningContext{album, std::nullopt, std::nullopt};
}

QStringList column(const OfflineLibrary &list, int role)
{
    QStringList out;
    for (int row = 0; row < list.rowCount(); ++row)
        out << list.data(list.index(row), role).toString();
    return out;
}

// Records the file URLs the model asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestOfflineLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsSortsAndFilters();
    void deletesWithItsConfirmation();
    void opensOnlyALocalFolder();
    void aClickQueuesTheDownloadedAlbumInOrder();
    void playsLocalCopiesWithTheHostDown();

private:
    // Keeps a file of `size` bytes as the download of `song`.
    DownloadEntry keep(OfflineLibrary &list, const QString &folder, const Song &song, qint64 size, qint64 when,
                       ListeningContext context = {}, std::optional<qint64> listIndex = {});
    QString newFolder() { return m_root.filePath(QString::number(++m_folders)); }

    QTemporaryDir m_root;
    int m_folders = 0;
};

void TestOfflineLibrary::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("ORVEL_DOWNLOAD_DIR", m_root.filePath(QStringLiteral("default-downloads")).toUtf8());
}

DownloadEntry TestOfflineLibrary::keep(OfflineLibrary &list, const QString &folder, const Song &song, qint64 size,
                                       qint64 when, ListeningContext context, std::optional<qint64> listIndex)
{
    const QString path = QStringLiteral("%1/%2.mp3").arg(folder).arg(song.id);
    // Sparse: the sizes of real episodes without writing them.
    test::writeFile(path, QByteArray());
    QFile file(path);
    if (!file.resize(size))
        qWarning("cannot size %s", qPrintable(path));
    const auto key = ListeningKey::forSong(song, context);
    DownloadEntry entry{*key, ListenedItem{song, context}, path, size, when, listIndex};
    if (!list.add(entry))
        qWarning("not kept: %s", qPrintable(path));
    return entry;
}

void TestOfflineLibrary::listsSortsAndFilters()
{
    const QString folder = newFolder();
    LibraryStore store(folder);
    store.setClock([] { return kNow; });
    OfflineLibrary list;
    list.setStore(&store);
    QVERIFY(list.available());
    QCOMPARE(list.count(), 0);

    keep(list, folder, episode(110, "第10讲 恩典", "林牧师", "恩典之路"), 3 * 1024 * 1024, kNow - 3 * kDay);
    const auto second = keep(list, folder, episode(102, "第2讲 信心", "林牧师", "恩典之路"), 1024, kNow - kDay);
    Song untitled = episode(201, "", "", "Grace Notes");
    untitled.title.reset();
    keep(list, folder, untitled, 2048, kNow - 2 * kDay);
    Song traditional = episode(301, "饒恕的力量", "", "");
    traditional.artistName.reset();
    traditional.albumName.reset();
    keep(list, folder, traditional, 10, kNow, albumContext(88, "飲水思源"));
    QCOMPARE(list.count(), 4);

    // Newest first; the presenter, else the album; a title from the file name when the song has none.
    QCOMPARE(column(list, OfflineLibrary::TitleRole),
             (QStringList{"饒恕的力量", "第2讲 信心", "201", "第10讲 恩典"}));
    QCOMPARE(column(list, OfflineLibrary::SubtitleRole), (QStringList{"飲水思源", "林牧师", "Grace Notes", "林牧师"}));
    QCOMPARE(column(list, OfflineLibrary::SizeTextRole), (QStringList{"10 B", "1.0 KB", "2.0 KB", "3.0 MB"}));
    QCOMPARE(list.totalSize(), qint64(3 * 1024 * 1024 + 1024 + 2048 + 10));

    // The progress of the item's listening record, as the rows of its page show it.
    QVERIFY(store.recordProgress(second.key, second.item, 60000, 240000, ListeningEvent::Pause));
    list.refresh();
    QCOMPARE(list.data(list.index(1), OfflineLibrary::ProgressRole).toDouble(), 0.25);
    QCOMPARE(list.data(list.index(1), OfflineLibrary::PositionMsRole).toLongLong(), qint64(60000));
    QCOMPARE(list.data(list.index(0), OfflineLibrary::ProgressRole).toDouble(), 0.0);

    // By title: numbers in titles in their numeric order.
    list.setSortOrder(OfflineLibrary::SortOrder::ByTitle);
    const QStringList byTitle = column(list, OfflineLibrary::TitleRole);
    QVERIFY2(byTitle.indexOf("第2讲 信心") < byTitle.indexOf("第10讲 恩典"), qPrintable(byTitle.join(", ")));

    // The filter: title, presenter or album, any case; the total stays the whole list's.
    const QList<std::pair<QString, QStringList>> filters{
        {"信心", {"第2讲 信心"}},
        {"林牧师", {"第2讲 信心", "第10讲 恩典"}},
        {"恩典之路", {"第2讲 信心", "第10讲 恩典"}},
        {"grace NOTES", {"201"}},
        {"  飲水 ", {"饒恕的力量"}},
        {"不在", {}},
        {"", byTitle},
    };
    for (const auto &[term, titles] : filters) {
        list.setFilterText(term);
        QCOMPARE(column(list, OfflineLibrary::TitleRole), titles);
        QCOMPARE(list.count(), int(titles.size()));
    }
    QCOMPARE(list.totalSize(), qint64(3 * 1024 * 1024 + 1024 + 2048 + 10));

    // The normalising hook brings both sides to one script.
    list.setNormalizer(TextNormalizer{"t2s", [](const QString &text) {
                                          return QString(text).replace("饒", "饶").replace("飲", "饮");
                                      }});
    list.setFilterText("饶恕");
    QCOMPARE(column(list, OfflineLibrary::TitleRole), QStringList{"饒恕的力量"});
    list.setFilterText("");

    // A file removed outside the application is gone at the next refresh, and back once moved back.
    list.setSortOrder(OfflineLibrary::SortOrder::ByDate);
    QVERIFY(QFile::rename(second.path, second.path + ".away"));
    list.refresh();
    QCOMPARE(list.count(), 3);
    QVERIFY(!column(list, OfflineLibrary::PathRole).contains(second.path));
    QVERIFY(QFile::rename(second.path + ".away", second.path));
    list.refresh();
    QCOMPARE(column(list, OfflineLibrary::PathRole).at(1), second.path);

    // A closed library lists nothing.
    list.setStore(nullptr);
    QVERIFY(!list.available());
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.totalSize(), qint64(0));
}

void TestOfflineLibrary::deletesWithItsConfirmation()
{
    const QString folder = newFolder();
    LibraryStore store(folder);
    OfflineLibrary list;
    list.setStore(&store);
    const auto a = keep(list, folder, episode(1, "甲", "林", "专辑"), 100 * 1024 * 1024, 4);
    const auto b = keep(list, folder, episode(2, "乙", "林", "专辑"), 52 * 1024 * 1024, 3);
    const auto c = keep(list, folder, episode(3, "丙", "王", "专辑"), 1024, 2);
    const auto d = keep(list, folder, episode(4, "丁", "王", "专辑"), 2048, 1);
    QCOMPARE(list.deleteSelectedText(), QString());

    list.setSelected(0, true);
    list.setSelected(1, true);
    QCOMPARE(list.selectedCount(), 2);
    QVERIFY(list.data(list.index(1), OfflineLibrary::SelectedRole).toBool());
    QCOMPARE(list.deleteSelectedText(), QString("删除 2 个文件，释放 152.0 MB？"));
    QCOMPARE(list.deleteRowText(2), QString("删除 1 个文件，释放 1.0 KB？"));
    QCOMPARE(list.deleteRowText(9), QString());

    // The selection outlives a filter that hides it; "select all" takes what the filter shows.
    list.setFilterText("王");
    QCOMPARE(list.selectedCount(), 2);
    list.selectAll();
    QCOMPARE(list.selectedCount(), 4);
    list.setFilterText("");
    list.setSelected(2, false);
    list.setSelected(3, false);

    QCOMPARE(list.deleteSelected(), 2);
    QVERIFY(!QFile::exists(a.path));
    QVERIFY(!QFile::exists(b.path));
    QCOMPARE(list.selectedCount(), 0);
    QCOMPARE(column(list, OfflineLibrary::TitleRole), (QStringList{"丙", "丁"}));
    QCOMPARE(list.totalSize(), qint64(3072));

    // One row; its file replaced by another since: the row goes, the stranger's file stays.
    test::writeFile(d.path, "not the stored file");
    QCOMPARE(list.deleteRow(1), 1);
    QVERIFY(QFile::exists(d.path));
    QCOMPARE(column(list, OfflineLibrary::TitleRole), QStringList{"丙"});
    QCOMPARE(list.deleteRow(5), 0);
    QVERIFY(QFile::exists(c.path));

    // Nothing comes back from the index once deleted, even with its file back.
    test::writeFile(a.path, QByteArray());
    QVERIFY(QFile(a.path).resize(a.size));
    list.refresh();
    QCOMPARE(list.count(), 1);
}

void TestOfflineLibrary::opensOnlyALocalFolder()
{
    const QString folder = newFolder();
    LibraryStore store(folder);
    OfflineLibrary list;
    list.setStore(&store);
    const QString downloads = folder + "/下载 & more";
    keep(list, downloads, episode(1, "甲", "林", "专辑"), 10, 1);
    OpenedUrls opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");

    QVERIFY(list.openFolder(0));
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(downloads)});
    QVERIFY(opened.urls[0].isLocalFile());
    QVERIFY(!list.openFolder(1));
    QVERIFY(!list.openFolder(-1));
    QDesktopServices::unsetUrlHandler("file");
}

void TestOfflineLibrary::aClickQueuesTheDownloadedAlbumInOrder()
{
    const QString folder = newFolder();
    LibraryStore store(folder);
    OfflineLibrary list;
    list.setStore(&store);
    auto *player = new test::FakeAudioPlayer;
    SongModel queue{std::unique_ptr<AudioPlayer>(player)};
    queue.initAudioPlayer();
    list.setQueue(&queue);

    // An album downloaded out of order, with the places its list gave them;
    // another album's song; a presenter's day list; an album known only from its songs.
    const ListeningContext album = albumContext(7, "饶恕");
    keep(list, folder, episode(103, "三", "林", "饶恕"), 10, 1, album, 2);
    keep(list, folder, episode(101, "一", "林", "饶恕"), 10, 2, album, 0);
    keep(list, folder, episode(199, "别的", "林", "别的"), 10, 3, albumContext(8, "别的"));
    keep(list, folder, episode(102, "二", "林", "饶恕"), 10, 4, album, 1);
    Artist presenter;
    presenter.id = 2001;
    presenter.name = "20260315";
    keep(list, folder, episode(501, "早", "林", ""), 10, 5, ListeningContext{std::nullopt, std::nullopt, presenter}, 1);
    keep(list, folder, episode(402, "乙", "王", "无名"), 10, 6);
    keep(list, folder, episode(401, "甲", "王", "无名"), 10, 7);

    const auto ids = [&queue] {
        QList<qint64> out;
        for (const Song &s : *queue.songs())
            out << s.id;
        return out;
    };
    const auto rowOf = [&list](const QString &title) {
        return column(list, OfflineLibrary::TitleRole).indexOf(title);
    };

    QVERIFY(list.playFrom(rowOf("三")));
    QCOMPARE(ids(), (QList<qint64>{101, 102, 103}));
    QCOMPARE(queue.currentIndex(), 2);
    QCOMPARE(queue.currentAlbum()->id, int64_t(7));
    // The queue holds the network addresses; the player gets the local copy.
    QCOMPARE(queue.currentSong()->path, QString("https://cdn.example.org/103.mp3"));

    QVERIFY(list.playFrom(rowOf("早")));
    QCOMPARE(ids(), QList<qint64>{501});
    QCOMPARE(queue.currentArtist()->id, int64_t(2001));

    // Without a kept order: the song ids.
    QVERIFY(list.playFrom(rowOf("乙")));
    QCOMPARE(ids(), (QList<qint64>{401, 402}));
    QCOMPARE(queue.currentIndex(), 1);

    // Filtered or sorted, a row is still the row shown.
    list.setFilterText("别的");
    QVERIFY(list.playFrom(0));
    QCOMPARE(ids(), QList<qint64>{199});
    QVERIFY(!list.playFrom(1));
    QVERIFY(player->calls.isEmpty());
}

void TestOfflineLibrary::playsLocalCopiesWithTheHostDown()
{
    // Three episodes on a real HTTPS host; two are downloaded, then the host goes away.
    TestHttpsServer server;
    const QString base = "https://" + server.base();
    const ListeningContext album = albumContext(7, "饶恕");
    QList<SongDownload> items;
    for (int i = 1; i <= 3; ++i) {
        const std::string path = "/album/" + std::to_string(i) + ".mp3";
        server.onGet(path, {200, test::makeMp3(6.0, 300 + 100 * i).toStdString(), "audio/mpeg"});
        items << SongDownload{episode(i, QString::number(i), "林", "饶恕"), QString::number(i) + ".mp3", album, i};
        items.back().song.path = base + QString::fromStdString(path);
    }
    const QString folder = newFolder();
    LibraryStore store(folder + "/library");
    OfflineLibrary list;
    list.setStore(&store);
    Downloads downloads;
    connect(&downloads, &Downloads::stored, &list, &OfflineLibrary::add);
    downloads.downloadAll({items[0], items[1]}, {}, folder);
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 2, 20000);
    server.stop();

    SongModel queue(std::make_unique<MpvAudioPlayer>());
    queue.initAudioPlayer();
    queue.setLocalCopy([&list](const Song &song) { return list.localCopy(song); });
    list.setQueue(&queue);
    QVERIFY(list.playFrom(column(list, OfflineLibrary::TitleRole).indexOf("1")));
    QCOMPARE(queue.currentIndex(), 0);
    test::await(queue.play(*queue.currentSong()));
    QCOMPARE(queue.url(), folder + "/1.mp3");
    QTRY_VERIFY_WITH_TIMEOUT(queue.isPlaying() && queue.playerPositionMs() > 200, 10000);

    queue.seekTo(4000);
    QTRY_VERIFY_WITH_TIMEOUT(queue.playerPositionMs() >= 4000, 10000);
    QVERIFY(queue.isPlaying());

    // Its end moves on to the next downloaded episode, from its file too.
    QTRY_COMPARE_WITH_TIMEOUT(queue.currentIndex(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(queue.url(), folder + "/2.mp3", 10000);
    QTRY_VERIFY_WITH_TIMEOUT(queue.isPlaying() && queue.playerPositionMs() > 200, 10000);

    // One not downloaded fails as any unreachable address does.
    SongModel other(std::make_unique<MpvAudioPlayer>());
    other.initAudioPlayer();
    other.setLocalCopy([&list](const Song &song) { return list.localCopy(song); });
    other.setSongs({items[2].song});
    other.setCurrentIndex(0);
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, test::await(other.play(*other.currentSong())));
    QVERIFY(!other.isPlaying());
    QVERIFY(other.url().isEmpty());
}

ORVEL_TEST_MAIN(TestOfflineLibrary)
#include "test_offline_library.moc"
