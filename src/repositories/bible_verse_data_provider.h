#pragma once

#include "models/bible_verse.h"

#include <QByteArray>
#include <vector>

#include <QCoroTask>

namespace orvel {

// File text → records in element order; throws JsonError on any bad element.
[[nodiscard]] std::vector<BibleVerse> parseBibleVerse(const QByteArray &text);

// The verses of one chapter, straight from the file text. Every element is
// checked as parseBibleVerse would check it (and every book number as the
// chapter filter would read it), but only the wanted chapter's verses are built:
// opening a chapter reads the whole file, so this is the hot path.
[[nodiscard]] std::vector<BibleVerse> parseBibleVerseChapter(const QByteArray &text, int64_t bookId,
                                                           int64_t chapterId);

class BibleVerseDataProvider {
public:
    // The whole shipped "bible_verse.json", parsed on the background worker; read again on every call.
    QCoro::Task<std::vector<BibleVerse>> fetchBibleVerses();
    // One chapter of the shipped file, decoded on the background worker.
    QCoro::Task<std::vector<BibleVerse>> fetchBibleVersesOfChapter(int64_t bookId, int64_t chapterId);
};

} // namespace orvel
