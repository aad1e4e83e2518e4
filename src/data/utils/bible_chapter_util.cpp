/*
 * Keeps the chapters whose ZBOOKID equals the given book id, in input order; when none match, the
 * list is empty.
 */
#include "bible_chapter_util.h"

namespace orvel {

std::vector<BibleChapter> filterBibleChapterByBookId(const std::vector<BibleChapter> &chapters, int64_t bookId)
{
    std::vector<BibleChapter> kept;
    for (const BibleChapter &chapter : chapters) {
        if (chapter.ZBOOKID == bookId)
            kept.push_back(chapter);
    }
    return kept;
}

} // namespace orvel
