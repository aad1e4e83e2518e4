#pragma once

#include "models/bible_chapter.h"

#include <vector>

namespace orvel {

// The chapters of one book, in file order.
[[nodiscard]] std::vector<BibleChapter> filterBibleChapterByBookId(const std::vector<BibleChapter> &chapters,
                                                                   int64_t bookId);

} // namespace orvel
