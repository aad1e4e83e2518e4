#pragma once

#include "repositories/bible_verse_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

class BibleVerseRepository {
public:
    explicit BibleVerseRepository(BibleVerseDataProvider provider = {}) : m_provider(provider) {}

    // The verses and heading rows of one chapter, in file order. Throws
    // VerseNumberError when a verse's book or chapter is not a decimal number.
    QCoro::Task<std::vector<BibleVerse>> getBibleVerseByBookIdAndChapterId(int64_t bookId, int64_t chapterId);

private:
    BibleVerseDataProvider m_provider;
};

} // namespace orvel
