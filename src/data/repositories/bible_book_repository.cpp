/*
 * Reads all shipped Bible books on each call and keeps only those of the requested Testament,
 * through filterBibleBookByNewFlag.
 */
#include "bible_book_repository.h"

#include "utils/bible_book_util.h"

namespace orvel {

QCoro::Task<std::vector<BibleBook>> BibleBookRepository::getBibleBooks(bool newTestament)
{
    BibleBookDataProvider provider = m_provider;
    auto task = provider.fetchBibleBooks();
    const std::vector<BibleBook> items = co_await std::move(task);
    co_return filterBibleBookByNewFlag(items, newTestament);
}

} // namespace orvel
