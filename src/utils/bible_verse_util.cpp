/*
 * Keeps the verses whose book and chapter texts parse to the wanted numbers. A strict decimal
 * reader does the parsing and throws VerseNumberError on any text it cannot read.
 */
#include "bible_verse_util.h"

#include <limits>

namespace orvel {

namespace {

// An optional sign and ASCII digits; no spaces, no other bases, no overflow.
int64_t decimal(const QString &text, const char *what)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // An empty text or a lone sign has no digits and is rejected.
    if (i == text.size())
        throw VerseNumberError(std::string("verse ") + what + " \"" + text.toStdString() + "\" is not a number");
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The check runs before multiplying: value*10+d stays within the int64 maximum exactly
        // when value <= (max-d)/10, so a 20-digit text throws. Non-ASCII digits fall outside the
        // accepted range.
        if (c < u'0' || c > u'9' || value > (limit - (c - u'0')) / 10)
            throw VerseNumberError(std::string("verse ") + what + " \"" + text.toStdString() + "\" is not a number");
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

} // namespace

std::vector<BibleVerse> filterBibleVerseByBookIdAndChapterId(const std::vector<BibleVerse> &verses, int64_t bookId,
                                                             int64_t chapterId)
{
    std::vector<BibleVerse> kept;
    for (const BibleVerse &verse : verses) {
        // Because && short-circuits, an unreadable chapter in another book never throws. An
        // exception discards the partial result.
        if (decimal(verse.book, "book") == bookId && decimal(verse.chapter, "chapter") == chapterId)
            kept.push_back(verse);
    }
    return kept;
}

} // namespace orvel
