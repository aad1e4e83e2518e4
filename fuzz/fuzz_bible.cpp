// The three Bible forms (books, chapters, verses). Opening a chapter walks the
// verse file its own way; it must agree with the full decode and filter.

#include "fuzz_support.h"

#include "repositories/bible_book_data_provider.h"
#include "repositories/bible_chapter_data_provider.h"
#include "repositories/bible_verse_data_provider.h"
#include "repositories/bible_verse_index.h"
#include "utils/bible_book_util.h"
#include "utils/bible_chapter_util.h"
#include "utils/bible_verse_util.h"

using namespace orvel;

namespace {

// The result of one guarded attempt, so that two readings of a chapter can be compared on whether
// they failed, not only on what they returned.
enum class Outcome { Ok, Failed };

// Reports Failed only for a JSON or verse-number error; any other exception leaves here and ends
// the run.
template <typename F>
Outcome outcome(F &&work)
{
    try {
        work();
        return Outcome::Ok;
    } catch (const JsonError &) {
    } catch (const VerseNumberError &) {
    }
    return Outcome::Failed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    fuzz::allowing<JsonError>([&] {
        const auto books = parseBibleBook(text);
        (void)filterBibleBookByNewFlag(books, true);
        (void)filterBibleBookByNewFlag(books, false);
    });
    fuzz::allowing<JsonError>([&] {
        const auto chapters = parseBibleChapter(text);
        // Each chapter's book id is filtered against the whole list, so every book id present is
        // exercised.
        for (const BibleChapter &c : chapters)
            (void)filterBibleChapterByBookId(chapters, c.ZBOOKID);
    });

    // Both ways of opening book 1 chapter 1, and the chapter of the first verse.
    std::vector<std::pair<int64_t, int64_t>> wanted{{1, 1}};
    // When the verses decode, the first verse's book and chapter texts become numbers and are
    // added as a second pair. If the decode or either conversion fails, only book 1 chapter 1 is
    // checked.
    fuzz::allowing<JsonError, VerseNumberError>([&] {
        const auto verses = parseBibleVerse(text);
        if (!verses.empty()) {
            const QByteArray book = verses.front().book.toUtf8(), chapter = verses.front().chapter.toUtf8();
            wanted.emplace_back(verseNumber(book.toStdString(), "book"), verseNumber(chapter.toStdString(), "chapter"));
        }
    });
    for (const auto &want : wanted) {
        const int64_t bookId = want.first, chapterId = want.second;
        std::vector<BibleVerse> walked, filtered;
        // The same pair is read three ways: the chapter walk, the full decode followed by the
        // filter, and the built index.
        const Outcome a = outcome([&] { walked = parseBibleVerseChapter(text, bookId, chapterId); });
        const Outcome b = outcome(
            [&] { filtered = filterBibleVerseByBookIdAndChapterId(parseBibleVerse(text), bookId, chapterId); });
        // Failing must match before the lists are compared; a mismatch aborts, so a equals b at
        // the list check.
        if (a != b)
            fuzz::broken("the chapter walk and the full decode disagree on failing");
        if (a == Outcome::Ok && walked != filtered)
            fuzz::broken("the chapter walk and the full decode keep different verses");
        // The index built once gives the same chapter, or fails the same way.
        std::vector<BibleVerse> indexed;
        // The index is built from the same bytes for each pair, and its chapter must fail exactly
        // when the walk fails and otherwise hold the same verses.
        const Outcome c = outcome([&] { indexed = BibleVerseIndex::build(text)->chapter(bookId, chapterId); });
        if (c != a)
            fuzz::broken("the chapter index and the chapter walk disagree on failing");
        if (c == Outcome::Ok && indexed != walked)
            fuzz::broken("the chapter index and the chapter walk keep different verses");
    }
    return 0;
}
