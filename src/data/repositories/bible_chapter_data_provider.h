#pragma once

#include "models/bible_chapter.h"

#include <QByteArray>
#include <vector>

#include <QCoroTask>

namespace orvel {

// File text → records in element order; throws JsonError on any bad element.
[[nodiscard]] std::vector<BibleChapter> parseBibleChapter(const QByteArray &text);

class BibleChapterDataProvider {
public:
    // The whole shipped "bible_chapter.json", parsed on the background worker; read again on every call.
    QCoro::Task<std::vector<BibleChapter>> fetchBibleChapters();
};

} // namespace orvel
