#pragma once

#include "models/bible_book.h"

#include <vector>

namespace orvel {

// New Testament (flag set): books above 39; Old Testament: books below 40. File order.
[[nodiscard]] std::vector<BibleBook> filterBibleBookByNewFlag(const std::vector<BibleBook> &books, bool newTestament);

} // namespace orvel
