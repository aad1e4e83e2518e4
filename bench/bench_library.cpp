// The listener's library: what one write costs the thread that makes it (the
// queue's 10 s tick, a play start), against the preference-store write the
// queue already makes at each tick; a bare commit at synchronous=NORMAL
// against FULL (why NORMAL); the reads that draw the shelves and a list's
// rows; and opening a library (quick check included) of a heavy listener.
// The library lives in a temporary folder on the disk that holds /tmp, or in
// ORVEL_BENCH_DIR.
#include "library/library_store.h"
#include "platform/preferences.h"

#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace orvel;

namespace {

// Every item's episode length: 40 × 60 × 1000 = 2,400,000 ms, which the progress writes below stay
// inside.
constexpr qint64 kDuration = 40 * 60 * 1000;

// Builds one listened item whose title, album title and path carry the id, so each id gives a
// distinct row. All items share album 301 and category 4000, and the text body is repeated eight
// times to give each row a longer payload.
ListenedItem item(qint64 id)
{
    ListenedItem it;
    it.song.id = id;
    it.song.title = QStringLiteral("第%1讲 饶恕的力量").arg(id);
    it.song.artistName = QStringLiteral("林牧师");
    it.song.albumId = 301;
    it.song.albumName = QStringLiteral("饶恕");
    it.song.albumtitle = QStringLiteral("饶恕%1").arg(id);
    it.song.path = QStringLiteral("https://cdn.example.org/album/301/%1.mp3").arg(id);
    it.song.textContent = QStringLiteral("经文：马太福音 18:21-35。").repeated(8);
    Album album;
    album.id = 301;
    album.name = QStringLiteral("饶恕");
    album.albumCategoryId = 4000;
    album.songCount = 40;
    it.context.album = album;
    AlbumCategory category;
    category.id = 4000;
    category.name = QStringLiteral("讲道");
    category.image = QStringLiteral("cat/4000.jpg");
    it.context.albumCategory = category;
    return it;
}

// The folder comes from ORVEL_BENCH_DIR, or else the temporary path. The returned pointer owns a
// fresh folder that lives as long as the pointer does.
std::unique_ptr<QTemporaryDir> benchDir()
{
    QString base = qEnvironmentVariable("ORVEL_BENCH_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    // The base is created first so the temporary folder can be made inside it.
    QDir().mkpath(base);
    return std::make_unique<QTemporaryDir>(base + QStringLiteral("/orvel-library-XXXXXX"));
}

// A library with `items` items, half of them started, and five plays each.
std::unique_ptr<LibraryStore> filled(const QString &folder, int items)
{
    auto store = std::make_unique<LibraryStore>(folder);
    qint64 now = 1773576000000 - qint64(items) * 5 * 60000;
    store->setClock([&now] { return now += 60000; });
    LibraryArchive archive;
    for (int i = 1; i <= items; ++i) {
        const ListenedItem it = item(i);
        ListeningRecord r;
        // Odd ids sit 10 minutes into the 40-minute episode. Even ids sit at 0 with the third
        // state field set.
        r.state = {i % 2 ? 600000 : 0, kDuration, i % 2 == 0};
        // The loop never calls the clock, so `now` keeps its start value here. With 2000 items the
        // start is base − 2000 × 300,000 ms, so item 2000 lands exactly on the base time and each
        // earlier item is five minutes older.
        r.lastPlayedMs = now + i * 300000;
        r.updatedMs = *r.lastPlayedMs;
        r.playCount = 5;
        const ListeningKey key = ListeningKey::forSongId(i);
        archive.items.push_back(LibraryEntry{key, it, r});
        // Five history plays one minute apart, ending at the item's last play: 2000 items give
        // 10,000 history rows.
        for (int p = 0; p < 5; ++p)
            archive.history.push_back(ArchivedPlay{*r.lastPlayedMs - p * 60000, key});
    }
    (void)store->importArchive(archive);
    store->setClock([] { return QDateTime::currentMSecsSinceEpoch(); });
    return store;
}

void ProgressWrite(benchmark::State &state)
{
    const auto dir = benchDir();
    auto store = filled(dir->path(), 2000);
    const ListenedItem it = item(7);
    const ListeningKey key = ListeningKey::forSongId(7);
    qint64 position = 1000;
    for (auto _ : state) {
        // Positions step by 1000 ms on the same key and wrap back to 1000 after reaching
        // 2,340,000. Every write therefore stores a new value and never reaches the final minute.
        position = position % (kDuration - 60000) + 1000;
        benchmark::DoNotOptimize(store->recordProgress(key, it, position, kDuration, ListeningEvent::Progress));
    }
}

void StartWrite(benchmark::State &state)
{
    const auto dir = benchDir();
    auto store = filled(dir->path(), 2000);
    qint64 id = 0;
    // Ids run 1–3000: ids 1–2000 already exist in the library and 2001–3000 do not, so start
    // writes hit both kinds of row.
    for (auto _ : state) {
        ++id;
        benchmark::DoNotOptimize(
            store->recordProgress(ListeningKey::forSongId(id % 3000 + 1), item(id % 3000 + 1), 0, kDuration,
                                  ListeningEvent::Start));
    }
}

// What the queue writes at each 10 s tick today: the remembered queue (an
// album of 40 episodes) into the preference store, synced.
void PreferenceQueueWrite(benchmark::State &state)
{
    const auto dir = benchDir();
    auto prefs = Preferences::openFile(dir->path() + QStringLiteral("/preferences.ini"));
    QJsonArray songs;
    for (int i = 1; i <= 40; ++i) {
        const Song &s = item(i).song;
        songs.append(QJsonObject{{"id", s.id}, {"title", *s.title}, {"artistName", *s.artistName},
                                 {"albumId", *s.albumId}, {"path", s.path}, {"textContent", *s.textContent}});
    }
    int position = 0;
    for (auto _ : state) {
        // positionMs changes each tick, so every write stores a different string.
        const QJsonObject root{{"songs", songs}, {"index", 3}, {"positionMs", ++position}};
        prefs->setString(QStringLiteral("RESUME_QUEUE"),
                         QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact)));
        // Syncing each iteration puts the file write inside the timed cost, which is what the
        // ratios compare against.
        prefs->sync();
    }
}

// A bare one-row commit in WAL mode at each synchronous level.
void BareCommit(benchmark::State &state, const char *synchronous)
{
    const auto dir = benchDir();
    // One connection name per synchronous level, so the two cases never share a connection.
    const QString name = QStringLiteral("bench-%1").arg(QLatin1String(synchronous));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir->path() + QStringLiteral("/bare.db"));
        db.open();
        QSqlQuery q(db);
        // WAL is set first, so the synchronous level applies to WAL commits.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=") + QLatin1String(synchronous));
        q.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER)"));
        q.exec(QStringLiteral("INSERT INTO t VALUES (1, 0)"));
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE t SET v = ? WHERE k = 1"));
        qint64 v = 0;
        for (auto _ : state) {
            // Each iteration is one transaction updating one row, so the time is one commit's
            // cost.
            q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            update.bindValue(0, ++v);
            update.exec();
            q.exec(QStringLiteral("COMMIT"));
        }
    }
    // Removal comes after the scope closes, because Qt's removeDatabase expects the database
    // handle and its queries to be destroyed already.
    QSqlDatabase::removeDatabase(name);
}
void BareCommitNormal(benchmark::State &state) { BareCommit(state, "NORMAL"); }
void BareCommitFull(benchmark::State &state) { BareCommit(state, "FULL"); }

void RowStates50(benchmark::State &state)
{
    const auto dir = benchDir();
    auto store = filled(dir->path(), 2000);
    // Fifty keys, ids 100–149, all present among the 2000 filled items.
    QList<ListeningKey> keys;
    for (int i = 100; i < 150; ++i)
        keys << ListeningKey::forSongId(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->records(keys));
}

void ContinueShelf20(benchmark::State &state)
{
    const auto dir = benchDir();
    auto store = filled(dir->path(), 2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->continueListening(20));
}

void History100(benchmark::State &state)
{
    const auto dir = benchDir();
    auto store = filled(dir->path(), 2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->history(100));
}

// Opening: the quick check reads the whole file.
void OpenLibrary(benchmark::State &state)
{
    const auto dir = benchDir();
    const QString folder = dir->path();
    // The store is filled and then closed, so each timed iteration opens the file from scratch.
    filled(folder, int(state.range(0))).reset();
    for (auto _ : state) {
        LibraryStore store(folder);
        benchmark::DoNotOptimize(store.isOpen());
    }
    // Reports the size of library.db so the open times can be read against file size.
    state.counters["fileMB"] = double(QFileInfo(folder + QStringLiteral("/library.db")).size()) / 1e6;
}

BENCHMARK(ProgressWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreferenceQueueWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareCommitNormal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareCommitFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(RowStates50)->Unit(benchmark::kMicrosecond);
BENCHMARK(ContinueShelf20)->Unit(benchmark::kMicrosecond);
BENCHMARK(History100)->Unit(benchmark::kMicrosecond);
// Runs with 2000 and then 20,000 items, the second as the heavy listener.
BENCHMARK(OpenLibrary)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &t = reporter.times;
    // A ratio prints only when both cases ran, for example when a filter leaves one out. It
    // divides the first case's time by the second's as collected by the reporter.
    auto ratio = [&](const char *what, const char *a, const char *b) {
        if (t.count(a) && t.count(b))
            std::printf("%s: %.2fx\n", what, t.at(a) / t.at(b));
    };
    ratio("progress write / preference-store queue write", "ProgressWrite", "PreferenceQueueWrite");
    ratio("play-start write / preference-store queue write", "StartWrite", "PreferenceQueueWrite");
    ratio("bare commit FULL / NORMAL", "BareCommitFull", "BareCommitNormal");
    benchmark::Shutdown();
    return 0;
}
