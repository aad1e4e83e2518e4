/*
 * Splits Bible books at id 40: the New Testament takes ids above 39, the Old Testament every id
 * below 40.
 */
#include "bible_book_util.h"

namespace orvel {

std::vector<BibleBook> filterBibleBookByNewFlag(const std::vector<BibleBook> &books, bool newTestament)
{
    std::vector<BibleBook> kept;
    for (const BibleBook &book : books) {
        if (newTestament ? book._id > 39 : book._id < 40)
            kept.push_back(book);
    }
    return kept;
}

} // namespace orvel
