#pragma once

#include "models/bible_verse.h"

#include "platform/json_reader.h"

#include <QByteArray>
#include <functional>
#include <string_view>
#include <vector>

#include <QCoroTask>

namespace orvel {

// File text → records in element order; throws JsonError on any bad element.
[[nodiscard]] std::vector<BibleVerse> parseBibleVerse(const QByteArray &text);

// The verses of one chapter, straight from the file text. Every element is
// checked as parseBibleVerse would check it (and every book number as the
// chapter filter would read it), but only the wanted chapter's verses are built.
[[nodiscard]] std::vector<BibleVerse> parseBibleVerseChapter(const QByteArray &text, int64_t bookId,
                                                           int64_t chapterId);

// The check parseBibleVerseChapter makes of every element, handing each
// element (with its index), its book number and its chapter text to `visit`.
// Throws on the first bad element.
void forEachVerseChecked(const QByteArray &text,
                         const std::function<void(const JsonObject &, size_t, int64_t, std::string_view)> &visit);

class BibleVerseDataProvider {
public:
    // The whole shipped "bible_verse.json", parsed on the background worker; read again on every call.
    QCoro::Task<std::vector<BibleVerse>> fetchBibleVerses();
    // One chapter of the shipped file, decoded on the background worker (the
    // whole file is read and checked once, at the first open).
    QCoro::Task<std::vector<BibleVerse>> fetchBibleVersesOfChapter(int64_t bookId, int64_t chapterId);
};

} // namespace orvel
