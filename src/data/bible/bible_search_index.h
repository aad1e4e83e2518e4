#pragma once

#include "bible/bible_canon.h"
#include "bible/bible_text_match.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace orvel {

class BibleSearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class BibleSearchScope {
    All,           // 全部
    OldTestament,  // 旧约: books 1 to 39
    NewTestament,  // 新约: books 40 and on
    Book,          // 本书: one book
};

struct BibleSearchQuery {
    QString term;
    BibleSearchScope scope = BibleSearchScope::All;
    int bookId = 0; // for BibleSearchScope::Book
};

struct BibleSearchHit {
    int bookId = 0;
    int chapter = 0;
    int verse = 0;       // 0: the chapter's heading row
    QString reference;   // "创世记 1:3"; a heading row is its chapter, "诗篇 3"
    QString text;        // first line ("con")
    std::optional<QString> secondText; // second line ("conEsv"), when the file has it
    // Where the term stands in `text` and in `secondText`.
    std::vector<TextRange> textRanges;
    std::vector<TextRange> secondTextRanges;
};

class BibleSearchIndex;

// The verses a search found, in canon order (book, chapter, verse). A hit's
// texts and ranges are built when it is asked for, so a term found in most
// verses costs no more than the finding.
class BibleSearchResult {
public:
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    // 0 <= i < count().
    [[nodiscard]] BibleSearchHit hit(int i) const;
    // Hits [from, from + n), or to the end when n is negative.
    [[nodiscard]] std::vector<BibleSearchHit> hits(int from = 0, int n = -1) const;

private:
    friend class BibleSearchIndex;
    std::shared_ptr<const BibleSearchIndex> m_index;
    std::shared_ptr<const SearchTerm> m_term;
    std::vector<uint32_t> m_rows;
};

// Where an index comes from and where it is kept.
struct BibleSearchSource {
    QString versePath; // the verse file ("bible_verse.json")
    QString cacheDir;  // folder of the stored index; empty: kept in memory only
    TextNormalizer normalize;
};

// Full-text search over both lines of every verse. The verses are kept in a
// SQLite file in the cache folder: a table of the verses in canon order and
// two FTS5 indexes of their text, brought to one script and folded: one of
// the words (runs of letters and digits of scripts that space their words),
// one of trigrams of the Chinese text. A term is looked up by its words and
// its runs of three Chinese characters or more; one with neither (one or two
// Chinese characters, which a trigram index cannot find, or punctuation) is
// a plain scan of the folded text, which the open index holds in memory.
// What an index finds is then checked against the text, so it only narrows.
// The stored file is built again when the verse file changes (size and
// hash), when the normaliser changes, or when it cannot be read.
//
// Opening and searching read files and may take a moment: call them on the
// worker. A search may run on any thread, also while another one runs.
class BibleSearchIndex : public std::enable_shared_from_this<BibleSearchIndex> {
public:
    // Throws AssetError when the verse file cannot be read, JsonError when it
    // is malformed, BibleSearchError when SQLite fails on an index it built.
    [[nodiscard]] static std::shared_ptr<const BibleSearchIndex> open(const BibleSearchSource &source,
                                                                      std::shared_ptr<const BibleCanon> canon);
    ~BibleSearchIndex();
    BibleSearchIndex(const BibleSearchIndex &) = delete;
    BibleSearchIndex &operator=(const BibleSearchIndex &) = delete;

    [[nodiscard]] BibleSearchResult search(const BibleSearchQuery &query) const;

    [[nodiscard]] int verseCount() const { return int(m_rows.size()); }
    // Whether this open built the stored index (rather than reusing it).
    [[nodiscard]] bool wasBuilt() const { return m_built; }
    // The stored file, empty when the index lives in memory only.
    [[nodiscard]] const QString &filePath() const { return m_filePath; }

    BibleSearchIndex(); // use open()

private:
    struct Row {
        int book = 0;
        int chapter = 0;
        int verse = 0;
        bool hasSecond = false;
    };
    // Lines are numbered row * 2 (first line) and row * 2 + 1 (second line).
    [[nodiscard]] std::string_view searchLine(size_t line) const;
    [[nodiscard]] std::string_view originalLine(size_t line) const;
    [[nodiscard]] std::pair<size_t, size_t> rowRange(const BibleSearchQuery &query) const;
    // Rows the stored indexes hold the term's words and trigrams in, or
    // nothing when the term has neither.
    [[nodiscard]] std::optional<std::vector<uint32_t>> candidates(const SearchTerm &term, size_t first,
                                                                  size_t last) const;
    [[nodiscard]] bool matches(const SearchTerm &term, size_t row) const;
    [[nodiscard]] BibleSearchHit hit(const SearchTerm &term, size_t row) const;
    [[nodiscard]] std::vector<TextRange> toRanges(size_t line, const std::vector<std::pair<size_t, size_t>> &bytes) const;
    friend class BibleSearchResult;
    void load();

    sqlite3 *m_db = nullptr;
    mutable std::mutex m_dbMutex; // one statement at a time on the connection
    std::shared_ptr<const BibleCanon> m_canon;
    TextNormalizer m_normalize;
    std::vector<Row> m_rows;
    // Every line's text, one after another, each followed by a NUL.
    std::string m_search;   // brought to one script and folded
    std::string m_original; // as the file has it
    std::vector<uint32_t> m_searchStart;   // per line, then the end
    std::vector<uint32_t> m_originalStart;
    QString m_filePath;
    bool m_built = false;
};

} // namespace orvel
