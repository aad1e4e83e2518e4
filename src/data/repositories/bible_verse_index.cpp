#include "bible_verse_index.h"

#include "platform/assets.h"
#include "repositories/bible_verse_data_provider.h"
#include "utils/bible_verse_util.h"

#include <QFile>
#include <sys/stat.h>
#include <algorithm>
#include <mutex>

namespace orvel {

namespace {

// Where each element object of a top-level JSON array starts and ends, found
// with a scan that knows strings and escapes. Empty when the text is not such
// an array of objects (the checked walk then reports what is wrong).
std::vector<QPair<qsizetype, qsizetype>> objectSpans(const QByteArray &text)
{
    std::vector<QPair<qsizetype, qsizetype>> spans;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype start = -1;
    const char *data = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char c = data[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (depth == 1 && c == '{')
                start = i;
            ++depth;
            break;
        case ']':
        case '}':
            --depth;
            if (depth == 1 && c == '}' && start >= 0) {
                spans.emplace_back(start, i + 1);
                start = -1;
            }
            break;
        default:
            break;
        }
    }
    return spans;
}

} // namespace

std::shared_ptr<const BibleVerseIndex> BibleVerseIndex::build(QByteArray text)
{
    auto index = std::make_shared<BibleVerseIndex>();
    try {
        const auto spans = objectSpans(text);
        size_t count = 0;
        // The same checked walk a chapter open does; it sees every element.
        forEachVerseChecked(text, [&](const JsonObject &, size_t i, int64_t book, std::string_view chapterText) {
            ++count;
            int64_t chapter = 0;
            try {
                chapter = verseNumber(chapterText, "chapter");
            } catch (const VerseNumberError &) {
                index->m_wholeBooks.insert(book);
                return;
            }
            if (i >= spans.size())
                return;
            auto &span = index->m_spans[qMakePair(qint64(book), qint64(chapter))];
            if (span.second == 0)
                span = spans[i];
            else
                span = qMakePair(std::min(span.first, spans[i].first), std::max(span.second, spans[i].second));
        });
        // A scan that saw other elements than the parser did is not trusted.
        if (spans.size() != count)
            index->m_whole = true;
    } catch (...) {
        index->m_whole = true;
    }
    if (index->m_whole)
        index->m_spans.clear();
    index->m_text = std::move(text);
    return index;
}

std::vector<BibleVerse> BibleVerseIndex::chapter(int64_t bookId, int64_t chapterId) const
{
    if (m_whole || m_wholeBooks.contains(bookId))
        return parseBibleVerseChapter(m_text, bookId, chapterId);
    const auto it = m_spans.constFind(qMakePair(qint64(bookId), qint64(chapterId)));
    if (it == m_spans.constEnd())
        return {};
    // The chapter's stretch as an array of its own; verses of other chapters
    // inside it are left out by the walk, as in the whole file.
    QByteArray slice;
    const qsizetype length = it->second - it->first;
    slice.reserve(length + 2 + kJsonPadding);
    slice.append('[');
    slice.append(m_text.constData() + it->first, length);
    slice.append(']');
    return parseBibleVerseChapter(slice, bookId, chapterId);
}

std::shared_ptr<const BibleVerseIndex> BibleVerseIndex::shipped()
{
    static std::mutex mutex;
    static std::shared_ptr<const BibleVerseIndex> cached;
    static QString cachedKey;
    const QString name = QStringLiteral("assets/bible_verse.json");
    const QString path = Assets::path(name);
    // A changed or replaced file (a maintainer's rebuild) is read again.
    QString key;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        key = QStringLiteral("%1|%2|%3|%4|%5.%6")
                  .arg(path)
                  .arg(qulonglong(st.st_dev))
                  .arg(qulonglong(st.st_ino))
                  .arg(qlonglong(st.st_size))
                  .arg(qlonglong(st.st_mtim.tv_sec))
                  .arg(qlonglong(st.st_mtim.tv_nsec));
    std::lock_guard lock(mutex);
    if (cached && !key.isEmpty() && cachedKey == key)
        return cached;
    auto index = build(Assets::readNow(name));
    cached = index;
    cachedKey = key;
    return index;
}

} // namespace orvel
