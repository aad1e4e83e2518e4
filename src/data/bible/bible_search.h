#pragma once

#include "bible/bible_canon.h"
#include "bible/bible_search_index.h"

#include <memory>

#include <QCoroTask>

namespace orvel {

// Where the Bible search keeps its index: "bible-search" in the platform's
// cache folder, or in ORVEL_CACHE_DIR when that is set (tests, tools).
[[nodiscard]] QString bibleSearchCacheDir();

// The shipped verse file's index, opened (and built when it has to be) on
// the worker.
QCoro::Task<std::shared_ptr<const BibleSearchIndex>> openShippedBibleSearch(TextNormalizer normalize = {});

// One search on the worker.
QCoro::Task<BibleSearchResult> searchBible(std::shared_ptr<const BibleSearchIndex> index, BibleSearchQuery query);

} // namespace orvel
