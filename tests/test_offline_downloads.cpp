// What the offline library keeps of downloads: the index (what a completed
// download leaves in the library file, which rows count when they are read,
// the delete, which stored file may stand in for a song's address), and the
// downloads still running at a quit, which go on at the next start; "下载全部"
// (what it skips, the sizes it is told, a failed item tried again); the
// download folder setting.
#include "downloads/download_keeper.h"
#include "downloads/download_plan.h"
#include "downloads/downloads.h"
#include "library/download_index.h"
#include "library/library_store.h"
#include "quick/offline_library.h"
#include "test_files.h"
#include "test_main.h"

#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace orvel;
using orvel::test::TestHttpsServer;

namespace {

// Every episode is in album 301 by the same presenter; only the id and address vary, so index
// matches rest on those two.
Song episode(qint64 id, const QString &address)
{
    Song s;
    s.id = id;
    s.title = QStringLiteral("第%1讲").arg(id);
    s.artistName = QStringLiteral("林牧师");
    s.albumId = 301;
    s.albumName = QStringLiteral("饶恕");
    s.path = address;
    return s;
}

// Builds a row keyed by the song's id, with an empty context and no list position. Path, size and
// time are what the index checks against the file.
DownloadEntry entryFor(const Song &song, const QString &path, qint64 size, qint64 when)
{
    return DownloadEntry{ListeningKey::forSongId(song.id), ListenedItem{song, {}}, path, size, when, std::nullopt};
}

// Keeps file names only, so expectations do not depend on the temporary folder.
QStringList pathsOf(const std::vector<DownloadEntry> &entries)
{
    QStringList out;
    for (const DownloadEntry &e : entries)
        out << QFileInfo(e.path).fileName();
    return out;
}

} // namespace

class TestOfflineDownloads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsWhatIsThere();
    void refusesRowsItCannotTrust();
    void deleteTakesFilesAndRows();
    void localCopy_data();
    void localCopy();
    void aCompletedDownloadIsIndexed();
    void goesOnAfterAQuit();
    void downloadAllSkipsMeasuresAndRetries();
    void folderSetting();

private:
    // Gives a fresh numbered subfolder of the root on each call, so each case has its own store
    // and files.
    QString newFolder() { return m_root.filePath(QString::number(++m_folders)); }

    QTemporaryDir m_root;
    // The counter behind newFolder; it only grows.
    int m_folders = 0;
};

void TestOfflineDownloads::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The default download folder when nothing else is chosen; folderSetting compares against it.
    qputenv("ORVEL_DOWNLOAD_DIR", m_root.filePath(QStringLiteral("default-downloads")).toUtf8());
}

void TestOfflineDownloads::listsWhatIsThere()
{
    const QString folder = newFolder();
    LibraryStore store(folder);
    QVERIFY(store.isOpen());
    DownloadIndex index(store);
    const QString a = folder + "/a.mp3", b = folder + "/b.mp3", c = folder + "/c.mp3";
    test::writeFile(a, QByteArray(100, 'a'));
    test::writeFile(b, QByteArray(200, 'b'));
    test::writeFile(c, QByteArray(300, 'c'));
    // Download times 1000, 3000 and 2000 make b the newest, then c, then a.
    QVERIFY(index.add(entryFor(episode(1, "https://h/1.mp3"), a, 100, 1000)));
    QVERIFY(index.add(entryFor(episode(2, "https://h/2.mp3"), b, 200, 3000)));
    DownloadEntry third = entryFor(episode(3, "https://h/3.mp3"), c, 300, 2000);
    // A list position on one row, so reading it back checks the optional field too.
    third.listIndex = 7;
    QVERIFY(index.add(third));

    // Newest first, each read back whole.
    auto listed = index.present();
    QCOMPARE(pathsOf(listed), (QStringList{"b.mp3", "c.mp3", "a.mp3"}));
    // Row 1 is c (time 2000), compared in full with what was added.
    QCOMPARE(listed[1], third);

    // Removed outside the application: gone from the list, the row kept.
    const QString aside = m_root.filePath(QStringLiteral("aside.mp3"));
    // Moved out of this case's folder; the row stays in the store even while it is not listed.
    QVERIFY(QFile::rename(b, aside));
    QCOMPARE(pathsOf(index.present()), (QStringList{"c.mp3", "a.mp3"}));
    // Moved back to the same path with the same size: listed again.
    QVERIFY(QFile::rename(aside, b));
    QCOMPARE(pathsOf(index.present()), (QStringList{"b.mp3", "c.mp3", "a.mp3"}));
    // Another file of another size at that path is not the stored one.
    test::writeFile(a, QByteArray(101, 'x'));
    QCOMPARE(pathsOf(index.present()), (QStringList{"b.mp3", "c.mp3"}));
    // A folder at the path is no file.
    QVERIFY(QFile::remove(c));
    QVERIFY(QDir().mkpath(c));
    QCOMPARE(pathsOf(index.present()), (QStringList{"b.mp3"}));

    // The same path stored again replaces its row (a download done again).
    test::writeFile(a, QByteArray(150, 'a'));
    // a now has 150 bytes, matching this new row, which replaces the old one at that path. c stays
    // hidden because a folder sits at its path.
    QVERIFY(index.add(entryFor(episode(4, "https://h/4.mp3"), a, 150, 4000)));
    listed = index.present();
    QCOMPARE(pathsOf(listed), (QStringList{"a.mp3", "b.mp3"}));
    QCOMPARE(listed[0].item.song.id, 4LL);

    // Kept across a restart of the store.
    DownloadIndex again(store);
    QCOMPARE(pathsOf(again.present()), (QStringList{"a.mp3", "b.mp3"}));
}

void TestOfflineDownloads::refusesRowsItCannotTrust()
{
    const QString folder = newFolder();
    LibraryStore store(folder);
    DownloadIndex index(store);
    const QString file = folder + "/x.mp3";
    test::writeFile(file, QByteArray(10, 'x'));
    const Song song = episode(5, "https://h/5.mp3");

    // A key for song 6 on song 5's row is refused, and so is a relative path, so nothing is
    // stored.
    DownloadEntry otherKey = entryFor(song, file, 10, 1);
    otherKey.key = ListeningKey::forSongId(6);
    QVERIFY(!index.add(otherKey));
    QVERIFY(!index.add(entryFor(song, QStringLiteral("x.mp3"), 10, 1)));
    QVERIFY(index.present().empty());

    // A row whose song no longer reads is skipped, the others still listed.
    QVERIFY(index.add(entryFor(song, file, 10, 1)));
    const QString unread = folder + "/y.mp3";
    test::writeFile(unread, QByteArray(10, 'y'));
    {
        // Raw SQL adds a y.mp3 row copied from the stored one, one ms newer, with a song whose id
        // is a string. That row cannot be read, while the older row still lists.
        QSqlQuery damage(store.database());
        QVERIFY(damage.prepare(QStringLiteral("INSERT INTO download SELECT ?, key, address, '{\"id\": \"x\"}', "
                                              "context, size, downloaded_ms + 1, list_index FROM download")));
        damage.addBindValue(unread);
        QVERIFY(damage.exec());
    }
    QCOMPARE(pathsOf(index.present()), QStringList{"x.mp3"});

    // A closed store keeps nothing and lists nothing.
    const QString blocker = newFolder();
    // A file sits where the store's parent folder should be, so the store cannot open.
    test::writeFile(blocker, "a file where the folder would be");
    LibraryStore closed(blocker + "/library");
    DownloadIndex none(closed);
    QVERIFY(!none.add(entryFor(song, file, 10, 1)));
    QVERIFY(none.present().empty());
    QVERIFY(!none.localCopy(song));
    // Removing through a closed store deletes nothing and reports nothing removed; the file
    // remains.
    QVERIFY(none.remove({file}).isEmpty());
    QVERIFY(QFile::exists(file));
}

void TestOfflineDownloads::deleteTakesFilesAndRows()
{
    const QString folder = newFolder();
    LibraryStore store(folder);
    DownloadIndex index(store);
    const QString a = folder + "/a.mp3", b = folder + "/b.mp3", c = folder + "/c.mp3";
    test::writeFile(a, QByteArray(10, 'a'));
    test::writeFile(b, QByteArray(20, 'b'));
    test::writeFile(c, QByteArray(30, 'c'));
    QVERIFY(index.add(entryFor(episode(1, "https://h/1.mp3"), a, 10, 1)));
    QVERIFY(index.add(entryFor(episode(2, "https://h/2.mp3"), b, 20, 2)));
    QVERIFY(index.add(entryFor(episode(3, "https://h/3.mp3"), c, 30, 3)));
    // b was replaced by another file since: its row goes, the file stays.
    test::writeFile(b, QByteArray(25, 'x'));
    const QString stranger = folder + "/not-indexed.mp3";
    test::writeFile(stranger, "x");

    // remove returns the paths whose rows it removed. For a the file is deleted too, and for b the
    // file is kept because it no longer matches. The unindexed file is neither touched nor
    // returned.
    QCOMPARE(index.remove({a, b, stranger}), (QStringList{a, b}));
    QVERIFY(!QFile::exists(a));
    QCOMPARE(QFileInfo(b).size(), qint64(25));
    QVERIFY(QFile::exists(stranger));
    QCOMPARE(pathsOf(index.present()), QStringList{"c.mp3"});
    // Its file moved back, a deleted row does not come back.
    test::writeFile(a, QByteArray(10, 'a'));
    QCOMPARE(pathsOf(index.present()), QStringList{"c.mp3"});
}

void TestOfflineDownloads::localCopy_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected"); // the stored file, "" for none
    // Runs against the index built in localCopy: one.mp3 for song 1 at a.example/album/1.mp3, plus
    // two copies each for songs 3 and 4.
    QTest::newRow("same address") << 1LL << "https://a.example/album/1.mp3" << "one.mp3";
    QTest::newRow("same address, another id") << 99LL << "https://a.example/album/1.mp3" << "one.mp3";
    // Id 1 with the file name 1.mp3 on another host finds song 1's copy. The rows below show that
    // neither the file name alone nor the id alone is enough.
    QTest::newRow("same song on another host") << 1LL << "https://b.example/cdn/1.mp3" << "one.mp3";
    QTest::newRow("same song, another file") << 1LL << "https://a.example/album/1-hq.mp3" << "";
    QTest::newRow("another song, same file name") << 2LL << "https://b.example/cdn/1.mp3" << "";
    // Song 3's copies are stamped 1 and 2; the newer one is chosen.
    QTest::newRow("newest of two copies") << 3LL << "https://a.example/album/3.mp3" << "three-new.mp3";
    // Song 4's newer copy has no file, so the older one stands in.
    QTest::newRow("file gone, older copy there") << 4LL << "https://a.example/album/4.mp3" << "four-old.mp3";
    QTest::newRow("not downloaded") << 5LL << "https://a.example/album/5.mp3" << "";
    // An empty address finds nothing, even though id 1 has a copy.
    QTest::newRow("no address") << 1LL << "" << "";
}

void TestOfflineDownloads::localCopy()
{
    QFETCH(qint64, id);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const QString folder = newFolder();
    LibraryStore store(folder);
    DownloadIndex index(store);
    // Writes the file with its own name as content, so its size is name.size() bytes (all names
    // are ASCII), matching the stored size.
    const auto keep = [&](qint64 songId, const QString &songAddress, const QString &name, qint64 when) {
        const QString path = folder + "/" + name;
        test::writeFile(path, name.toUtf8());
        QVERIFY(index.add(entryFor(episode(songId, songAddress), path, name.size(), when)));
    };
    keep(1, "https://a.example/album/1.mp3", "one.mp3", 1);
    keep(3, "https://a.example/album/3.mp3", "three-old.mp3", 1);
    keep(3, "https://a.example/album/3.mp3", "three-new.mp3", 2);
    keep(4, "https://a.example/album/4.mp3", "four-old.mp3", 1);
    keep(4, "https://a.example/album/4.mp3", "four-gone.mp3", 2);
    // Song 4's newer copy stays in the index, but its file is gone.
    QVERIFY(QFile::remove(folder + "/four-gone.mp3"));

    // A Bible chapter: the same book and chapter in another edition, its file of the same name.
    ListenedItem chapter;
    chapter.song = episode(1001019, "https://a.example/bible/esv/19/23.mp3");
    chapter.song.bookId = 19;
    chapter.song.chapterId = 23;
    const QString chapterFile = folder + "/esv-19-23.mp3";
    test::writeFile(chapterFile, "esv");
    // Keyed by the ESV chapter key rather than the song id; size 3 matches the three bytes
    // written.
    QVERIFY(index.add(DownloadEntry{ListeningKey::forBibleChapter(BibleEdition::Esv, 19, 23), chapter, chapterFile, 3,
                                    5, std::nullopt}));
    Song other = episode(2001019, "https://a.example/bible/drama/19/23.mp3");
    other.bookId = 19;
    other.chapterId = 23;
    // A song with another id and address in another edition is not a copy, although book, chapter
    // and file name all match.
    QVERIFY(!index.localCopy(other));
    QCOMPARE(index.localCopy(chapter.song)->path, chapterFile);

    const auto copy = index.localCopy(episode(id, address));
    // An absent copy compares as an empty name, which is what the data's "" means.
    QCOMPARE(copy ? QFileInfo(copy->path).fileName() : QString(), expected);
}

void TestOfflineDownloads::aCompletedDownloadIsIndexed()
{
    TestHttpsServer server;
    // A 64 KiB body for song 7. Song 8 gets a 404 and must leave no entry.
    const QByteArray body(64 * 1024, 'e');
    server.onGet("/album/7.mp3", {200, body.toStdString(), "audio/mpeg"});
    server.onGet("/album/8.mp3", {404, "", "text/plain"});
    const QString folder = newFolder();
    LibraryStore store(folder + "/library");
    DownloadIndex index(store);

    Downloads list;
    std::vector<DownloadEntry> stored;
    // Each completed entry is kept for inspection and added to the index, so present() and
    // localCopy can be checked against it.
    connect(&list, &Downloads::stored, this, [&](const DownloadEntry &entry) {
        stored.push_back(entry);
        index.add(entry);
    });
    ListeningContext context;
    Album album;
    album.id = 301;
    album.name = QStringLiteral("饶恕");
    context.album = album;
    const QString base = "https://" + server.base();
    list.downloadAll({SongDownload{episode(7, base + "/album/7.mp3"), "七.mp3", context, 2},
                      SongDownload{episode(8, base + "/album/8.mp3"), "八.mp3", context, 3}},
                     {}, folder);
    // Waits up to 20 s for both downloads to end, one by completing and one by failing.
    QTRY_COMPARE_WITH_TIMEOUT(list.runningCount(), 0, 20000);

    // Only the one that completed, with its context and its place in the album.
    QCOMPARE(stored.size(), size_t(1));
    const DownloadEntry &entry = stored[0];
    QCOMPARE(entry.path, folder + "/七.mp3");
    QCOMPARE(entry.size, qint64(body.size()));
    QCOMPARE(entry.key, ListeningKey::forSongId(7));
    QCOMPARE(entry.item.context, context);
    QCOMPARE(entry.listIndex, std::optional<qint64>(2));
    // Stamped with the real time when stored, so it is above zero.
    QVERIFY(entry.downloadedMs > 0);
    const auto listed = index.present();
    QCOMPARE(listed.size(), size_t(1));
    QCOMPARE(listed[0], entry);
    QCOMPARE(index.localCopy(entry.item.song)->path, entry.path);
}

void TestOfflineDownloads::goesOnAfterAQuit()
{
    // 600,000 bytes of seeded random data, reproducible and compared by hash at the end.
    QByteArray body(600 * 1000, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
    TestHttpsServer server;
    TestHttpsServer::Response slow{200, body.toStdString(), "audio/mpeg"};
    // Ranges are honoured and an ETag is given, so a continued request can pick up from the
    // partial file. At 150,000 B/s the whole body takes about four seconds, leaving time to quit
    // midway.
    slow.ranges = TestHttpsServer::Ranges::Honour;
    slow.etag = "\"v1\"";
    slow.bytesPerSecond = 150000;
    server.onGet("/album/7.mp3", slow);
    const QString folder = newFolder();
    // The keeper's list lives in the library subfolder under the keeper's file name.
    const QString kept = folder + "/library/" + DownloadKeeper::kFileName;
    // A staging file nobody goes on with (a crash's), and one of another program's.
    test::writeFile(folder + "/.lost.mp3.orvel-part", "left by a crash");
    test::writeFile(folder + "/notes.txt", "not ours");
    ListeningContext context;
    Album album;
    album.id = 301;
    album.name = QStringLiteral("饶恕");
    context.album = album;
    const Song song = episode(7, "https://" + server.base() + "/album/7.mp3");

    {
        // Heap-allocated so it can be deleted after the keeper has written its list, in a quit's
        // order.
        auto *first = new Downloads;
        DownloadKeeper keeper(first, kept);
        // A fresh folder has nothing to resume.
        QCOMPARE(keeper.resume(), 0);
        keeper.watch();
        first->downloadAll({SongDownload{song, "七.mp3", context, 4}}, {}, folder);
        // Waits until over 15% (90,000 bytes) has arrived before quitting.
        QTRY_VERIFY_WITH_TIMEOUT(first->data(first->index(0), Downloads::ProgressRole).toDouble() > 0.15, 20000);
        // A quit: the list is written, then the application's objects go.
        keeper.finish();
        delete first;
    }
    // The final name appears only when the download is complete; until then the partial body stays
    // in the hidden staging file.
    QVERIFY(!QFile::exists(folder + "/七.mp3"));
    QVERIFY(QFile::exists(folder + "/.七.mp3.orvel-part"));
    const qint64 heldAtQuit = QFileInfo(folder + "/.七.mp3.orvel-part").size();
    QVERIFY(heldAtQuit > 0 && heldAtQuit < body.size());

    // The next start.
    server.onGet("/album/7.mp3", [&] {
        TestHttpsServer::Response fast = slow;
        fast.bytesPerSecond = 0;
        return fast;
    }());
    // Requests so far, so that only the ones made by the resumed download are counted.
    const int asked = int(server.requests().size());
    Downloads second;
    std::vector<DownloadEntry> stored;
    connect(&second, &Downloads::stored, this, [&](const DownloadEntry &entry) { stored.push_back(entry); });
    DownloadKeeper keeper(&second, kept);
    // One download was still running at the quit.
    QCOMPARE(keeper.resume(), 1);
    keeper.watch();
    // The staging file with no kept download is removed, and the unrelated file is left.
    QVERIFY(!QFile::exists(folder + "/.lost.mp3.orvel-part"));
    QVERIFY(QFile::exists(folder + "/notes.txt"));
    QCOMPARE(second.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(second.runningCount(), 0, 20000);

    QFile file(folder + "/七.mp3");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
             QCryptographicHash::hash(body, QCryptographicHash::Sha256));
    QVERIFY(!QFile::exists(folder + "/.七.mp3.orvel-part"));
    const auto requests = server.requests();
    // Exactly one new request, with a Range that does not start at 0, so the body was continued
    // rather than fetched again.
    QCOMPARE(int(requests.size()), asked + 1);
    QVERIFY(requests.back().header("Range").starts_with("bytes="));
    QVERIFY(requests.back().header("Range") != "bytes=0-");
    // It is indexed as any download is, with the context it was asked in.
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].item.context, context);
    QCOMPARE(stored[0].listIndex, std::optional<qint64>(4));
    // Nothing is left to go on with.
    Downloads third;
    // The finished download is no longer in the kept list.
    QCOMPARE(DownloadKeeper(&third, kept).resume(), 0);
}

void TestOfflineDownloads::downloadAllSkipsMeasuresAndRetries()
{
    TestHttpsServer server;
    using Response = TestHttpsServer::Response;
    // n copies of c, used both to serve the files and to check their contents.
    const auto body = [](char c, int n) { return std::string(size_t(n), c); };
    const Response refused{405, "", "text/plain"};
    // a: HEAD says. b: HEAD refused, the range's total says. c: HEAD refused,
    // the range ignored, the 200's length says. d: nobody says. e: downloaded
    // before. f: HEAD says, the download fails until the host is mended.
    server.onGet("/a.mp3", {200, body('a', 1000), "audio/mpeg"});
    server.on("HEAD", "/b.mp3", refused);
    server.onGet("/b.mp3", {200, body('b', 2000), "audio/mpeg"});
    server.on("HEAD", "/c.mp3", refused);
    Response ignoring{200, body('c', 3000), "audio/mpeg"};
    ignoring.ranges = TestHttpsServer::Ranges::Ignore;
    server.onGet("/c.mp3", ignoring);
    server.on("HEAD", "/d.mp3", refused);
    Response unsized{200, body('d', 4000), "audio/mpeg"};
    unsized.ranges = TestHttpsServer::Ranges::Ignore;
    unsized.chunked = true;
    server.onGet("/d.mp3", unsized);
    server.onGet("/e.mp3", {200, body('e', 10), "audio/mpeg"});
    server.on("HEAD", "/f.mp3", {200, body('f', 500), "audio/mpeg"});
    server.onGet("/f.mp3", {404, "", "text/plain"});

    const QString folder = newFolder();
    LibraryStore store(folder + "/library");
    OfflineLibrary library;
    library.setStore(&store);
    Downloads downloads;
    connect(&downloads, &Downloads::stored, &library, &OfflineLibrary::add);
    ListeningContext context;
    Album album;
    album.id = 301;
    album.name = QStringLiteral("饶恕");
    context.album = album;
    std::vector<Song> songs;
    for (char c : std::string("abcdef")) {
        // Ids are the character codes of a to f, and the album title becomes the file name, for
        // example "饶恕 b.mp3".
        Song s = episode(c, "https://" + server.base() + "/" + QChar(c) + ".mp3");
        s.albumtitle = QStringLiteral("饶恕 %1").arg(QChar(c));
        songs.push_back(s);
    }
    const QString eFile = folder + "/e-before.mp3";
    test::writeFile(eFile, "eeeeeeeeee");
    // e is already in the library at list position 4, so the plan skips it.
    QVERIFY(library.add(DownloadEntry{ListeningKey::forSongId(songs[4].id), ListenedItem{songs[4], context}, eFile,
                                      10, 1, 4}));

    // List positions follow the order of songs, so b is at index 1.
    const auto items = listDownloads(songs, context);
    QCOMPARE(items[1].fileName, QString("饶恕 b.mp3"));
    QCOMPARE(items[1].listIndex, std::optional<qint64>(1));
    downloads.setFolder(folder);
    DownloadPlan plan(items, &downloads, &library);
    // Six items with e skipped leaves five to download.
    QCOMPARE(plan.count(), 5);
    QCOMPARE(plan.skipped(), 1);
    // Sizes are asked for asynchronously, and measuring stays true until every answer is in.
    plan.measure();
    QVERIFY(plan.measuring());
    QTRY_VERIFY_WITH_TIMEOUT(!plan.measuring(), 30000);
    QCOMPARE(plan.unknownCount(), 1);
    // a 1000 + b 2000 + c 3000 + f 500 = 6500 bytes, with d unknown. 6500 / 1024 ≈ 6.3 KB in the
    // text.
    QCOMPARE(plan.knownBytes(), qint64(1000 + 2000 + 3000 + 500));
    QCOMPARE(plan.confirmationText(), QString("下载 5 集，共 6.3 KB（1 集大小未知）？"));
    // Never more than the first byte of a file asked with a range, and HEAD where it is answered.
    int heads = 0;
    for (const auto &r : server.requests()) {
        heads += r.method == "HEAD";
        if (r.method == "GET")
            QCOMPARE(QString::fromStdString(r.header("Range")), QString("bytes=0-0"));
    }
    // Five HEAD requests, one for each item not skipped.
    QCOMPARE(heads, 5);

    // The first start queues five downloads; a second start of the same plan queues none.
    QCOMPARE(plan.start(), 5);
    QCOMPARE(plan.start(), 0);
    QCOMPARE(downloads.count(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(downloads.runningCount(), 0, 30000);
    const auto states = [&downloads] {
        QStringList out;
        for (int row = 0; row < downloads.count(); ++row)
            out << downloads.data(downloads.index(row), Downloads::StateRole).toString();
        return out;
    };
    // d completes although its size was unknown, while f fails on its 404.
    QCOMPARE(states(), (QStringList{"done", "done", "done", "done", "failed"}));
    // e plus the four that completed.
    QCOMPARE(library.count(), 5);

    // A second plan of the same list has nothing left but the failed one.
    DownloadPlan again(items, &downloads, &library);
    QCOMPARE(again.count(), 1);

    // Tried again once the host is mended.
    server.onGet("/f.mp3", {200, body('f', 500), "audio/mpeg"});
    // Only f had failed; once it completes, the library holds six.
    QCOMPARE(downloads.retryFailed(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(downloads.runningCount(), 0, 30000);
    QCOMPARE(states(), (QStringList{"done", "done", "done", "done", "done"}));
    QCOMPARE(library.count(), 6);
    // Each file holds the body its path served, byte for byte.
    for (const auto &[c, size] : std::vector<std::pair<char, int>>{{'a', 1000}, {'b', 2000}, {'c', 3000}, {'d', 4000}, {'f', 500}}) {
        QFile file(folder + "/饶恕 " + QChar(c) + ".mp3");
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(file.readAll().toStdString(), body(c, size));
    }
    DownloadPlan done(items, &downloads, &library);
    QCOMPARE(done.count(), 0);
    // An empty plan's confirmation is the fixed nothing-left text.
    QCOMPARE(done.confirmationText(), DownloadPlan::kNothingLeft);
}

void TestOfflineDownloads::folderSetting()
{
    TestHttpsServer server;
    // 300,000 bytes at 200,000 B/s take about 1.5 s, so this download is still running when the
    // folder changes.
    TestHttpsServer::Response slow{200, std::string(300 * 1000, 's'), "audio/mpeg"};
    slow.bytesPerSecond = 200000;
    server.onGet("/slow.mp3", slow);
    server.onGet("/fast.mp3", {200, std::string(1000, 'f'), "audio/mpeg"});
    const QString base = "https://" + server.base();
    const QString first = newFolder(), second = newFolder();
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(second));
    const QString aFile = first + "/a-file";
    test::writeFile(aFile, "x");

    Downloads downloads;
    // Before any choice, the folder is the one set in initTestCase.
    QCOMPARE(downloads.shownFolder(), m_root.filePath(QStringLiteral("default-downloads")));
    // A system folder, a file, a missing folder, a relative path and an empty string are each
    // refused with the same message, leaving the folder as it was.
    for (const QString &refused : {QString("/proc"), aFile, first + "/missing", QString("relative/path"), QString()})
        QCOMPARE(downloads.chooseFolder(refused), Downloads::kUnwritableFolder);
    QCOMPARE(downloads.shownFolder(), m_root.filePath(QStringLiteral("default-downloads")));

    // The folder dialog's URL; remembered for the next start.
    QSignalSpy changed(&downloads, &Downloads::folderChanged);
    // Success returns an empty string and signals once.
    QCOMPARE(downloads.chooseFolder(QUrl::fromLocalFile(first).toString()), QString());
    QCOMPARE(downloads.shownFolder(), first);
    QCOMPARE(changed.count(), 1);
    // Choosing the folder leaves nothing in it besides what was already there.
    QVERIFY(QDir(first).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) == QStringList{"a-file"});
    Downloads nextStart;
    // A new object reads back the remembered folder.
    nextStart.restoreFolder();
    QCOMPARE(nextStart.shownFolder(), first);

    // A download in flight keeps its folder; the next goes to the new one.
    downloads.download(SongDownload{episode(1, base + "/slow.mp3"), "slow.mp3"});
    // Waits until over 10% has arrived before switching folders.
    QTRY_VERIFY_WITH_TIMEOUT(downloads.data(downloads.index(0), Downloads::ProgressRole).toDouble() > 0.1, 20000);
    QCOMPARE(downloads.chooseFolder(second), QString());
    downloads.download(SongDownload{episode(2, base + "/fast.mp3"), "fast.mp3"});
    QTRY_COMPARE_WITH_TIMEOUT(downloads.runningCount(), 0, 20000);
    // The slow file finished whole in the first folder, although the choice changed while it ran.
    QCOMPARE(QFileInfo(first + "/slow.mp3").size(), qint64(300 * 1000));
    QCOMPARE(QFileInfo(second + "/fast.mp3").size(), qint64(1000));

    // A remembered folder that went away: the default stands in, the choice is kept.
    QVERIFY(QDir(second).removeRecursively());
    Downloads afterItWent;
    afterItWent.restoreFolder();
    QCOMPARE(afterItWent.shownFolder(), m_root.filePath(QStringLiteral("default-downloads")));
}

ORVEL_TEST_MAIN(TestOfflineDownloads)
#include "test_offline_downloads.moc"
