/*
 * Builds a BibleCanon from two JSON texts: first the book list, then the chapter list, which fills
 * in each book's verse counts. Books are sorted by id and checked for duplicates before any
 * chapter is read. Chapter rows must name a known book, and book() relies on that sorted order for
 * its binary search. loadShipped reads the shipped asset files through runOnWorker and awaits the
 * finished canon.
 */
#include "bible_canon.h"

#include "platform/assets.h"
#include "platform/json_reader.h"
#include "platform/worker.h"

#include <algorithm>
#include <limits>

namespace orvel {

namespace {

// Accepts 0..INT_MAX. A negative or larger value throws a JsonError that names the key.
int smallInt(int64_t value, const char *key)
{
    if (value < 0 || value > std::numeric_limits<int>::max())
        throw JsonError(std::string("key \"") + key + "\": out of range");
    return int(value);
}

} // namespace

// Returns 0 for chapter 0, for a negative chapter, and for any chapter past the list. For a book
// of 50 chapters, verseCount(51) is 0.
int CanonBook::verseCount(int chapter) const
{
    if (chapter < 1 || size_t(chapter) > verseCounts.size())
        return 0;
    return verseCounts[size_t(chapter - 1)];
}

std::shared_ptr<const BibleCanon> BibleCanon::fromJson(const QByteArray &books, const QByteArray &chapters)
{
    auto canon = std::make_shared<BibleCanon>();
    {
        auto doc = JsonDocument::parse(std::string_view(books.constData(), size_t(books.size())));
        forEachObject(*doc, [&](const JsonObject &o, size_t) {
            CanonBook b;
            b.id = smallInt(o.requiredInt("_id"), "_id");
            b.name = o.requiredText("name");
            b.abbr = o.requiredText("abbr");
            b.nameEn = o.requiredText("nameEn");
            b.chapterCount = smallInt(o.requiredInt("bookChapterCount"), "bookChapterCount");
            // Starts every chapter at 0, so chapters missing from the chapter file read as 0.
            b.verseCounts.assign(size_t(b.chapterCount), 0);
            canon->m_books.push_back(std::move(b));
        });
    }
    // Sorting first puts equal ids next to each other, so checking neighbours finds every
    // duplicate. book() also needs this order.
    std::stable_sort(canon->m_books.begin(), canon->m_books.end(),
                     [](const CanonBook &a, const CanonBook &b) { return a.id < b.id; });
    for (size_t i = 1; i < canon->m_books.size(); ++i) {
        if (canon->m_books[i].id == canon->m_books[i - 1].id)
            throw JsonError("book " + std::to_string(canon->m_books[i].id) + " is listed twice");
    }

    auto doc = JsonDocument::parse(std::string_view(chapters.constData(), size_t(chapters.size())));
    forEachObject(*doc, [&](const JsonObject &o, size_t) {
        // The book id is not range-checked; an id with no matching book throws below instead.
        const int64_t bookId = o.requiredInt("ZBOOKID");
        const int chapter = smallInt(o.requiredInt("ZCHAPTERID"), "ZCHAPTERID");
        const int verses = smallInt(o.requiredInt("ZVERSECOUNT"), "ZVERSECOUNT");
        auto &list = canon->m_books;
        // A linear search for each chapter row, over the sorted books.
        auto book = std::find_if(list.begin(), list.end(), [&](const CanonBook &b) { return b.id == bookId; });
        if (book == list.end())
            throw JsonError("key \"ZBOOKID\": no book " + std::to_string(bookId));
        // A chapter past the book's count is not one a reference can reach.
        if (chapter >= 1 && chapter <= book->chapterCount)
            book->verseCounts[size_t(chapter - 1)] = verses;
    });
    return canon;
}

std::shared_ptr<const BibleCanon> BibleCanon::shipped()
{
    return fromJson(Assets::readNow(QStringLiteral("assets/bible_book.json")),
                    Assets::readNow(QStringLiteral("assets/bible_chapter.json")));
}

QCoro::Task<std::shared_ptr<const BibleCanon>> BibleCanon::loadShipped()
{
    // Reading and decoding happen in shipped(), run through runOnWorker. AssetError and JsonError
    // come from there.
    auto loading = runOnWorker([] { return shipped(); });
    std::shared_ptr<const BibleCanon> canon = co_await std::move(loading);
    co_return canon;
}

const CanonBook *BibleCanon::book(int id) const
{
    // This binary search is correct only because fromJson sorted m_books by id.
    auto it = std::lower_bound(m_books.begin(), m_books.end(), id,
                               [](const CanonBook &b, int value) { return b.id < value; });
    return it != m_books.end() && it->id == id ? &*it : nullptr;
}

// Sums the chapters of the books whose ids fall in the inclusive range. For example, 40..43 adds
// four books, and a range with firstBook greater than lastBook gives 0.
int BibleCanon::chapterCount(int firstBook, int lastBook) const
{
    int total = 0;
    for (const auto &b : m_books) {
        if (b.id >= firstBook && b.id <= lastBook)
            total += b.chapterCount;
    }
    return total;
}

} // namespace orvel
