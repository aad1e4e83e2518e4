#pragma once

#include "models/bible_verse.h"

#include <QByteArray>
#include <vector>

#include <QCoroTask>

namespace orvel {

// File text → records in element order; throws JsonError on any bad element.
[[nodiscard]] std::vector<BibleVerse> parseBibleVerse(const QByteArray &text);

class BibleVerseDataProvider {
public:
    // The whole shipped "bible_verse.json", parsed on the background worker; read again on every call.
    QCoro::Task<std::vector<BibleVerse>> fetchBibleVerses();
};

} // namespace orvel
