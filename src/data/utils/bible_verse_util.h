#pragma once

#include "models/bible_verse.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace orvel {

// A verse's book or chapter text that is not a decimal integer.
class VerseNumberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A verse's book or chapter number: an optional sign and ASCII digits, no
// spaces, no overflow. Throws VerseNumberError otherwise.
[[nodiscard]] int64_t verseNumber(std::string_view text, const char *what);

// The verses and heading rows of one chapter, in file order. `book` and
// `chapter` are read as decimal integers ("01" is 1); `chapter` is read only
// for verses of the wanted book. Throws VerseNumberError for a text that is
// not one.
[[nodiscard]] std::vector<BibleVerse> filterBibleVerseByBookIdAndChapterId(const std::vector<BibleVerse> &verses,
                                                                           int64_t bookId, int64_t chapterId);

} // namespace orvel
