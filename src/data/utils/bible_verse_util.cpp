/*
 * Reads a verse's book and chapter texts as signed decimal numbers and uses them to pick one
 * chapter's rows out of a verse list. verseNumber does the checked parse. decimal turns a QString
 * into UTF-8 and hands it to verseNumber. The filter calls decimal on each verse.
 */
#include "bible_verse_util.h"

#include <limits>

namespace orvel {

int64_t verseNumber(std::string_view text, const char *what)
{
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    auto fail = [&] {
        return VerseNumberError(std::string("verse ") + what + " \"" + std::string(text) + "\" is not a number");
    };
    // An empty text or a lone sign has no digits, so it fails.
    if (i == text.size())
        throw fail();
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // The bound is tested before the multiply. At value 922337203685477580, digit 7 still
        // passes and gives the maximum, but digit 8 fails because (max-8)/10 is
        // 922337203685477579. So a negative text reaches only minus the maximum.
        if (c < '0' || c > '9' || value > (limit - (c - '0')) / 10)
            throw fail();
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

namespace {

int64_t decimal(const QString &text, const char *what)
{
    const QByteArray utf8 = text.toUtf8();
    return verseNumber(std::string_view(utf8.constData(), size_t(utf8.size())), what);
}

} // namespace

std::vector<BibleVerse> filterBibleVerseByBookIdAndChapterId(const std::vector<BibleVerse> &verses, int64_t bookId,
                                                             int64_t chapterId)
{
    std::vector<BibleVerse> kept;
    for (const BibleVerse &verse : verses) {
        // The && stops early, so a verse of another book never has its chapter text parsed. A bad
        // book text still throws, whichever chapter is wanted.
        if (decimal(verse.book, "book") == bookId && decimal(verse.chapter, "chapter") == chapterId)
            kept.push_back(verse);
    }
    return kept;
}

} // namespace orvel
