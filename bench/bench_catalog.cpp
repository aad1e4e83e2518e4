// Opening a chapter: the first open of a run reads and checks the whole verse
// file and indexes it; later opens decode the chapter's bytes only. Compares
// the whole-file load-and-filter with QJsonDocument and with a bare simdjson
// parse of the same bytes, the indexed open with that bare parse, and times
// decoding the largest shipped song list. Prints the ratios and the peak memory
// at the end.
#include "config/global_cdn_config.h"
#include "models/bible_verse.h"
#include "platform/assets.h"
#include "repositories/bible_verse_data_provider.h"
#include "repositories/bible_verse_index.h"
#include "repositories/song_data_provider.h"
#include "utils/bible_verse_util.h"

#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <map>
#include <simdjson.h>
#include <sys/resource.h>

using namespace orvel;

namespace {

constexpr int64_t kBook = 19;    // Psalms: the largest book, with heading rows
constexpr int64_t kChapter = 119;

QByteArray verseFile()
{
    static const QByteArray bytes = Assets::readNow(QStringLiteral("assets/bible_verse.json"));
    return bytes;
}

void ChapterLoadAndFilter(benchmark::State &state)
{
    for (auto _ : state) {
        const QByteArray text = Assets::readNow(QStringLiteral("assets/bible_verse.json"));
        auto verses = parseBibleVerseChapter(text, kBook, kChapter);
        benchmark::DoNotOptimize(verses);
    }
}

void ChapterDecodeOnly(benchmark::State &state)
{
    const QByteArray text = verseFile();
    for (auto _ : state) {
        auto verses = parseBibleVerseChapter(text, kBook, kChapter);
        benchmark::DoNotOptimize(verses);
    }
}
BENCHMARK(ChapterDecodeOnly)->Unit(benchmark::kMillisecond);

// How the application opens a chapter: the shipped file's index (read and
// checked at the first open, then kept), and the chapter's own bytes.
void ChapterOpenIndexed(benchmark::State &state)
{
    (void)BibleVerseIndex::shipped();
    for (auto _ : state) {
        auto verses = BibleVerseIndex::shipped()->chapter(kBook, kChapter);
        benchmark::DoNotOptimize(verses);
    }
}

// The first open of a run: read, check and index the whole file.
void ChapterIndexFirstOpen(benchmark::State &state)
{
    for (auto _ : state) {
        auto index = BibleVerseIndex::build(Assets::readNow(QStringLiteral("assets/bible_verse.json")));
        auto verses = index->chapter(kBook, kChapter);
        benchmark::DoNotOptimize(verses);
    }
}

// What a QJsonDocument-based reader would do: decode every verse, then filter.
void ChapterQJsonDocument(benchmark::State &state)
{
    const QByteArray text = verseFile();
    for (auto _ : state) {
        const QJsonArray array = QJsonDocument::fromJson(text).array();
        std::vector<BibleVerse> all;
        all.reserve(size_t(array.size()));
        for (const QJsonValue &value : array) {
            const QJsonObject o = value.toObject();
            BibleVerse v;
            v.book = o.value(QLatin1String("book")).toString();
            v.chapter = o.value(QLatin1String("chapter")).toString();
            v.verse = o.value(QLatin1String("verse")).toString();
            v.con = o.value(QLatin1String("con")).toString();
            if (o.contains(QLatin1String("conEsv")))
                v.conEsv = o.value(QLatin1String("conEsv")).toString();
            all.push_back(std::move(v));
        }
        auto verses = filterBibleVerseByBookIdAndChapterId(all, kBook, kChapter);
        benchmark::DoNotOptimize(verses);
    }
}

void ChapterSimdjsonBare(benchmark::State &state)
{
    const QByteArray text = verseFile();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        auto error = parser.parse(text.constData(), size_t(text.size()), true).get(root);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(root);
    }
}

// The previous way: decode the whole list into records, then filter.
void ChapterWholeListThenFilter(benchmark::State &state)
{
    const QByteArray text = verseFile();
    for (auto _ : state) {
        auto verses = filterBibleVerseByBookIdAndChapterId(parseBibleVerse(text), kBook, kChapter);
        benchmark::DoNotOptimize(verses);
    }
}

void LargestSongList(benchmark::State &state)
{
    const QByteArray text = Assets::readNow(QStringLiteral("assets/bible_delmar_songs.json"));
    const CdnBases bases = CdnBases::defaults();
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        auto songs = SongDataProvider::parseSong(text, bases, now);
        benchmark::DoNotOptimize(songs);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

BENCHMARK(ChapterLoadAndFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterQJsonDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterSimdjsonBare)->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterOpenIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterIndexFirstOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterWholeListThenFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(LargestSongList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &t = reporter.times;
    auto have = [&](const char *n) { return t.count(n) > 0; };
    if (have("ChapterLoadAndFilter") && have("ChapterQJsonDocument"))
        std::printf("QJsonDocument / project:   %.1fx (goal: at least 10x)\n",
                    t.at("ChapterQJsonDocument") / t.at("ChapterLoadAndFilter"));
    if (have("ChapterLoadAndFilter") && have("ChapterSimdjsonBare"))
        std::printf("project / bare simdjson:   %.2fx (goal: at most 3x)\n",
                    t.at("ChapterLoadAndFilter") / t.at("ChapterSimdjsonBare"));
    if (have("ChapterOpenIndexed") && have("ChapterSimdjsonBare"))
        std::printf("chapter open (indexed) / bare simdjson: %.3fx (goal: at most 0.3x)\n",
                    t.at("ChapterOpenIndexed") / t.at("ChapterSimdjsonBare"));
    if (have("ChapterIndexFirstOpen") && have("ChapterSimdjsonBare"))
        std::printf("first open of a run (read, check, index) / bare simdjson: %.2fx\n",
                    t.at("ChapterIndexFirstOpen") / t.at("ChapterSimdjsonBare"));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
