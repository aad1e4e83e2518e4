/*
 * Reads all shipped Bible chapters on each call and keeps only those whose book matches bookId,
 * through filterBibleChapterByBookId.
 */
#include "bible_chapter_repository.h"

#include "utils/bible_chapter_util.h"

namespace orvel {

QCoro::Task<std::vector<BibleChapter>> BibleChapterRepository::getBibleChaptersByBookId(int64_t bookId)
{
    BibleChapterDataProvider provider = m_provider;
    auto task = provider.fetchBibleChapters();
    const std::vector<BibleChapter> items = co_await std::move(task);
    co_return filterBibleChapterByBookId(items, bookId);
}

} // namespace orvel
