#pragma once

#include "models/bible_verse.h"

#include <stdexcept>
#include <vector>

namespace orvel {

// A verse's book or chapter text that is not a decimal integer.
class VerseNumberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The verses and heading rows of one chapter, in file order. `book` and
// `chapter` are read as decimal integers ("01" is 1); `chapter` is read only
// for verses of the wanted book. Throws VerseNumberError for a text that is
// not one.
[[nodiscard]] std::vector<BibleVerse> filterBibleVerseByBookIdAndChapterId(const std::vector<BibleVerse> &verses,
                                                                           int64_t bookId, int64_t chapterId);

} // namespace orvel
