/*
 * Returns one chapter's verses exactly as the provider decodes them from the shipped verse file,
 * with no further filtering here.
 */
#include "bible_verse_repository.h"

#include "utils/bible_verse_util.h"

namespace orvel {

QCoro::Task<std::vector<BibleVerse>> BibleVerseRepository::getBibleVerseByBookIdAndChapterId(int64_t bookId, int64_t chapterId)
{
    BibleVerseDataProvider provider = m_provider;
    auto task = provider.fetchBibleVersesOfChapter(bookId, chapterId);
    std::vector<BibleVerse> verses = co_await std::move(task);
    co_return verses;
}

} // namespace orvel
