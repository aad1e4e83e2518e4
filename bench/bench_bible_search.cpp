// Bible text search: building the index for the whole shipped verse file,
// opening the stored one again, and the time a query takes (median and p99
// over a table of terms: one- and two-character Chinese terms, English words,
// a common word, a phrase, a term that finds nothing, terms that look like
// query syntax). The shipped file is English only, so the same table also
// runs on a bilingual file made from it: every English word of a verse gets
// one or two fixed Chinese characters, which keeps the words' frequencies
// (the commonest word becomes a character in most verses).
//
//   ORVEL_ASSETS_DIR=assets build/bench/bench_bible_search [ROUNDS]
#include "bible/bible_canon.h"
#include "bible/bible_search_index.h"
#include "platform/assets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <ctime>
#include <malloc.h>
#include <unistd.h>
#include <vector>

using namespace orvel;

namespace {

constexpr double kBuildGoalMs = 2000;
constexpr double kQueryGoalMs = 50;

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// This thread's processor time: on a machine shared with other work the
// wall-clock time also counts the waits for a processor.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Bytes in use on the heap now (SQLite's too: it allocates there).
double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// One or two characters of the common CJK block for a word, fixed by its text.
QString chineseFor(const QString &word)
{
    // FNV-1a: the same characters in every run.
    uint64_t h = 14695981039346656037ull;
    for (const char c : word.toLower().toUtf8()) {
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    QString out(QChar(char16_t(0x4E00 + h % 1500)));
    if ((h >> 16) % 3 != 0)
        out.append(QChar(char16_t(0x4E00 + (h >> 20) % 1500)));
    return out;
}

QString chineseLine(const QString &english)
{
    QString out;
    for (const QString &word : english.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts))
        out += chineseFor(word);
    return out + QStringLiteral("。");
}

// The shipped verses with a made-up Chinese first line and the English second.
QByteArray bilingual(const QByteArray &shipped)
{
    QJsonArray out;
    for (const auto value : QJsonDocument::fromJson(shipped).array()) {
        QJsonObject o = value.toObject();
        const QString english = o.value(QStringLiteral("con")).toString();
        o.insert(QStringLiteral("conEsv"), english);
        o.insert(QStringLiteral("con"), chineseLine(english));
        out.append(o);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

struct Run {
    std::vector<double> builds;
    std::vector<double> buildCpu;
    std::vector<double> reopens;
    std::vector<double> queries;
    std::vector<double> queryCpu;
    double held = 0; // MB the open index holds
};

Run measure(const char *title, const QString &versePath, const std::shared_ptr<const BibleCanon> &canon,
            const std::vector<BibleSearchQuery> &terms, int rounds)
{
    Run run;
    QTemporaryDir cache;
    const BibleSearchSource source{versePath, cache.path(), {}};
    std::shared_ptr<const BibleSearchIndex> index;
    for (int i = 0; i < rounds; ++i) {
        QFile::remove(cache.filePath(QStringLiteral("bible-search.sqlite")));
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        index = BibleSearchIndex::open(source, canon);
        run.builds.push_back(msSince(t));
        run.buildCpu.push_back(cpuMs() - cpu);
        index.reset();
        const double before = heapMb();
        t.restart();
        index = BibleSearchIndex::open(source, canon);
        run.reopens.push_back(msSince(t));
        run.held = heapMb() - before;
        if (index->wasBuilt())
            std::printf("(the stored index was not reused)\n");
    }
    std::printf("\n%s: %d verses, stored index %.1f MB\n", title, index->verseCount(),
                double(QFileInfo(index->filePath()).size()) / 1e6);
    std::printf("  build: median %.0f ms, slowest %.0f ms, processor time %.0f ms (goal: at most %.0f ms)\n",
                percentile(run.builds, 0.5), percentile(run.builds, 1), percentile(run.buildCpu, 0.5), kBuildGoalMs);
    std::printf("  open the stored index: median %.0f ms; it holds %.1f MB\n", percentile(run.reopens, 0.5), run.held);
    std::printf("  %-24s %8s %10s %10s %10s\n", "term", "verses", "median ms", "p99 ms", "cpu ms");
    for (const auto &q : terms) {
        std::vector<double> times;
        std::vector<double> cpuTimes;
        int count = 0;
        for (int i = 0; i < rounds * 20; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuMs();
            const auto result = index->search(q);
            times.push_back(msSince(t));
            cpuTimes.push_back(cpuMs() - cpu);
            count = result.count();
        }
        QString label = q.term;
        if (q.scope == BibleSearchScope::Book)
            label += QStringLiteral(" (book %1)").arg(q.bookId);
        std::printf("  %-24s %8d %10.2f %10.2f %10.2f\n", qPrintable(label), count, percentile(times, 0.5),
                    percentile(times, 0.99), percentile(cpuTimes, 0.5));
        run.queries.insert(run.queries.end(), times.begin(), times.end());
        run.queryCpu.insert(run.queryCpu.end(), cpuTimes.begin(), cpuTimes.end());
    }
    std::printf("  all queries: median %.2f ms, p99 %.2f ms; processor time median %.2f ms, p99 %.2f ms"
                " (goal: at most %.0f ms)\n",
                percentile(run.queries, 0.5), percentile(run.queries, 0.99), percentile(run.queryCpu, 0.5),
                percentile(run.queryCpu, 0.99), kQueryGoalMs);
    return run;
}

std::vector<BibleSearchQuery> termTable(const std::vector<QString> &extra)
{
    std::vector<BibleSearchQuery> terms;
    for (const char *t : {"光", "神", "平安", "耶稣", "神爱世人", "light", "God", "the", "let there be light",
                          "Melchizedek", "xyzzy", "NEAR(", "\"", "text:", "a*"})
        terms.push_back({QString::fromUtf8(t), BibleSearchScope::All, 0});
    for (const auto &t : extra)
        terms.push_back({t, BibleSearchScope::All, 0});
    terms.push_back({QStringLiteral("light"), BibleSearchScope::Book, 19});
    terms.push_back({QStringLiteral("the"), BibleSearchScope::NewTestament, 0});
    return terms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const auto canon = BibleCanon::shipped();
    const QString shippedPath = Assets::path(QStringLiteral("assets/bible_verse.json"));

    const Run shipped = measure("shipped verse file", shippedPath, canon, termTable({}), rounds);

    QTemporaryDir dir;
    const QString bilingualPath = dir.filePath(QStringLiteral("bible_verse.json"));
    {
        QFile f(bilingualPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(bilingual(Assets::readNow(QStringLiteral("assets/bible_verse.json")))) < 0)
            return 1;
    }
    // Chinese terms with hits: the characters of a few common and rare words.
    const std::vector<QString> chinese{chineseFor(QStringLiteral("the")).left(1), chineseFor(QStringLiteral("light")),
                                       chineseFor(QStringLiteral("God")) + chineseFor(QStringLiteral("said")),
                                       chineseFor(QStringLiteral("Melchizedek")).left(1)};
    const Run both = measure("bilingual verse file", bilingualPath, canon, termTable(chinese), rounds);

    // Judged on the wall clock; the processor time says how much of that a
    // busy machine added.
    bool met = true;
    for (const Run *r : {&shipped, &both}) {
        met = met && percentile(r->builds, 0.5) <= kBuildGoalMs && percentile(r->queries, 0.5) <= kQueryGoalMs &&
              percentile(r->queries, 0.99) <= kQueryGoalMs;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("\npeak memory: %.1f MB; load average %.1f on %ld processors\n%s\n",
                double(usage.ru_maxrss) / 1024.0, load[0], sysconf(_SC_NPROCESSORS_ONLN),
                met ? "all goals met" : "a goal was missed");
    return met ? 0 : 1;
}
