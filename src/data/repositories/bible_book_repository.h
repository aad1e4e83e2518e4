#pragma once

#include "repositories/bible_book_data_provider.h"

#include <vector>

#include <QCoroTask>

namespace orvel {

class BibleBookRepository {
public:
    explicit BibleBookRepository(BibleBookDataProvider provider = {}) : m_provider(provider) {}

    // The books of one Testament (New: above 39; Old: below 40), in file order.
    QCoro::Task<std::vector<BibleBook>> getBibleBooks(bool newTestament);

private:
    BibleBookDataProvider m_provider;
};

} // namespace orvel
