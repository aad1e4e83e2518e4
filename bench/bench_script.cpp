// Simplified → Traditional conversion of catalogue text for display: what a
// 1,000-row list and a whole Bible chapter cost, against decoding that list
// (the worker's work for it today); the two ways a list can convert (all rows
// on the worker when the list is decoded, or each row when it is first drawn,
// kept in a cache); what loading each direction's tables costs; and two
// threads on one shared, locked converter against one converter per thread.
//
//     ORVEL_ASSETS_DIR=assets build/bench/bench_script [--benchmark_repetitions=3]
#include "platform/assets.h"
#include "repositories/song_data_provider.h"
#include "text/script_converter.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <SimpleConverter.hpp>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace orvel;

namespace {

// Genesis 1 in the Chinese Union Version's wording (public domain): 31 verses.
const char *const kChapter[] = {
    "起初，神创造天地。",
    "地是空虚混沌，渊面黑暗；神的灵运行在水面上。",
    "神说：“要有光”，就有了光。",
    "神看光是好的，就把光暗分开了。",
    "神称光为“昼”，称暗为“夜”。有晚上，有早晨，这是头一日。",
    "神说：“诸水之间要有空气，将水分为上下。”",
    "神就造出空气，将空气以下的水、空气以上的水分开了。事就这样成了。",
    "神称空气为“天”。有晚上，有早晨，是第二日。",
    "神说：“天下的水要聚在一处，使旱地露出来。”事就这样成了。",
    "神称旱地为“地”，称水的聚处为“海”。神看着是好的。",
    "神说：“地要发生青草和结种子的菜蔬，并结果子的树木，各从其类，果子都包着核。”事就这样成了。",
    "于是地发生了青草和结种子的菜蔬，各从其类；并结果子的树木，各从其类；果子都包着核。神看着是好的。",
    "有晚上，有早晨，是第三日。",
    "神说：“天上要有光体，可以分昼夜，作记号，定节令、日子、年岁，",
    "并要发光在天空，普照在地上。”事就这样成了。",
    "于是神造了两个大光，大的管昼，小的管夜，又造众星，",
    "就把这些光摆列在天空，普照在地上，",
    "管理昼夜，分别明暗。神看着是好的。",
    "有晚上，有早晨，是第四日。",
    "神说：“水要多多滋生有生命的物；要有雀鸟飞在地面以上，天空之中。”",
    "神就造出大鱼和水中所滋生各样有生命的动物，各从其类；又造出各样飞鸟，各从其类。神看着是好的。",
    "神就赐福给这一切，说：“滋生繁多，充满海中的水；雀鸟也要多生在地上。”",
    "有晚上，有早晨，是第五日。",
    "神说：“地要生出活物来，各从其类；牲畜、昆虫、野兽，各从其类。”事就这样成了。",
    "于是神造出野兽，各从其类；牲畜，各从其类；地上一切昆虫，各从其类。神看着是好的。",
    "神说：“我们要照着我们的形像，按着我们的样式造人，使他们管理海里的鱼、空中的鸟、地上的牲畜，和全地，并地上所爬的一切昆虫。”",
    "神就照着自己的形像造人，乃是照着他的形像造男造女。",
    "神就赐福给他们，又对他们说：“要生养众多，遍满地面，治理这地，也要管理海里的鱼、空中的鸟，和地上各样行动的活物。”",
    "神说：“看哪，我将遍地上一切结种子的菜蔬和一切树上所结有核的果子全赐给你们作食物。",
    "至于地上的走兽和空中的飞鸟，并各样爬在地上有生命的物，我将青草赐给它们作食物。”事就这样成了。",
    "神看着一切所造的都甚好。有晚上，有早晨，是第六日。",
};

// 1,000 catalogue songs from the shipped lists, and their raw text.
struct Rows {
    QByteArray text;
    std::vector<Song> songs;
};

const Rows &rows()
{
    static const Rows r = [] {
        Rows out;
        QByteArray merged = "[";
        for (const char *name : {"dlm_otg_songs.json", "kesh_songs.json", "qy_otg_songs.json", "bible_delmar_songs.json"}) {
            QByteArray body = Assets::readNow(QString::fromLatin1(name)).trimmed();
            body = body.mid(1, body.size() - 2).trimmed(); // the array's elements
            if (body.isEmpty())
                continue;
            merged += (merged.size() > 1 ? "," : "") + body;
        }
        merged += "]";
        // Exactly 1,000 rows, as text and decoded.
        const QJsonArray all = QJsonDocument::fromJson(merged).array();
        QJsonArray first;
        for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), 1000); ++i)
            first.append(all.at(i));
        out.text = QJsonDocument(first).toJson(QJsonDocument::Compact);
        out.songs = SongDataProvider::parseSong(out.text);
        return out;
    }();
    return r;
}

// What a song row shows: its title, presenter and album.
struct RowTexts {
    QString title, artist, album;
};

RowTexts display(const Song &song, const ScriptConverter &converter)
{
    return {converter.convert(song.title.value_or(QString())), converter.convert(song.artistName.value_or(QString())),
            converter.convert(song.albumName.value_or(QString()))};
}

// The baseline: decoding the list's text (the worker does this for every list).
void DecodeList(benchmark::State &state)
{
    const QByteArray &text = rows().text;
    for (auto _ : state)
        benchmark::DoNotOptimize(SongDataProvider::parseSong(text));
    state.counters["rows"] = double(SongDataProvider::parseSong(text).size());
}

// On the worker, when the list is decoded: every row's three texts.
void ConvertListEager(benchmark::State &state)
{
    const ScriptConverter converter(DisplayScript(state.range(0)));
    converter.load();
    const auto &songs = rows().songs;
    for (auto _ : state) {
        std::vector<RowTexts> out;
        out.reserve(songs.size());
        for (const Song &song : songs)
            out.push_back(display(song, converter));
        benchmark::DoNotOptimize(out);
    }
    state.counters["rows"] = double(songs.size());
}

// Lazily, on the UI thread: a row's texts when it is first drawn, kept by
// row; the first screen of a list (20 rows) and a scroll back over drawn rows.
void ConvertRowsLazyFirstScreen(benchmark::State &state)
{
    const ScriptConverter converter(DisplayScript::Taiwan);
    converter.load();
    const auto &songs = rows().songs;
    for (auto _ : state) {
        QHash<int, RowTexts> cache;
        for (int row = 0; row < 20; ++row)
            cache.insert(row, display(songs[size_t(row)], converter));
        benchmark::DoNotOptimize(cache);
    }
}

void ConvertRowsLazyCached(benchmark::State &state)
{
    const ScriptConverter converter(DisplayScript::Taiwan);
    const auto &songs = rows().songs;
    QHash<int, RowTexts> cache;
    for (int row = 0; row < int(songs.size()); ++row)
        cache.insert(row, display(songs[size_t(row)], converter));
    for (auto _ : state)
        for (int row = 0; row < 20; ++row)
            benchmark::DoNotOptimize(cache.value(row).title);
}

// Every verse of a chapter, for the reader.
void ConvertChapter(benchmark::State &state)
{
    const ScriptConverter converter(DisplayScript(state.range(0)));
    converter.load();
    QStringList verses;
    for (const char *verse : kChapter)
        verses << QString::fromUtf8(verse);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(verses));
    state.counters["chars"] = double(verses.join(QString()).size());
}

// Loading a direction's tables (what one converter per thread would cost each thread).
void LoadTables(benchmark::State &state)
{
    const char *config = ScriptConverter::configName(ScriptConverter::Direction(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<opencc::SimpleConverter>(config));
    state.SetLabel(config);
}

// Two threads converting rows at once: the shared converter (one lock) ...
void SharedConverterThreads(benchmark::State &state)
{
    const ScriptConverter converter(DisplayScript::Taiwan);
    converter.load();
    const auto &songs = rows().songs;
    size_t i = size_t(state.thread_index()) * 500;
    for (auto _ : state)
        benchmark::DoNotOptimize(display(songs[i++ % songs.size()], converter));
}

// ... against a converter of each thread's own (no lock).
void OwnConverterThreads(benchmark::State &state)
{
    static std::unique_ptr<opencc::SimpleConverter> converters[2];
    if (state.thread_index() < 2 && !converters[state.thread_index()])
        converters[state.thread_index()] = std::make_unique<opencc::SimpleConverter>("s2tw.json");
    const opencc::SimpleConverter &own = *converters[state.thread_index()];
    const auto &songs = rows().songs;
    size_t i = size_t(state.thread_index()) * 500;
    auto convert = [&](const std::optional<QString> &text) {
        const QByteArray utf8 = text.value_or(QString()).toUtf8();
        return QString::fromStdString(own.Convert(utf8.constData(), size_t(utf8.size())));
    };
    for (auto _ : state) {
        const Song &song = songs[i++ % songs.size()];
        benchmark::DoNotOptimize(RowTexts{convert(song.title), convert(song.artistName), convert(song.albumName)});
    }
}

} // namespace

BENCHMARK(DecodeList)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertListEager)->Arg(int(DisplayScript::Taiwan))->Arg(int(DisplayScript::Traditional))
    ->Arg(int(DisplayScript::HongKong))->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertRowsLazyFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRowsLazyCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertChapter)->Arg(int(DisplayScript::Taiwan))->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadTables)->Arg(int(ScriptConverter::Direction::ToTaiwan))
    ->Arg(int(ScriptConverter::Direction::ToTraditional))->Arg(int(ScriptConverter::Direction::ToHongKong))
    ->Arg(int(ScriptConverter::Direction::ToSimplified))->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SharedConverterThreads)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OwnConverterThreads)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The console report, keeping each run's processor time by its full name
// (arguments and threads included; the median when repetitions are asked
// for): on a busy machine the wall clock says more about the others.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    std::map<std::string, double> wall; // for the threads' runs: the lock shows in the wall clock
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times[run.run_name.str()] = run.GetAdjustedCPUTime();
                wall[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // What the shared tables of one form hold in memory, once per process.
    const long before = residentKb();
    ScriptConverter(DisplayScript::Taiwan).load();
    const long loaded = residentKb();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nresident memory of the Taiwan form's tables: %.1f MiB\n", double(loaded - before) / 1024.0);
    auto t = [&](const char *name) { return reporter.times.count(name) ? reporter.times[name] : 0.0; };
    auto w = [&](const char *name) { return reporter.wall.count(name) ? reporter.wall[name] : 0.0; };
    const double decode = t("DecodeList");
    if (decode > 0) {
        std::printf("converting a 1,000-row list (Taiwan form) / decoding it: %.2f\n",
                    t("ConvertListEager/2") / decode);
    }
    const double one = w("SharedConverterThreads/real_time/threads:1");
    const double two = w("SharedConverterThreads/real_time/threads:2");
    const double ownOne = w("OwnConverterThreads/real_time/threads:1");
    const double ownTwo = w("OwnConverterThreads/real_time/threads:2");
    if (one > 0 && two > 0 && ownOne > 0 && ownTwo > 0)
        std::printf("two threads on one locked converter: %.2f of one thread's time per row; "
                    "each with its own: %.2f\n", two / one, ownTwo / ownOne);
    const double firstScreen = t("ConvertRowsLazyFirstScreen");
    if (decode > 0 && firstScreen > 0)
        std::printf("converting a list's first screen (20 rows) when drawn / decoding the list: %.3f\n",
                    firstScreen / 1000.0 / decode);
    benchmark::Shutdown();
    return 0;
}
