// The listener's library: the listening rules, the keys, the day headings of
// the history, and the SQLite store (migrations, damaged files, shelves,
// export and import, kill -9 during writes, two writers).
#include "library/history_day.h"
#include "library/library_archive.h"
#include "library/library_schema.h"
#include "library/library_store.h"
#include "library/listening_key.h"
#include "library/listening_rules.h"
#include "library/record_json.h"
#include "stderr_capture.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

using namespace orvel;

// Registers ListeningEvent with the meta-type system so rules_data can use it as a QTest column
// type.
Q_DECLARE_METATYPE(orvel::ListeningEvent)

namespace {

// The duration of most test items. rules_data works out its end zone as 24 s.
constexpr qint64 kTwentyMinutes = 20 * 60 * 1000;
// One day in milliseconds; 24LL keeps the product in 64 bits.
constexpr qint64 kDay = 24LL * 3600 * 1000;
// A fixed "now" for the store's clock: 2026-03-15 12:00 UTC.
constexpr qint64 kNow = 1773576000000;

// The address is derived from the id, so keys made from the id and from the address refer to the
// same song. Album 301 matches the album albumItem puts in the context.
Song episode(qint64 id, const QString &title = QStringLiteral("第一讲 饶恕的力量"))
{
    Song s;
    s.id = id;
    s.title = title;
    s.artistName = QStringLiteral("林牧师");
    s.albumId = 301;
    s.albumName = QStringLiteral("饶恕");
    s.path = QStringLiteral("https://cdn.example.org/album/%1.mp3").arg(id);
    s.textContent = QStringLiteral("经文：马太福音 18:21-35");
    return s;
}

// An album episode with its album and category in the context. keyOf gives it song:<id>, as keys()
// checks for id 42.
ListenedItem albumItem(qint64 id)
{
    ListenedItem item;
    item.song = episode(id);
    Album album;
    album.id = 301;
    album.name = QStringLiteral("饶恕");
    album.albumCategoryId = 4000;
    album.songCount = 12;
    item.context.album = album;
    AlbumCategory category;
    category.id = 4000;
    category.name = QStringLiteral("讲道");
    category.image = QStringLiteral("cat/4000.jpg");
    item.context.albumCategory = category;
    return item;
}

// Song id, album id and category id are all derived from the edition, book and chapter. The
// 500+edition category is what makes the key a bible: key. For Esv, book 1 and chapter 3, keys()
// expects the text bible:6:1:3, and a changed song id leaves the key unchanged.
ListenedItem bibleItem(BibleEdition edition, qint64 book, qint64 chapter)
{
    ListenedItem item;
    item.song.id = int(edition) * 1000000 + book * 1000 + chapter;
    item.song.bookId = book;
    item.song.chapterId = chapter;
    item.song.title = QStringLiteral("创世记 第%1章").arg(chapter);
    item.song.path = QStringLiteral("https://cdn.example.org/bible/%1/%2.mp3").arg(book).arg(chapter);
    Album album;
    album.id = int(edition) * 10000 + book;
    album.name = QStringLiteral("创世记");
    album.albumCategoryId = 500 + int(edition);
    item.context.album = album;
    AlbumCategory category;
    category.id = 500 + int(edition);
    category.name = QStringLiteral("圣经");
    category.image = QStringLiteral("bible.jpg");
    item.context.albumCategory = category;
    return item;
}

// The optional is dereferenced as is. Tests call forSong directly for items it gives no key: the
// live channel and an empty song.
ListeningKey keyOf(const ListenedItem &item)
{
    return *ListeningKey::forSong(item.song, item.context);
}

// A raw connection to a library file, for what the store must not be asked.
class RawDb {
public:
    // Each RawDb gets its own connection name from the shared counter. QSqlDatabase registers
    // connections by name, and two may be alive at once, such as a lock holder and a reader.
    explicit RawDb(const QString &path) : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        QVERIFY(m_db.open());
    }
    // The handle is dropped before removeDatabase, so no QSqlDatabase copy still refers to the
    // connection when it is removed.
    ~RawDb()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Binds values by position. On failure it logs the SQL with its error and returns false, so a
    // surrounding QVERIFY fails with the reason already printed.
    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            qWarning() << sql << q.lastError().text();
        return q.lastError().type() == QSqlError::NoError;
    }
    // The first column of the first row, or an invalid QVariant when the query fails or returns no
    // row.
    QVariant value(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

private:
    // An inline static is one counter for every RawDb, with no separate definition.
    static inline int s_count = 0;
    QString m_name;
    QSqlDatabase m_db;
};

QString jsonOf(const nlohmann::ordered_json &j)
{
    return QString::fromStdString(j.dump());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files the store moved aside, matched by the library.db.damaged- prefix. Tests use it to see that
// a damaged file was moved and that a locked or newer file was not.
QStringList damagedFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("library.db.damaged-*")}, QDir::Files);
}

// The child's writes: one line per committed write.
int runWriter(const QStringList &args)
{
    // Arguments after --library-writer are the folder, the mode, the song id, the write count and,
    // for import, the archive path.
    const QString folder = args.value(0);
    const QString mode = args.value(1);
    LibraryStore store(folder);
    if (!store.isOpen())
        return 2;
    const ListenedItem item = albumItem(args.value(2).toLongLong());
    const ListeningKey key = keyOf(item);
    const qint64 count = args.value(3).toLongLong(); // 0: until killed
    if (mode == QLatin1String("progress")) {
        // A Start first creates the record and its one play. The loop then writes Progress at 1,
        // 2, 3… ms of an hour-long item, so positions never reach the end zone. The parent can
        // then compare the stored position with the last number printed.
        if (!store.recordProgress(key, item, 0, 3600000, ListeningEvent::Start))
            return 3;
        for (qint64 position = 1; count == 0 || position <= count; ++position) {
            if (!store.recordProgress(key, item, position, 3600000, ListeningEvent::Progress))
                return 4;
            // The number is printed only after recordProgress returned true, and flushed at once.
            // Every line the parent reads therefore stands for a committed write.
            std::printf("%lld\n", static_cast<long long>(position));
            std::fflush(stdout);
        }
        // Exit codes tell the parent where the child stopped: 2 the store did not open, 3 the
        // first write failed, 4 a later write failed, 5 the import was refused, 1 an unknown mode.
        return 0;
    }
    if (mode == QLatin1String("import")) {
        // The Pause at 777 is committed before the import starts, so the parent expects position
        // 777 whether or not the import landed.
        if (!store.recordProgress(key, item, 777, 3600000, ListeningEvent::Pause))
            return 3;
        // Two lines, so killDuringWrites' import threshold of 2 is reached only once the import is
        // about to run.
        std::printf("777\nimporting\n");
        std::fflush(stdout);
        const auto result = store.importFrom(args.value(4));
        return result.refusal ? 5 : 0;
    }
    return 1;
}

// The lines a child has printed so far; waits (polling its output) until
// `until` holds or the child ends.
QStringList readLines(QProcess &child, QByteArray &buffer, const std::function<bool(const QStringList &)> &until)
{
    QStringList lines;
    for (;;) {
        buffer += child.readAllStandardOutput();
        lines = QString::fromUtf8(buffer).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Output not ending in a newline has a partial last line. Dropping it keeps a half-printed
        // number from being counted before it is complete.
        if (!buffer.endsWith('\n') && !lines.isEmpty())
            lines.removeLast(); // a line still being written
        // The child's state is checked too, so a writer that exits early returns what it printed
        // instead of looping forever.
        if (until(lines) || child.state() == QProcess::NotRunning)
            return lines;
        // Waits up to a second for more output, then goes round to test the condition again.
        child.waitForReadyRead(1000);
    }
}

// A library file of version 1, made the way the first release made it.
void writeVersion1(const QString &path, const ListenedItem &started, const ListenedItem &played)
{
    // The version 1 schema is built by hand in WAL mode. It holds one started item at 200000 ms,
    // one played item with three plays and a history row, and history recording switched off.
    // migratesFromVersion1 expects all of this to survive.
    RawDb db(path);
    for (const char *sql : {
             "PRAGMA journal_mode=WAL",
             "CREATE TABLE item (key TEXT PRIMARY KEY NOT NULL, song TEXT NOT NULL, context TEXT NOT NULL,"
             " position_ms INTEGER NOT NULL DEFAULT 0, duration_ms INTEGER NOT NULL DEFAULT 0,"
             " played INTEGER NOT NULL DEFAULT 0, last_played_ms INTEGER, play_count INTEGER NOT NULL DEFAULT 0)",
             "CREATE TABLE history (id INTEGER PRIMARY KEY, played_ms INTEGER NOT NULL,"
             " key TEXT NOT NULL REFERENCES item(key) ON DELETE CASCADE)",
             "CREATE UNIQUE INDEX history_by_time ON history(played_ms, key)",
             "CREATE TABLE setting (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
             "PRAGMA user_version = 1",
         })
        QVERIFY(db.exec(QString::fromLatin1(sql)));
    // Columns in table order: key, song JSON, context JSON, position, duration, played flag, last
    // played time, play count.
    const QString insert = QStringLiteral("INSERT INTO item VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    QVERIFY(db.exec(insert, {keyOf(started).text(), jsonOf(recordToJson(started.song)),
                             jsonOf(started.context.toJson()), 200000, kTwentyMinutes, 0, kNow - 5000, 1}));
    QVERIFY(db.exec(insert, {keyOf(played).text(), jsonOf(recordToJson(played.song)),
                             jsonOf(played.context.toJson()), 0, kTwentyMinutes, 1, kNow - 9000, 3}));
    // Only the played item gets a history row, so the migrated store shows exactly one history
    // entry.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO history (played_ms, key) VALUES (?, ?)"),
                    {kNow - 9000, keyOf(played).text()}));
    // Stored as off, so historyRecording() must read false after migration.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO setting VALUES ('history', 'off')")));
}

// An export of one started item (with its play) to change into a refused file.
nlohmann::ordered_json validExport()
{
    // One item at 60000 ms of twenty minutes with one play, both timed just before kNow so the
    // time checks accept them. Every refusedImports_data row alters a copy of this encoding.
    LibraryArchive archive;
    const ListenedItem item = albumItem(7);
    ListeningRecord record;
    record.state = {60000, kTwentyMinutes, false};
    record.lastPlayedMs = kNow - 1000;
    record.updatedMs = kNow - 1000;
    record.playCount = 1;
    archive.items.push_back(LibraryEntry{keyOf(item), item, record});
    archive.history.push_back(ArchivedPlay{kNow - 2000, keyOf(item)});
    // ordered_json keeps the encoded field order, and dump() writes it compactly. The byte
    // replacements in refusedImports_data can then find "playCount":1 and "positionMs":60000,
    // exactly as written.
    return nlohmann::ordered_json::parse(archive.encode(kNow).toStdString());
}

} // namespace

class TestLibrary : public QObject {
    Q_OBJECT

private:
    // Holds every folder and file a test makes. newFolder hands out lib1, lib2, … so no two tests
    // share a library.
    QTemporaryDir m_root;
    int m_folders = 0;
    QString newFolder() { return m_root.filePath(QStringLiteral("lib%1").arg(++m_folders)); }

private slots:
    void rules_data();
    void rules();
    void keys();
    void keyTexts_data();
    void keyTexts();
    void historyDays_data();
    void historyDays();

    void migratesFromVersion1();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void newerOrUnreachableFileIsLeftAlone();
    void shelves();
    void historyRecordingSwitch();
    void exportImportRoundTrip();
    void importMergesNewerRecords();
    void refusedImports_data();
    void refusedImports();

    void killDuringWrites_data();
    void killDuringWrites();
    void twoProcessesWriteInTurn();
};

// (state before, event at position of duration) → state after, shelf, resume point.
void TestLibrary::rules_data()
{
    QTest::addColumn<qint64>("beforePosition");
    QTest::addColumn<qint64>("beforeDuration");
    QTest::addColumn<bool>("beforePlayed");
    QTest::addColumn<ListeningEvent>("event");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<qint64>("afterPosition");
    QTest::addColumn<bool>("afterPlayed");
    QTest::addColumn<bool>("started"); // in "继续收听", with a progress bar
    QTest::addColumn<qint64>("resume");

    using E = ListeningEvent;
    const qint64 d = kTwentyMinutes; // end zone: 2 % = 24 s (shorter than 30 s)
    const qint64 hour = 3600000;     // end zone: 30 s (shorter than 2 % = 72 s)
    // clang-format off
    QTest::newRow("pause at 0:00: not started")             << 0LL << 0LL << false << E::Pause << 0LL << d << true << 0LL << false << false << 0LL;
    QTest::newRow("pause at 3:20: started there")           << 0LL << 0LL << false << E::Pause << 200000LL << d << true << 200000LL << false << true << 200000LL;
    QTest::newRow("progress tick keeps the position")       << 200000LL << d << false << E::Progress << 210000LL << d << true << 210000LL << false << true << 210000LL;
    QTest::newRow("start resumes a started item")           << 200000LL << d << false << E::Start << 0LL << d << true << 200000LL << false << true << 200000LL;
    // The boundary: 2 % of twenty minutes is 24000 ms. A pause 24001 ms before the end stays
    // started at that position; 24000 ms before the end falls in the zone, counts as played and
    // resets the position to 0.
    QTest::newRow("pause 24.001 s before the end: started") << 0LL << d << false << E::Pause << d - 24001 << d << true << d - 24001 << false << true << d - 24001;
    QTest::newRow("pause 24 s before the end: played")      << 0LL << d << false << E::Pause << d - 24000 << d << true << 0LL << true << false << 0LL;
    QTest::newRow("stop inside the end zone: played")       << 500000LL << d << false << E::Stop << d - 1000 << d << true << 0LL << true << false << 0LL;
    QTest::newRow("end: played")                            << 500000LL << d << false << E::End << d << d << true << 0LL << true << false << 0LL;
    // For an hour, 2 % would be 72 s, but the zone is 30 s: the smaller of the two applies. So
    // 30000 ms before the end is played and 30001 ms is not.
    QTest::newRow("hour: stop 30 s before the end: played") << 0LL << hour << false << E::Stop << hour - 30000 << hour << true << 0LL << true << false << 0LL;
    QTest::newRow("hour: stop 30.001 s before: started")    << 0LL << hour << false << E::Stop << hour - 30001 << hour << true << hour - 30001 << false << true << hour - 30001;
    // For a 5 s clip, 2 % is 100 ms, so 4900 ms is inside the zone and 4899 ms is outside.
    QTest::newRow("5 s clip: pause 0.1 s before: played")   << 0LL << 5000LL << false << E::Pause << 4900LL << 5000LL << true << 0LL << true << false << 0LL;
    QTest::newRow("5 s clip: pause 0.101 s before")         << 0LL << 5000LL << false << E::Pause << 4899LL << 5000LL << true << 4899LL << false << true << 4899LL;
    // A Progress tick in the zone keeps the item started at its position, while Pause, Stop and
    // End in the zone, shown above, mark it played.
    QTest::newRow("tick inside the end zone: still playing")<< 500000LL << d << false << E::Progress << d - 1000 << d << true << d - 1000 << false << true << d - 1000;
    QTest::newRow("past the end counts as the end zone")    << 0LL << d << false << E::Pause << d + 5000 << d << true << 0LL << true << false << 0LL;
    QTest::newRow("negative position is 0:00")              << 0LL << d << false << E::Pause << -5LL << d << true << 0LL << false << false << 0LL;
    // Start on a played item is recorded but leaves it played at 0, so it stays off the shelf
    // until a seek, pause or tick moves it past 0:00 in the rows below.
    QTest::newRow("played: start plays from the beginning") << 0LL << d << true << E::Start << 0LL << d << true << 0LL << true << false << 0LL;
    QTest::newRow("played: pause at 0:00 stays played")     << 0LL << d << true << E::Pause << 0LL << d << true << 0LL << true << false << 0LL;
    QTest::newRow("finished, seeks back: started again")    << 0LL << d << true << E::Seek << 300000LL << d << true << 300000LL << false << true << 300000LL;
    QTest::newRow("finished, seeks back, pauses: started")  << 0LL << d << true << E::Pause << 300000LL << d << true << 300000LL << false << true << 300000LL;
    QTest::newRow("finished, seeks inside the end zone")    << 0LL << d << true << E::Seek << d - 2000 << d << true << 0LL << true << false << 0LL;
    QTest::newRow("played again, ticks past 0:00: started") << 0LL << d << true << E::Progress << 10000LL << d << true << 10000LL << false << true << 10000LL;
    // Marks take 0 for position and duration. The stored duration stays, which rules() checks
    // through durationMs.
    QTest::newRow("mark played")                            << 200000LL << d << false << E::MarkPlayed << 0LL << 0LL << true << 0LL << true << false << 0LL;
    QTest::newRow("mark unplayed: back to the beginning")   << 0LL << d << true << E::MarkUnplayed << 0LL << 0LL << true << 0LL << false << false << 0LL;
    QTest::newRow("mark unplayed on a started item")        << 200000LL << d << false << E::MarkUnplayed << 0LL << 0LL << true << 0LL << false << false << 0LL;
    QTest::newRow("mark played without a duration")         << 0LL << 0LL << false << E::MarkPlayed << 0LL << 0LL << true << 0LL << true << false << 0LL;
    // With no known duration, Start is still recorded as a play. Progress and End return no state,
    // so nothing is written for the live channel.
    QTest::newRow("unknown duration: start is a play")      << 0LL << 0LL << false << E::Start << 0LL << 0LL << true << 0LL << false << false << 0LL;
    QTest::newRow("unknown duration: no progress (live)")   << 0LL << 0LL << false << E::Progress << 5000LL << 0LL << false << 0LL << false << false << 0LL;
    QTest::newRow("unknown duration: no end (live)")        << 0LL << 0LL << false << E::End << 5000LL << 0LL << false << 0LL << false << false << 0LL;
    // A duration of 0 on a Pause means it was not reported. The stored twenty minutes is used for
    // the end-zone test and is kept in the new state.
    QTest::newRow("duration not reported: stored one used") << 0LL << d << false << E::Pause << 200000LL << 0LL << true << 200000LL << false << true << 200000LL;
    // clang-format on
}

void TestLibrary::rules()
{
    QFETCH(qint64, beforePosition);
    QFETCH(qint64, beforeDuration);
    QFETCH(bool, beforePlayed);
    QFETCH(ListeningEvent, event);
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(bool, recorded);
    QFETCH(qint64, afterPosition);
    QFETCH(bool, afterPlayed);
    QFETCH(bool, started);
    QFETCH(qint64, resume);

    const ListeningState before{beforePosition, beforeDuration, beforePlayed};
    // nextListeningState returns nullopt for an event it does not record. value_or(before) lets
    // one set of checks cover both cases.
    const auto after = nextListeningState(before, event, position, duration);
    QCOMPARE(after.has_value(), recorded);
    const ListeningState state = after.value_or(before);
    QCOMPARE(state.positionMs, afterPosition);
    QCOMPARE(state.played, afterPlayed);
    // A reported duration replaces the stored one; 0 keeps the stored one.
    QCOMPARE(state.durationMs, duration > 0 ? duration : beforeDuration);
    QCOMPARE(isStarted(state), started);
    QCOMPARE(resumePositionMs(state), resume);
}

void TestLibrary::keys()
{
    const ListenedItem album = albumItem(42);
    QCOMPARE(keyOf(album).text(), QStringLiteral("song:42"));

    // A Bible chapter by its edition, book and chapter, whatever its song id.
    const ListenedItem esv = bibleItem(BibleEdition::Esv, 1, 3);
    // For the Bible chapter the key holds the edition, book and chapter, not the song id, so the
    // copy with id 123 gets an equal key.
    QCOMPARE(keyOf(esv).text(), QStringLiteral("bible:6:1:3"));
    QCOMPARE(keyOf(esv).kind(), ListeningKey::Kind::BibleChapter);
    ListenedItem other = esv;
    other.song.id = 123;
    QCOMPARE(keyOf(other), keyOf(esv));
    // Another edition of the same book and chapter gets a different key.
    QVERIFY(keyOf(bibleItem(BibleEdition::Delmar, 1, 3)) != keyOf(esv));

    // Without an edition's category the chapter's song is a song; a presenter
    // queue that kept an edition category from before is no Bible context.
    ListenedItem plain = esv;
    // Clearing the context drops the edition category, so the key falls back to song:<id>.
    plain.context = {};
    QCOMPARE(keyOf(plain).text(), QStringLiteral("song:%1").arg(esv.song.id));
    ListenedItem presenter = esv;
    // This context has an artist and no album but keeps the edition category, and the key is still
    // a Song key.
    presenter.context.album.reset();
    presenter.context.artist = Artist{};
    QCOMPARE(keyOf(presenter).kind(), ListeningKey::Kind::Song);

    // A key names its song: by id, address, or book and chapter.
    QVERIFY(keyOf(album).names(album.song));
    QVERIFY(!keyOf(album).names(albumItem(43).song));
    QVERIFY(keyOf(esv).names(other.song));
    QVERIFY(!keyOf(esv).names(bibleItem(BibleEdition::Esv, 1, 4).song));
    QVERIFY(!keyOf(esv).names(album.song));

    // No id: the resolved address.
    ListenedItem noId = album;
    // With id 0 the key falls back to url: followed by the song's address.
    noId.song.id = 0;
    QCOMPARE(keyOf(noId).text(), QStringLiteral("url:") + noId.song.path);

    // The live channel and a song with nothing to name it get no record.
    ListenedItem live = album;
    // The live channel's artist id gets no key at all, so live playback leaves no record.
    live.song.artistId = kLiveStreamArtistId;
    QVERIFY(!ListeningKey::forSong(live.song, live.context));
    ListenedItem nothing;
    QVERIFY(!ListeningKey::forSong(nothing.song, nothing.context));
}

void TestLibrary::keyTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("song id") << "song:42" << true;
    QTest::newRow("negative song id") << "song:-42" << true;
    QTest::newRow("address") << "url:https://cdn.example.org/a b.mp3" << true;
    QTest::newRow("Bible chapter") << "bible:8:66:22" << true;
    // parse accepts only the text a key prints, since keyTexts requires text() to return the
    // input. Id 0, a leading zero and an id beyond 64 bits are refused.
    QTest::newRow("song id 0") << "song:0" << false;
    QTest::newRow("leading zero") << "song:042" << false;
    QTest::newRow("not a number") << "song:4x" << false;
    QTest::newRow("beyond 64 bits") << "song:99999999999999999999" << false;
    QTest::newRow("empty address") << "url:" << false;
    // Editions are checked: 8 is accepted above and 7 is refused here. Row "chapter 0" fails on
    // its chapter, not on edition 5.
    QTest::newRow("no such edition") << "bible:7:1:1" << false;
    QTest::newRow("chapter 0") << "bible:5:1:0" << false;
    QTest::newRow("missing chapter") << "bible:5:1" << false;
    QTest::newRow("extra part") << "bible:5:1:1:1" << false;
    QTest::newRow("unknown kind") << "album:3" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLibrary::keyTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto key = ListeningKey::parse(text);
    QCOMPARE(key.has_value(), valid);
    // Each accepted text must print back unchanged, so every key has exactly one spelling.
    if (key)
        QCOMPARE(key->text(), text);
}

void TestLibrary::historyDays_data()
{
    QTest::addColumn<QDateTime>("playedAt");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("label");
    // "now" is a few minutes past midnight, so plays minutes earlier and just before midnight fall
    // on different days.
    const QDateTime now(QDate(2026, 3, 15), QTime(0, 5));
    QTest::newRow("minutes ago") << QDateTime(QDate(2026, 3, 15), QTime(0, 1)) << now << "今天";
    // A play later than now on the same day still reads as today. One on the next calendar day, in
    // the last row, gets its date instead.
    QTest::newRow("later today (clock ahead)") << QDateTime(QDate(2026, 3, 15), QTime(23, 0)) << now << "今天";
    QTest::newRow("before midnight") << QDateTime(QDate(2026, 3, 14), QTime(23, 59)) << now << "昨天";
    QTest::newRow("the day before") << QDateTime(QDate(2026, 3, 13), QTime(12, 0)) << now << "3月13日";
    // A date in another year includes the year; one in the current year, as in the row above,
    // leaves it out.
    QTest::newRow("last year") << QDateTime(QDate(2025, 12, 30), QTime(8, 0)) << now << "2025年12月30日";
    QTest::newRow("new year's eve on new year's day")
        << QDateTime(QDate(2025, 12, 31), QTime(23, 50)) << QDateTime(QDate(2026, 1, 1), QTime(0, 10)) << "昨天";
    QTest::newRow("first of the month after")
        << QDateTime(QDate(2026, 2, 28), QTime(9, 0)) << QDateTime(QDate(2026, 3, 1), QTime(9, 0)) << "昨天";
    QTest::newRow("tomorrow (clock behind)") << QDateTime(QDate(2026, 3, 16), QTime(1, 0)) << now << "3月16日";
}

void TestLibrary::historyDays()
{
    QFETCH(QDateTime, playedAt);
    QFETCH(QDateTime, now);
    QFETCH(QString, label);
    QCOMPARE(historyDayLabel(playedAt, now), label);
    // The same moments in UTC give the same local days.
    QCOMPARE(historyDayLabel(playedAt.toUTC(), now.toUTC()), label);
}

void TestLibrary::migratesFromVersion1()
{
    const QString folder = newFolder();
    QDir().mkpath(folder);
    const ListenedItem started = albumItem(1);
    const ListenedItem played = bibleItem(BibleEdition::Delmar, 19, 23);
    writeVersion1(QDir(folder).filePath(LibraryStore::kFileName), started, played);

    {
        // StderrCapture collects what the store prints; a clean migration prints nothing.
        test::StderrCapture err;
        LibraryStore store(folder);
        QVERIFY(store.isOpen());
        QCOMPARE(err.finish(), QString());
        // The clock is set after opening. The migrated times come from the file, and only the
        // later write uses kNow.
        store.setClock([] { return kNow; });

        const auto records = store.records({keyOf(started), keyOf(played)});
        QCOMPARE(records.size(), 2);
        // The change time comes from the last play.
        QCOMPARE(records[keyOf(started)].updatedMs, kNow - 5000);
        // The played item keeps played with position 0, the twenty-minute duration and its three
        // plays.
        QCOMPARE(records[keyOf(played)].state, (ListeningState{0, kTwentyMinutes, true}));
        QCOMPARE(records[keyOf(played)].playCount, 3LL);

        // Only the started item is on the shelf; the played one appears only in the history.
        const auto shelf = store.continueListening(10);
        QCOMPARE(shelf.size(), size_t(1));
        QCOMPARE(shelf[0].item, started);
        QCOMPARE(shelf[0].record.state.positionMs, 200000LL);
        const auto history = store.history(10);
        QCOMPARE(history.size(), size_t(1));
        QCOMPARE(history[0].entry.item, played);
        // The version 1 setting row that switched history off is still honoured.
        QVERIFY(!store.historyRecording());

        // And it takes writes in the new form.
        QVERIFY(store.recordProgress(keyOf(started), started, 300000, kTwentyMinutes, ListeningEvent::Pause));
        QCOMPARE(store.record(keyOf(started))->updatedMs, kNow);
    }
    RawDb db(QDir(folder).filePath(LibraryStore::kFileName));
    // After the store is closed, the file carries the current version and still uses the WAL
    // journal.
    QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")).toInt(), currentLibraryVersion());
    QCOMPARE(db.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

void TestLibrary::damagedFileIsMovedAside_data()
{
    QTest::addColumn<QString>("damage");
    // Three kinds of damage: text in place of a database, one middle page overwritten, and the
    // file cut to half its size.
    QTest::newRow("not a database") << "text";
    QTest::newRow("a page overwritten") << "page";
    QTest::newRow("cut short") << "cut";
}

void TestLibrary::damagedFileIsMovedAside()
{
    QFETCH(QString, damage);
    const QString folder = newFolder();
    const QString path = QDir(folder).filePath(LibraryStore::kFileName);
    const QString neighbour = QDir(folder).filePath(QStringLiteral("downloads.json"));
    // A neighbour file in the same folder shows that the store moves only its own file.
    test::writeFile(neighbour, "[\"kept\"]");
    if (damage == QLatin1String("text")) {
        test::writeFile(path, "这不是数据库，只是一段文字。\n");
    } else {
        {
            LibraryStore store(folder);
            // 400 records push the file past the 16 pages of 4096 bytes checked below. Page 8
            // therefore lies inside the file, and halving it cuts real data.
            for (int i = 1; i <= 400; ++i)
                QVERIFY(store.recordProgress(ListeningKey::forSongId(i), albumItem(i), 0, 0, ListeningEvent::Start));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(size > 16 * 4096);
        if (damage == QLatin1String("page")) {
            file.seek(8 * 4096); // a b-tree page in the middle
            // One full page of a single repeated byte replaces page 8.
            file.write(QByteArray(4096, '\x5a'));
        } else {
            QVERIFY(file.resize(size / 2));
        }
    }
    // Read before the reopen, so the moved-aside copy can be compared byte for byte.
    const QByteArray damagedBytes = readAll(path);

    test::StderrCapture err;
    LibraryStore store(folder);
    const QString console = err.finish();
    QVERIFY(store.isOpen());
    // Exactly one line is printed, and it must say the file is damaged and moved aside.
    QVERIFY2(console.count(QLatin1Char('\n')) == 1, qPrintable(console));
    QVERIFY2(console.contains(QLatin1String("is damaged")) && console.contains(QLatin1String("moved aside")),
             qPrintable(console));

    // The damaged file is kept beside, whole; nothing else in the folder moved.
    const QStringList aside = damagedFiles(folder);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(QDir(folder).filePath(aside[0])), damagedBytes);
    QCOMPARE(readAll(neighbour), QByteArray("[\"kept\"]"));

    // A new, empty library that works.
    QVERIFY(store.continueListening(10).empty());
    const ListenedItem item = albumItem(9);
    QVERIFY(store.recordProgress(keyOf(item), item, 120000, kTwentyMinutes, ListeningEvent::Pause));
    QCOMPARE(store.continueListening(10).size(), size_t(1));
}

void TestLibrary::newerOrUnreachableFileIsLeftAlone()
{
    // An empty file is a new library, not a damaged one.
    {
        const QString folder = newFolder();
        // A zero-length file counts as no library. The store creates one in WAL mode at the
        // current version, prints nothing and moves nothing aside.
        test::writeFile(QDir(folder).filePath(LibraryStore::kFileName), QByteArray());
        test::StderrCapture err;
        LibraryStore store(folder);
        QVERIFY(store.isOpen());
        QCOMPARE(err.finish(), QString());
        QVERIFY(damagedFiles(folder).isEmpty());
        RawDb db(store.path());
        QCOMPARE(db.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(db.value(QStringLiteral("PRAGMA user_version")).toInt(), currentLibraryVersion());
    }
    // A newer version's file: not touched, not moved, nothing written this run.
    {
        const QString folder = newFolder();
        const QString path = QDir(folder).filePath(LibraryStore::kFileName);
        {
            LibraryStore store(folder);
        }
        {
            RawDb db(path);
            // Raises the version above currentLibraryVersion after a normal creation.
            QVERIFY(db.exec(QStringLiteral("PRAGMA user_version = 99")));
        }
        // Bytes taken before the refused open. They are compared again after the refused write and
        // import to show the file was not touched.
        const QByteArray before = readAll(path);
        test::StderrCapture err;
        LibraryStore store(folder);
        QVERIFY(!store.isOpen());
        QVERIFY(err.finish().contains(QLatin1String("newer")));
        const ListenedItem item = albumItem(1);
        QVERIFY(!store.recordProgress(keyOf(item), item, 1000, kTwentyMinutes, ListeningEvent::Pause));
        QVERIFY(store.continueListening(10).empty());
        // A closed store refuses any import, even of this very file.
        QVERIFY(store.importFrom(path).refusal);
        QCOMPARE(readAll(path), before);
        QVERIFY(damagedFiles(folder).isEmpty());
    }
    // A file another process holds locked is busy, not damaged: left where it is.
    {
        const QString folder = newFolder();
        const QString path = QDir(folder).filePath(LibraryStore::kFileName);
        {
            LibraryStore store(folder);
            QVERIFY(store.setHistoryRecording(false));
        }
        RawDb holder(path);
        // In EXCLUSIVE locking mode the UPDATE takes the write lock and holder keeps it while it
        // lives. The store's open therefore meets a lock, not damage, and must report it as
        // locked.
        QVERIFY(holder.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(holder.exec(QStringLiteral("UPDATE setting SET value = 'on'")));
        test::StderrCapture err;
        LibraryStore store(folder);
        QVERIFY(!store.isOpen());
        QVERIFY(err.finish().contains(QLatin1String("locked")));
        QVERIFY(damagedFiles(folder).isEmpty());
        QVERIFY(QFile::exists(path));
    }
    // A folder that cannot be made: closed, and no write pretends to succeed.
    {
        const QString blocker = newFolder();
        // A plain file where the folder's parent should be makes the library folder impossible to
        // create.
        test::writeFile(blocker, "a file where the folder would be");
        test::StderrCapture err;
        LibraryStore store(blocker + QStringLiteral("/library"));
        QVERIFY(!store.isOpen());
        QVERIFY(!err.finish().isEmpty());
        QVERIFY(!store.setPlayed(ListeningKey::forSongId(1), albumItem(1), true));
        // Even an export must report a failure with a non-empty message when the store is closed.
        QVERIFY(!store.exportTo(m_root.filePath(QStringLiteral("nothing.json"))).failure->isEmpty());
    }
}

void TestLibrary::shelves()
{
    LibraryStore store(newFolder());
    QVERIFY(store.isOpen());
    qint64 now = kNow;
    // The clock reads the local now, so at(t) sets the store time to kNow+t before each step.
    store.setClock([&now] { return now; });
    auto at = [&](qint64 t) { now = kNow + t; };

    const ListenedItem a = albumItem(1), b = albumItem(2), c = albumItem(3);
    const ListenedItem bible = bibleItem(BibleEdition::Esv, 1, 3);
    using E = ListeningEvent;
    at(1000);
    QVERIFY(store.recordProgress(keyOf(a), a, 0, 0, E::Start)); // the duration comes later
    at(2000);
    QVERIFY(store.recordProgress(keyOf(a), a, 200000, kTwentyMinutes, E::Pause));
    at(3000);
    QVERIFY(store.recordProgress(keyOf(b), b, 0, kTwentyMinutes, E::Start));
    // b reaches its end and is played, so it does not go on the shelf.
    QVERIFY(store.recordProgress(keyOf(b), b, kTwentyMinutes, kTwentyMinutes, E::End));
    at(4000);
    QVERIFY(store.recordProgress(keyOf(c), c, 0, kTwentyMinutes, E::Start));
    // c stops at 0:00: it has a record but is not started.
    QVERIFY(store.recordProgress(keyOf(c), c, 0, kTwentyMinutes, E::Stop));
    at(5000);
    QVERIFY(store.recordProgress(keyOf(bible), bible, 0, kTwentyMinutes, E::Start));
    QVERIFY(store.recordProgress(keyOf(bible), bible, 50000, kTwentyMinutes, E::Progress));

    // "继续收听": the started ones, most recently heard first, each with its
    // song and its context to resume in.
    auto shelf = store.continueListening(10);
    QCOMPARE(shelf.size(), size_t(2));
    QCOMPARE(shelf[0].key, keyOf(bible));
    QCOMPARE(shelf[0].item, bible);
    QCOMPARE(shelf[0].record.state.positionMs, 50000LL);
    QCOMPARE(shelf[1].item, a);
    QCOMPARE(shelf[1].record.state, (ListeningState{200000, kTwentyMinutes, false}));
    QCOMPARE(shelf[1].record.lastPlayedMs, kNow + 2000);
    // The count caps the shelf: 1 returns only the most recent item.
    QCOMPARE(store.continueListening(1).size(), size_t(1));

    // The rows of a list in one query; an unknown item is left out.
    const ListeningKey unknown = ListeningKey::forSongId(999);
    // Five keys are asked for and four found; the unknown key is simply missing from the map.
    const auto rows = store.records({keyOf(a), keyOf(b), keyOf(c), keyOf(bible), unknown});
    QCOMPARE(rows.size(), 4);
    QVERIFY(rows[keyOf(b)].state.played);
    QCOMPARE(rows[keyOf(c)].state, (ListeningState{0, kTwentyMinutes, false}));
    QVERIFY(!rows.contains(unknown));

    // Playing a again: a second play in the history, resumed where it was.
    at(6000);
    // A Start on a started item adds a play and keeps its position.
    QVERIFY(store.recordProgress(keyOf(a), a, 200000, kTwentyMinutes, E::Start));
    QCOMPARE(store.record(keyOf(a))->playCount, 2LL);
    QCOMPARE(resumePositionMs(store.record(keyOf(a))->state), 200000LL);

    // "收听历史": every play, newest first, paged by time.
    const auto history = store.history(10);
    QCOMPARE(history.size(), size_t(5));
    // Each Start is one play at its time: a at 1000 and 6000, b at 3000, c at 4000 and the chapter
    // at 5000. Pauses, ends and ticks add none.
    const QList<qint64> times = {6000, 5000, 4000, 3000, 1000};
    for (size_t i = 0; i < history.size(); ++i)
        QCOMPARE(history[i].playedAtMs, kNow + times[int(i)]);
    QCOMPARE(history[0].entry.key, keyOf(a));
    QCOMPARE(history[1].entry.item, bible);
    // The second argument bounds time. Plays older than the chapter's, at 5000, give c then b, and
    // the limit of 2 leaves out a at 1000.
    const auto older = store.history(2, history[1].playedAtMs);
    QCOMPARE(older.size(), size_t(2));
    QCOMPARE(older[0].entry.key, keyOf(c));
    QCOMPARE(older[1].entry.key, keyOf(b));

    // Marks: played leaves the shelf; unplayed starts it over, so not on it either.
    at(7000);
    QVERIFY(store.setPlayed(keyOf(bible), bible, true));
    QCOMPARE(store.continueListening(10).size(), size_t(1));
    QVERIFY(store.setPlayed(keyOf(b), b, false));
    QCOMPARE(store.record(keyOf(b))->state, (ListeningState{0, kTwentyMinutes, false}));
    QCOMPARE(store.record(keyOf(b))->lastPlayedMs, kNow + 3000); // a mark is not a play
    QCOMPARE(store.record(keyOf(b))->updatedMs, kNow + 7000);
    // Marking an item never played makes its record.
    const ListenedItem fresh = albumItem(4);
    QVERIFY(store.setPlayed(keyOf(fresh), fresh, true));
    QVERIFY(store.record(keyOf(fresh))->state.played);
    // No lastPlayedMs: a mark creates the record but is not a play.
    QVERIFY(!store.record(keyOf(fresh))->lastPlayedMs);

    // Clearing the history keeps the progress.
    QVERIFY(store.clearHistory());
    QVERIFY(store.history(10).empty());
    QCOMPARE(store.continueListening(10).size(), size_t(1));
    QCOMPARE(store.records({keyOf(a), keyOf(b), keyOf(c)}).size(), 3);
}

void TestLibrary::historyRecordingSwitch()
{
    const QString folder = newFolder();
    const ListenedItem a = albumItem(1), b = albumItem(2);
    {
        LibraryStore store(folder);
        qint64 now = kNow;
        // The clock advances 1 ms on every read, so consecutive writes never share a time.
        store.setClock([&now] { return now++; });
        QVERIFY(store.historyRecording());
        QVERIFY(store.recordProgress(keyOf(a), a, 0, kTwentyMinutes, ListeningEvent::Start));
        QVERIFY(store.setHistoryRecording(false));
        QVERIFY(store.recordProgress(keyOf(b), b, 0, kTwentyMinutes, ListeningEvent::Start));
        QVERIFY(store.recordProgress(keyOf(b), b, 90000, kTwentyMinutes, ListeningEvent::Pause));
        // Only a's Start reached the history. b's Start still counts a play and gives it a record
        // and a shelf place.
        QCOMPARE(store.history(10).size(), size_t(1));
        QCOMPARE(store.record(keyOf(b))->playCount, 1LL);
        QCOMPARE(store.continueListening(10).size(), size_t(1));
    }
    // The switch stays off across runs.
    LibraryStore store(folder);
    QVERIFY(!store.historyRecording());
    QVERIFY(store.setHistoryRecording(true));
    // With recording back on, b's Start adds the second history entry.
    QVERIFY(store.recordProgress(keyOf(b), b, 90000, kTwentyMinutes, ListeningEvent::Start));
    QCOMPARE(store.history(10).size(), size_t(2));
}

void TestLibrary::exportImportRoundTrip()
{
    LibraryStore from(newFolder());
    qint64 now = kNow - kDay;
    // Each clock read advances 1 s from a day before kNow. Every exported time therefore lies
    // before kNow, the clock of the importing store.
    from.setClock([&now] { return now += 1000; });
    const ListenedItem a = albumItem(1), b = bibleItem(BibleEdition::Drama, 2, 7);
    ListenedItem c = albumItem(3);
    c.song.id = 0; // known by its address
    c.song.path = QStringLiteral("https://cdn.example.org/a%20b/\u7b2c\u4e00.mp3");
    c.context = {};
    c.context.artist = Artist{};
    c.context.artist->id = 2301;
    c.context.artist->name = QStringLiteral("主日讲道");
    using E = ListeningEvent;
    QVERIFY(from.recordProgress(keyOf(a), a, 0, kTwentyMinutes, E::Start));
    QVERIFY(from.recordProgress(keyOf(a), a, 61000, kTwentyMinutes, E::Pause));
    QVERIFY(from.recordProgress(keyOf(b), b, 0, kTwentyMinutes, E::Start));
    QVERIFY(from.recordProgress(keyOf(b), b, kTwentyMinutes, kTwentyMinutes, E::End));
    // c has no duration: its Start is a play and nothing more.
    QVERIFY(from.recordProgress(keyOf(c), c, 0, 0, E::Start));
    QVERIFY(from.recordProgress(keyOf(a), a, 61000, kTwentyMinutes, E::Start));
    // An item whose address is no web address is kept here but not exported
    // (an import would refuse the whole file for it).
    ListenedItem local = albumItem(5);
    local.song.path = QStringLiteral("/home/listener/Music/5.mp3");
    QVERIFY(from.recordProgress(keyOf(local), local, 0, kTwentyMinutes, E::Start));
    QVERIFY(from.record(keyOf(local)));
    // A key that does not name the song is no record at all.
    QVERIFY(!from.recordProgress(keyOf(b), a, 1000, kTwentyMinutes, E::Pause));
    QCOMPARE(from.record(keyOf(b))->state.played, true);

    const QString file = m_root.filePath(QStringLiteral("export.json"));
    const auto exported = from.exportTo(file);
    QVERIFY(!exported.failure);
    // a, b and c are exported and local is not. The plays are a twice, b once and c once, 4 in
    // all.
    QCOMPARE(exported.items, 3);
    QCOMPARE(exported.plays, 4);

    LibraryStore to(newFolder());
    to.setClock([] { return kNow; });
    const auto imported = to.importFrom(file);
    QVERIFY2(!imported.refusal, qPrintable(imported.message()));
    QCOMPARE(imported.itemsTaken, 3);
    QCOMPARE(imported.playsAdded, 4);
    QCOMPARE(imported.message(), QStringLiteral("已导入 3 条收听进度、4 条收听历史"));

    auto same = [](const auto &x, const auto &y) {
        QCOMPARE(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            QCOMPARE(x[i].entry.key, y[i].entry.key);
            QCOMPARE(x[i].entry.item, y[i].entry.item);
            QCOMPARE(x[i].entry.record, y[i].entry.record);
            QCOMPARE(x[i].playedAtMs, y[i].playedAtMs);
        }
    };
    auto fromHistory = from.history(10);
    // local's Start was the latest play here. It is removed before comparing, since it was never
    // exported.
    QCOMPARE(fromHistory[0].entry.key, keyOf(local));
    fromHistory.erase(fromHistory.begin());
    same(to.history(10), fromHistory);
    QCOMPARE(to.continueListening(10).size(), size_t(1));
    QCOMPARE(to.continueListening(10)[0].item, a);

    // Importing the same file again takes nothing.
    const auto again = to.importFrom(file);
    QVERIFY(!again.refusal);
    QCOMPARE(again.itemsTaken, 0);
    // A second import finds every record equal, keeps all three and adds no play twice.
    QCOMPARE(again.itemsKept, 3);
    QCOMPARE(again.playsAdded, 0);
    QCOMPARE(to.history(10).size(), size_t(4));
}

void TestLibrary::importMergesNewerRecords()
{
    const ListenedItem x = albumItem(1), y = albumItem(2), z = albumItem(3), w = albumItem(4);
    LibraryStore here(newFolder());
    qint64 now = kNow;
    here.setClock([&now] { return now; });
    now = kNow - 900;
    QVERIFY(here.recordProgress(keyOf(x), x, 10000, kTwentyMinutes, ListeningEvent::Pause));
    now = kNow - 300;
    QVERIFY(here.recordProgress(keyOf(y), y, 30000, kTwentyMinutes, ListeningEvent::Pause));
    now = kNow - 500;
    QVERIFY(here.recordProgress(keyOf(w), w, 40000, kTwentyMinutes, ListeningEvent::Pause));

    // The other computer: x heard later, y earlier, w marked played at the
    // same moment as here (a tie keeps this one), and z, new.
    auto entry = [](const ListenedItem &item, qint64 position, bool played, qint64 at) {
        ListeningRecord r;
        r.state = {position, kTwentyMinutes, played};
        r.lastPlayedMs = at;
        r.updatedMs = at;
        r.playCount = 1;
        return LibraryEntry{keyOf(item), item, r};
    };
    LibraryArchive other;
    // x is newer there (-200 against -900) and is taken. y is older (-400 against -300) and is
    // kept. w has the same time (-500) and keeps its 40000 position. z is new and is taken. That
    // gives 2 taken and 2 kept.
    other.items = {entry(x, 20000, false, kNow - 200), entry(y, 25000, false, kNow - 400),
                   entry(w, 0, true, kNow - 500), entry(z, 0, true, kNow - 100)};
    other.history = {{kNow - 100, keyOf(z)}};
    // Sections and keys a later version adds are passed over.
    auto json = nlohmann::ordered_json::parse(other.encode(kNow).toStdString());
    // An unknown top-level section and an unknown item field; the import must skip both.
    json["follows"] = nlohmann::ordered_json::array({{{"artistId", 3}}});
    json["items"][0]["rating"] = 5;
    const QString file = m_root.filePath(QStringLiteral("merge.json"));
    test::writeFile(file, json.dump());

    const auto result = here.importFrom(file);
    QVERIFY2(!result.refusal, qPrintable(result.message()));
    QCOMPARE(result.itemsTaken, 2);
    QCOMPARE(result.itemsKept, 2);
    // Only z's play is added: the store's own writes here were pauses, which put nothing in the
    // history.
    QCOMPARE(result.playsAdded, 1);
    const auto records = here.records({keyOf(x), keyOf(y), keyOf(z), keyOf(w)});
    QCOMPARE(records[keyOf(x)].state.positionMs, 20000LL);
    QCOMPARE(records[keyOf(y)].state.positionMs, 30000LL);
    QCOMPARE(records[keyOf(w)].state, (ListeningState{40000, kTwentyMinutes, false}));
    QVERIFY(records[keyOf(z)].state.played);
    QCOMPARE(here.history(10).size(), size_t(1));
}

void TestLibrary::refusedImports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString notExport = QStringLiteral("这不是 Orvel 的收听记录文件");
    const QString damaged = QStringLiteral("收听记录文件已损坏或被改动过，没有导入任何记录");
    const QString newer = QStringLiteral("这个收听记录文件来自更新版本的 Orvel，请先更新 Orvel 再导入");
    const QString large = QStringLiteral("文件太大，不是 Orvel 的收听记录文件");

    using J = nlohmann::ordered_json;
    // Each row starts from validExport and changes one thing, so a refusal comes from that change
    // alone.
    auto changed = [](const std::function<void(J &)> &change) {
        J j = validExport();
        change(j);
        return QByteArray::fromStdString(j.dump());
    };
    auto item = [](J &j) -> J & { return j["items"][0]; };
    const QByteArray valid = changed([](J &) {});

    QTest::newRow("empty file") << QByteArray() << notExport;
    // "<sparse>" is a marker: refusedImports grows that file one byte past kMaxBytes by resizing,
    // without writing the bytes.
    QTest::newRow("larger than the cap") << QByteArray("<sparse>") << large;
    QTest::newRow("damaged JSON (cut short)") << valid.left(valid.size() / 2) << notExport;
    QTest::newRow("not UTF-8") << QByteArray("{\"format\": \"orvel-library\xff\"}") << notExport;
    QTest::newRow("a list") << QByteArray("[]") << notExport;
    QTest::newRow("another program's file") << changed([](J &j) { j["format"] = "podcasts"; }) << notExport;
    QTest::newRow("no format") << changed([](J &j) { j.erase("format"); }) << notExport;
    QTest::newRow("format of the wrong type") << changed([](J &j) { j["format"] = 1; }) << notExport;
    QTest::newRow("newer version") << changed([](J &j) { j["version"] = 2; }) << newer;
    QTest::newRow("version 0") << changed([](J &j) { j["version"] = 0; }) << damaged;
    QTest::newRow("no items") << changed([](J &j) { j.erase("items"); }) << damaged;
    QTest::newRow("items not a list") << changed([](J &j) { j["items"] = J::object(); }) << damaged;
    QTest::newRow("an item not an object") << changed([](J &j) { j["items"].push_back(3); }) << damaged;
    QTest::newRow("negative position") << changed([&](J &j) { item(j)["positionMs"] = -1; }) << damaged;
    QTest::newRow("position past the end") << changed([&](J &j) { item(j)["positionMs"] = kTwentyMinutes + 1; }) << damaged;
    QTest::newRow("a duration of years") << changed([&](J &j) { item(j)["durationMs"] = 1LL << 50; }) << damaged;
    // A number beyond any 64-bit integer fails to parse, so the file is not an export at all. The
    // next row's 2^64-1 parses but does not fit signed 64 bits, so it is read and refused as
    // damaged.
    QTest::newRow("a number beyond 64 bits") << QByteArray(valid).replace("\"playCount\":1", "\"playCount\":99999999999999999999") << notExport;
    QTest::newRow("a number beyond signed 64 bits") << QByteArray(valid).replace("\"playCount\":1", "\"playCount\":18446744073709551615") << damaged;
    QTest::newRow("a fraction for a count") << changed([&](J &j) { item(j)["playCount"] = 1.5; }) << damaged;
    QTest::newRow("text for a number") << changed([&](J &j) { item(j)["positionMs"] = "60000"; }) << damaged;
    QTest::newRow("a huge play count") << changed([&](J &j) { item(j)["playCount"] = 1LL << 40; }) << damaged;
    // The item sits at 60000 ms, so marking it played leaves a position a played item cannot have.
    QTest::newRow("a played item with a position") << changed([&](J &j) { item(j)["played"] = true; }) << damaged;
    // updatedMs two days after kNow, the clock of the importing store.
    QTest::newRow("a time far ahead") << changed([&](J &j) { item(j)["updatedMs"] = kNow + 2 * kDay; }) << damaged;
    QTest::newRow("a play before 2000") << changed([](J &j) { j["history"][0]["playedAtMs"] = 1000; }) << damaged;
    QTest::newRow("an absurdly long title") << changed([&](J &j) { item(j)["song"]["title"] = std::string(70000, 'x'); }) << damaged;
    QTest::newRow("a song without an address") << changed([&](J &j) { item(j)["song"].erase("path"); }) << damaged;
    QTest::newRow("a local file as address")
        << changed([&](J &j) { item(j)["song"]["path"] = "file:///etc/passwd"; }) << damaged;
    // The key must name the item's song: song:8 does not name song 7.
    QTest::newRow("a key not of its song") << changed([&](J &j) { item(j)["key"] = "song:8"; }) << damaged;
    QTest::newRow("not a key") << changed([&](J &j) { item(j)["key"] = "drop table item"; }) << damaged;
    QTest::newRow("an album and a presenter")
        << changed([&](J &j) { item(j)["context"]["artist"] = J{{"id", 1}, {"sort", 0}, {"name", "a"}, {"oneword", ""}, {"shortName", "a"}}; })
        << damaged;
    QTest::newRow("an item listed twice") << changed([&](J &j) { j["items"].push_back(item(j)); }) << damaged;
    QTest::newRow("a play listed twice") << changed([](J &j) { j["history"].push_back(j["history"][0]); }) << damaged;
    QTest::newRow("a play of an unlisted item") << changed([](J &j) { j["history"][0]["key"] = "song:8"; }) << damaged;
    QTest::newRow("a key given twice")
        << QByteArray(valid).replace("\"positionMs\":60000,", "\"positionMs\":60000,\"positionMs\":1,") << damaged;
}

void TestLibrary::refusedImports()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString folder = newFolder();
    LibraryStore store(folder);
    store.setClock([] { return kNow; });
    const ListenedItem mine = albumItem(1);
    QVERIFY(store.recordProgress(keyOf(mine), mine, 0, kTwentyMinutes, ListeningEvent::Start));
    // A started item in the store, so the later "nothing changed" check compares real data.
    QVERIFY(store.recordProgress(keyOf(mine), mine, 5000, kTwentyMinutes, ListeningEvent::Pause));
    const QString before = m_root.filePath(QStringLiteral("before.json"));
    QVERIFY(!store.exportTo(before).failure);

    const QString file = m_root.filePath(QStringLiteral("refused.json"));
    test::writeFile(file, bytes);
    if (bytes == "<sparse>") {
        QFile sparse(file);
        // resize extends the file one byte past the cap without writing its content.
        QVERIFY(sparse.resize(LibraryArchive::kMaxBytes + 1));
    }
    test::StderrCapture err;
    const auto result = store.importFrom(file);
    // Every refusal is logged, whatever its message.
    QVERIFY(err.finish().contains(QLatin1String("library import refused")));
    QCOMPARE(result.message(), message);
    QCOMPARE(result.itemsTaken, 0);

    // Nothing changed.
    const QString after = m_root.filePath(QStringLiteral("after.json"));
    QVERIFY(!store.exportTo(after).failure);
    // Exports before and after are compared byte for byte. The clock is fixed at kNow, so both
    // carry the same export time.
    QCOMPARE(readAll(after), readAll(before));
}

// Where the child is killed, and what the next open must find.
void TestLibrary::killDuringWrites_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("killAfterLines"); // 0: as soon as it runs
    QTest::newRow("kill at start-up, while the file is made") << "progress" << 0;
    QTest::newRow("kill after the first write") << "progress" << 1;
    QTest::newRow("kill amid a stream of writes") << "progress" << 300;
    QTest::newRow("kill past a WAL checkpoint") << "progress" << 3000;
    QTest::newRow("kill during a large import") << "import" << 2;
}

void TestLibrary::killDuringWrites()
{
    QFETCH(QString, mode);
    QFETCH(int, killAfterLines);
    const QString folder = newFolder();
    // The child writes for song id 5 with count 0, so progress writes go on until the kill.
    QStringList args{QStringLiteral("--library-writer"), folder, mode, QStringLiteral("5"), QStringLiteral("0")};

    // A large import: many items, so the kill lands inside its transaction or
    // after it, never half-way into the file.
    constexpr int kImported = 20000;
    if (mode == QLatin1String("import")) {
        LibraryArchive archive;
        for (int i = 0; i < kImported; ++i) {
            const ListenedItem item = albumItem(100000 + i);
            ListeningRecord r;
            r.state = {1000, kTwentyMinutes, false};
            r.lastPlayedMs = kNow - i;
            r.updatedMs = kNow - i;
            archive.items.push_back(LibraryEntry{keyOf(item), item, r});
        }
        const QString file = m_root.filePath(QStringLiteral("big.json"));
        // The archive holds 20000 started items with ids from 100000, each at 1000 ms and timed
        // before kNow.
        test::writeFile(file, archive.encode(kNow));
        args << file;
    }

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY(child.waitForStarted());
    QByteArray buffer;
    QStringList lines;
    // With 0 there is no wait for output, so the kill may land while the child is still creating
    // the file.
    if (killAfterLines > 0)
        lines = readLines(child, buffer, [&](const QStringList &l) { return l.size() >= killAfterLines; });
    // The import's transaction has begun once its pages spill into the WAL.
    const QFileInfo wal(QDir(folder).filePath(LibraryStore::kFileName + QStringLiteral("-wal")));
    // For an import, waits until the WAL passes 2 MiB, a sign that the import transaction is
    // writing pages.
    while (mode == QLatin1String("import") && child.state() == QProcess::Running &&
           QFileInfo(wal.filePath()).size() < 2 * 1024 * 1024)
        QThread::msleep(1);
    QVERIFY2(child.state() == QProcess::Running, "the writer ended before it was killed");
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Remaining output is appended, and lines already read may repeat, which is harmless since
    // only the largest number counts. Lines that are not numbers, such as "importing", are skipped
    // by toLongLong below.
    lines += QString::fromUtf8(buffer + child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // The next open is clean and holds at least the last completed write.
    test::StderrCapture err;
    LibraryStore store(folder);
    QCOMPARE(err.finish(), QString());
    QVERIFY(store.isOpen());
    QVERIFY(damagedFiles(folder).isEmpty());
    qint64 lastWritten = 0;
    for (const QString &line : lines) {
        bool ok = false;
        const qint64 n = line.toLongLong(&ok);
        if (ok)
            lastWritten = std::max(lastWritten, n);
    }
    // Unless the child was killed at once, it must have reported at least one write.
    QVERIFY(killAfterLines == 0 || lastWritten > 0);
    const auto record = store.record(ListeningKey::forSongId(5));
    if (lastWritten > 0) {
        QVERIFY(record);
        // The stored position is at least the last printed one: a write reported as committed is
        // never lost.
        QVERIFY2(record->state.positionMs >= lastWritten,
                 qPrintable(QStringLiteral("%1 < %2").arg(record->state.positionMs).arg(lastWritten)));
    }
    if (mode == QLatin1String("import")) {
        // The Pause at 777, committed before the import, survives.
        QCOMPARE(record->state.positionMs, 777LL);
        // All of the import or none of it.
        QList<ListeningKey> keys;
        for (int i = 0; i < kImported; ++i)
            keys << ListeningKey::forSongId(100000 + i);
        const qsizetype found = store.records(keys).size();
        QVERIFY2(found == 0 || found == kImported, qPrintable(QString::number(found)));
    }
    RawDb db(store.path());
    // SQLite's quick_check must report "ok" on the reopened file.
    QCOMPARE(db.value(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

void TestLibrary::twoProcessesWriteInTurn()
{
    // Two writers on one file at once (the single-instance rule keeps a second
    // application away; the lock is the store's own guard): every write of
    // each lands, and the file stays sound.
    const QString folder = newFolder();
    constexpr int kWrites = 400;
    QProcess one, two;
    // Both children start before either is waited on, so their writes overlap on one file. Ids 11
    // and 12 keep their records apart.
    for (auto [child, id] : {std::pair{&one, 11}, std::pair{&two, 12}}) {
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--library-writer"), folder, QStringLiteral("progress"), QString::number(id),
                      QString::number(kWrites)});
        QVERIFY(child->waitForStarted());
    }
    for (QProcess *child : {&one, &two}) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
    }
    test::StderrCapture err;
    LibraryStore store(folder);
    QCOMPARE(err.finish(), QString());
    const auto records = store.records({ListeningKey::forSongId(11), ListeningKey::forSongId(12)});
    QCOMPARE(records.size(), 2);
    // Each child's last Progress was at kWrites, and each had a single Start, so the history holds
    // two plays.
    for (const ListeningRecord &r : records)
        QCOMPARE(r.state.positionMs, qint64(kWrites));
    QCOMPARE(store.history(10).size(), size_t(2));
}

int main(int argc, char *argv[])
{
    // The test binary doubles as the writer child. With --library-writer first, it runs runWriter
    // on the remaining arguments and returns its code without running any test.
    if (argc > 1 && qstrcmp(argv[1], "--library-writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(app.arguments().mid(2));
    }
    // Uses the offscreen platform unless one is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of a listener's own: a throw-away preference store and data folder.
    QTemporaryDir prefsDir, dataDir;
    // Points the preference and data folders at temporary ones that are removed when main returns.
    qputenv("ORVEL_PREFS_DIR", prefsDir.path().toUtf8());
    qputenv("ORVEL_DATA_DIR", dataDir.path().toUtf8());
    QCoreApplication app(argc, argv);
    TestLibrary tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_library.moc"
