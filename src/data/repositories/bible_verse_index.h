#pragma once

#include "models/bible_verse.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <memory>
#include <vector>

namespace orvel {

// The verse file checked once, with where each chapter's verses lie in it, so
// that opening a chapter decodes that chapter's bytes only. The verses and the
// failures are those of parseBibleVerseChapter over the whole text: a text
// with a bad element, and a book with an unreadable chapter number, are simply
// read whole each time, which fails exactly as before.
class BibleVerseIndex {
public:
    [[nodiscard]] static std::shared_ptr<const BibleVerseIndex> build(QByteArray text);
    // The shipped file's index, built at the first call (on the caller's
    // thread, the worker) and kept while the file stays the same.
    [[nodiscard]] static std::shared_ptr<const BibleVerseIndex> shipped();

    [[nodiscard]] std::vector<BibleVerse> chapter(int64_t bookId, int64_t chapterId) const;
    [[nodiscard]] qsizetype chapterCount() const { return m_spans.size(); }

private:
    QByteArray m_text;
    bool m_whole = false;      // no index: every chapter from the whole text
    QSet<qint64> m_wholeBooks; // books read whole (a chapter number there is unreadable)
    // (book, chapter) -> [first byte of its first verse, end of its last one)
    QHash<QPair<qint64, qint64>, QPair<qsizetype, qsizetype>> m_spans;
};

} // namespace orvel
