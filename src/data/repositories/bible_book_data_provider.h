#pragma once

#include "models/bible_book.h"

#include <QByteArray>
#include <vector>

#include <QCoroTask>

namespace orvel {

// File text → records in element order; throws JsonError on any bad element.
[[nodiscard]] std::vector<BibleBook> parseBibleBook(const QByteArray &text);

class BibleBookDataProvider {
public:
    // The whole shipped "bible_book.json", parsed on the background worker; read again on every call.
    QCoro::Task<std::vector<BibleBook>> fetchBibleBooks();
};

} // namespace orvel
