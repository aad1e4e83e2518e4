#pragma once

#include "repositories/bible_chapter_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

class BibleChapterRepository {
public:
    explicit BibleChapterRepository(BibleChapterDataProvider provider = {}) : m_provider(provider) {}

    // The chapters of one book, in file order.
    QCoro::Task<std::vector<BibleChapter>> getBibleChaptersByBookId(int64_t bookId);

private:
    BibleChapterDataProvider m_provider;
};

} // namespace orvel
