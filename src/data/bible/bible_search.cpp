/*
 * Hands the Bible search index's two slow steps, opening and searching, to the app's worker. Each
 * step is wrapped in a lambda that owns its inputs and passed to runOnWorker, and the coroutine
 * resumes with the worker's result. The cache folder is ORVEL_CACHE_DIR when set, otherwise the
 * platform cache location; when both are empty the folder name is empty too, and the index is then
 * kept in memory only.
 */
#include "bible_search.h"

#include "platform/assets.h"
#include "platform/worker.h"

#include <QDir>
#include <QStandardPaths>

namespace orvel {

QString bibleSearchCacheDir()
{
    QString base = qEnvironmentVariable("ORVEL_CACHE_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("bible-search"));
}

QCoro::Task<std::shared_ptr<const BibleSearchIndex>> openShippedBibleSearch(TextNormalizer normalize)
{
    BibleSearchSource source{Assets::path(QStringLiteral("assets/bible_verse.json")), bibleSearchCacheDir(),
                             std::move(normalize)};
    // The source is moved into the lambda, so the worker owns the path, folder and normaliser for
    // as long as the build takes.
    auto work = [source = std::move(source)]() { return BibleSearchIndex::open(source, BibleCanon::shipped()); };
    auto opening = runOnWorker(std::move(work));
    std::shared_ptr<const BibleSearchIndex> index = co_await std::move(opening);
    co_return index;
}

QCoro::Task<BibleSearchResult> searchBible(std::shared_ptr<const BibleSearchIndex> index, BibleSearchQuery query)
{
    auto work = [index = std::move(index), query = std::move(query)]() { return index->search(query); };
    auto searching = runOnWorker(std::move(work));
    BibleSearchResult result = co_await std::move(searching);
    co_return result;
}

} // namespace orvel
