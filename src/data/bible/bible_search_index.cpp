/*
 * Builds, stores and queries a full-text index over both lines of every verse. open reads the
 * verse file and derives a key from its size, SHA-1 hash and the normaliser's id. When a cached
 * SQLite file has the same format number and key, it is reused; otherwise the verses are parsed
 * into canon order and written to a fresh file, or to an in-memory database, through writeIndex.
 * load then copies every verse's two lines into an original buffer and a folded buffer, addressed
 * by line numbers row*2 and row*2+1. search narrows rows through the FTS5 word and trigram tables
 * when the term has words or trigrams, otherwise scans the folded buffer, and checks every
 * candidate against the text.
 */
#include "bible_search_index.h"

#include "platform/assets.h"
#include "platform/json_reader.h"
#include "repositories/bible_verse_data_provider.h"
#include "utils/bible_verse_util.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <limits>
#include <set>
#include <sqlite3.h>

namespace orvel {

namespace {

// Bumped whenever the stored tables or the folding change: an older file is
// then built again.
constexpr int kFormat = 1;
// The stored file's name inside the cache folder; unfinished builds carry this name plus a random
// part and ".tmp", which is the pattern removeStaleBuilds looks for.
constexpr auto kFileName = "bible-search.sqlite";
// A long term is looked up by this many of its trigrams at most; the text
// check that follows sees the whole term anyway.
constexpr size_t kMaxTrigrams = 24;

// Owns one prepared statement and turns every SQLite failure into a BibleSearchError carrying
// SQLite's message. The statement is finalized in the destructor, so it has to go away before its
// connection is closed.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail("prepare");
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, int64_t value) { check(sqlite3_bind_int64(m_stmt, i, value)); }
    void bind(int i, std::string_view text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may point at a temporary, such
        // as the string matchOf returns in candidates.
        check(sqlite3_bind_text(m_stmt, i, text.data(), int(text.size()), SQLITE_TRANSIENT));
    }
    void bindNull(int i) { check(sqlite3_bind_null(m_stmt, i)); }
    // True while a row is there; throws on an error.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail("step");
    }
    // Steps until done, throwing rows away, then resets so the statement can be run again for the
    // next verse. A reset keeps the old bindings, which is why writeIndex binds every column on
    // each pass.
    void run()
    {
        while (step()) {
        }
        sqlite3_reset(m_stmt);
    }
    [[nodiscard]] int64_t integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    [[nodiscard]] bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    // The view points into SQLite's own buffer and holds only until the next step, reset or
    // finalize; a NULL column gives an empty view.
    [[nodiscard]] std::string_view text(int col) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, col))) : std::string_view();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail("bind");
    }
    [[noreturn]] void fail(const char *what)
    {
        throw BibleSearchError(std::string("bible search index: ") + what + ": " + sqlite3_errmsg(m_db));
    }
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs one or more semicolon-separated statements. SQLite's message for the failing statement is
// used when there is one, else the connection's last error; the message buffer is freed before the
// throw.
void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string what = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw BibleSearchError("bible search index: " + what);
    }
}

struct Connection {
    sqlite3 *db = nullptr;
    Connection() = default;
    // An empty path opens an in-memory database, and FULLMUTEX is added to every open.
    // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed before
    // the throw; a null handle means not even that could be allocated.
    Connection(const QString &path, int flags)
    {
        const QByteArray name = path.isEmpty() ? QByteArray(":memory:") : QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
            const std::string what = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            db = nullptr;
            throw BibleSearchError("bible search index: cannot open: " + what);
        }
    }
    ~Connection() { sqlite3_close(db); }
    Connection(Connection &&other) noexcept : db(std::exchange(other.db, nullptr)) {}
    // Swapping hands this object's old handle to `other`, which closes it when it goes away.
    Connection &operator=(Connection &&other) noexcept
    {
        std::swap(db, other.db);
        return *this;
    }
    // After release the Connection closes nothing; the new owner, here the index's destructor,
    // must close the handle.
    sqlite3 *release() { return std::exchange(db, nullptr); }
};

// What the stored index was built from. A same-sized edit changes the hash;
// the hash is cheap next to building (a few milliseconds for the shipped file).
QByteArray sourceKey(const QByteArray &verseFile, const TextNormalizer &normalize)
{
    // Example: a 5-byte file gives "5:", then 40 hex digits of SHA-1, ":" and the normaliser's id.
    // A change of normaliser alone therefore also makes the stored file stale.
    return QByteArray::number(verseFile.size()) + ':' +
           QCryptographicHash::hash(verseFile, QCryptographicHash::Sha1).toHex() + ':' + normalize.id.toUtf8();
}

// One element of the verse file: `first` is its "con" line and `second` its "conEsv" line, when
// present.
struct SourceVerse {
    int book = 0;
    int chapter = 0;
    int verse = 0;
    std::string first;
    std::optional<std::string> second;
};

// Narrows a parsed chapter or verse number to int. A negative value or one above INT_MAX is
// rejected with a VerseNumberError naming the field and quoting the text.
int rowNumber(std::string_view text, const char *what)
{
    const int64_t n = verseNumber(text, what);
    if (n < 0 || n > std::numeric_limits<int>::max())
        throw VerseNumberError(std::string("verse ") + what + " \"" + std::string(text) + "\" is out of range");
    return int(n);
}

// Collects the elements and then sorts them by book, chapter and verse. stable_sort keeps elements
// with the same place in file order, each as its own row. The position in this sorted vector
// becomes the verse id and both FTS5 rowids, and rowRange's binary search on book relies on this
// order.
std::vector<SourceVerse> readVerses(const QByteArray &text)
{
    std::vector<SourceVerse> verses;
    // The same checks as the chapter pages make of every element.
    forEachVerseChecked(text, [&](const JsonObject &o, size_t, int64_t book, std::string_view chapter) {
        SourceVerse v;
        if (book < 0 || book > std::numeric_limits<int>::max())
            throw VerseNumberError("verse book " + std::to_string(book) + " is out of range");
        v.book = int(book);
        v.chapter = rowNumber(chapter, "chapter");
        v.verse = rowNumber(o.requiredTextView("verse"), "verse");
        v.first = std::string(o.requiredTextView("con"));
        if (auto second = o.optionalTextView("conEsv"))
            v.second = std::string(*second);
        verses.push_back(std::move(v));
    });
    std::stable_sort(verses.begin(), verses.end(), [](const SourceVerse &a, const SourceVerse &b) {
        return std::tie(a.book, a.chapter, a.verse) < std::tie(b.book, b.chapter, b.verse);
    });
    return verses;
}

// The line brought to one script, or nothing when the normaliser keeps it.
std::optional<std::string> normalized(const std::string &line, const TextNormalizer &normalize)
{
    if (normalize.isIdentity())
        return std::nullopt;
    const QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    const QString out = normalize(text);
    // An unchanged line gives nullopt, so ncon or nesv is stored as NULL, and load then folds the
    // original line instead.
    if (out == text)
        return std::nullopt;
    return out.toStdString();
}

// Writes the whole index into an empty database.
void writeIndex(sqlite3 *db, const std::vector<SourceVerse> &verses, const QByteArray &key,
                const TextNormalizer &normalize)
{
    // A half-written file is never used: it is renamed into place only when
    // complete, so it needs no journal. Large pages and a cache that holds
    // the whole file make the trigram index's many terms cheaper to write.
    exec(db, "PRAGMA page_size=16384; PRAGMA cache_size=-65536;"
             "PRAGMA journal_mode=OFF; PRAGMA synchronous=NORMAL; BEGIN;"
             "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
             "CREATE TABLE verse(id INTEGER PRIMARY KEY, book INTEGER NOT NULL, chapter INTEGER NOT NULL,"
             " verse INTEGER NOT NULL, con TEXT NOT NULL, esv TEXT, ncon TEXT, nesv TEXT);"
             // Both take text already folded and split (see appendWordRuns):
             // the words are separated by spaces, which the ascii tokenizer
             // splits at and nowhere else; the trigrams are of Chinese text
             // alone. A term is looked up as an AND of its words and
             // trigrams, which needs no positions (detail=none).
             "CREATE VIRTUAL TABLE verse_words USING fts5(t, content='', detail=none, columnsize=0,"
             " tokenize='ascii');"
             "CREATE VIRTUAL TABLE verse_grams USING fts5(t, content='', detail=none, columnsize=0,"
             " tokenize='trigram case_sensitive 1');");
    // Verse id, words rowid and grams rowid are all `i`, the verse's position in canon order, so a
    // match in either FTS5 table maps straight to a row of m_rows.
    Statement verse(db, "INSERT INTO verse(id, book, chapter, verse, con, esv, ncon, nesv) VALUES(?,?,?,?,?,?,?,?)");
    Statement words(db, "INSERT INTO verse_words(rowid, t) VALUES(?,?)");
    Statement grams(db, "INSERT INTO verse_grams(rowid, t) VALUES(?,?)");
    std::string folded;
    std::string split;
    for (size_t i = 0; i < verses.size(); ++i) {
        const SourceVerse &v = verses[i];
        const auto firstN = normalized(v.first, normalize);
        const auto secondN = v.second ? normalized(*v.second, normalize) : std::nullopt;
        verse.bind(1, int64_t(i));
        verse.bind(2, v.book);
        verse.bind(3, v.chapter);
        verse.bind(4, v.verse);
        verse.bind(5, v.first);
        // A verse without "conEsv" stores NULL, which load reads back as hasSecond = false.
        v.second ? verse.bind(6, *v.second) : verse.bindNull(6);
        firstN ? verse.bind(7, *firstN) : verse.bindNull(7);
        secondN ? verse.bind(8, *secondN) : verse.bindNull(8);
        verse.run();

        // The two lines, one after the other.
        folded.clear();
        // The indexed text is the normalised line when there is one, otherwise the original, in
        // folded form; the newline keeps the end of the first line apart from the start of the
        // second.
        appendFolded(folded, firstN ? *firstN : v.first);
        folded.push_back('\n');
        if (v.second)
            appendFolded(folded, secondN ? *secondN : *v.second);
        split.clear();
        // The same folded text feeds both tables: space-separated word runs go to verse_words, and
        // the Chinese characters alone go to verse_grams.
        appendWordRuns(split, folded);
        words.bind(1, int64_t(i));
        words.bind(2, split);
        words.run();
        split.clear();
        appendIdeographs(split, folded);
        grams.bind(1, int64_t(i));
        grams.bind(2, split);
        grams.run();
    }
    // The key and user_version are written last, inside the same transaction as the rows, and
    // storedKeyMatches requires both before it reuses a file.
    Statement meta(db, "INSERT INTO meta(key, value) VALUES(?,?)");
    meta.bind(1, "source");
    meta.bind(2, std::string_view(key.constData(), size_t(key.size())));
    meta.run();
    exec(db, (QByteArray("PRAGMA user_version=") + QByteArray::number(kFormat) + ";COMMIT;").constData());
}

// Temporary files of builds that never finished.
void removeStaleBuilds(const QDir &dir)
{
    // Only temporary files untouched for an hour are removed, so a build that is still being
    // written is left alone.
    const auto old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo &info : dir.entryInfoList({QString::fromLatin1(kFileName) + QStringLiteral(".*.tmp")}, QDir::Files)) {
        if (info.lastModified() < old)
            QFile::remove(info.absoluteFilePath());
    }
}

// Builds the index into a new file beside `target` and moves it into place.
// Returns false when the folder cannot take it.
bool buildFile(const QString &target, const std::vector<SourceVerse> &verses, const QByteArray &key,
               const TextNormalizer &normalize)
{
    // A folder that cannot be made, a temporary file that cannot be opened or a failed rename
    // returns false, and open then builds in memory. A SQLite error inside writeIndex throws
    // instead.
    const QDir dir = QFileInfo(target).absoluteDir();
    if (!QDir().mkpath(dir.absolutePath()))
        return false;
    removeStaleBuilds(dir);
    // The temporary file lives in the target's folder, so the rename stays on one filesystem. It
    // is opened and closed only to reserve a unique name, which SQLite then opens as its database.
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX.tmp"));
    if (!temp.open())
        return false;
    temp.close();
    {
        // The connection closes at the end of this block, before the rename, so the moved file is
        // complete. If writeIndex throws, `temp` still auto-removes the half-written file.
        Connection c(temp.fileName(), SQLITE_OPEN_READWRITE);
        writeIndex(c.db, verses, key, normalize);
    }
    // rename(2) replaces the old file in one step: a reader has the old or the new.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // Once renamed, the temporary name no longer exists, so auto-remove is switched off and
    // QTemporaryFile leaves the path alone.
    temp.setAutoRemove(false);
    return true;
}

// Returns false for a wrong format number or key, which open treats as a stale file. A missing
// table or a damaged file throws from Statement instead, and open catches that as well.
bool storedKeyMatches(sqlite3 *db, const QByteArray &key)
{
    Statement version(db, "PRAGMA user_version");
    if (!version.step() || version.integer(0) != kFormat)
        return false;
    Statement meta(db, "SELECT value FROM meta WHERE key = 'source'");
    if (!meta.step() || meta.text(0) != std::string_view(key.constData(), size_t(key.size())))
        return false;
    // Reaches both indexes, which a damaged file may not have.
    Statement words(db, "SELECT rowid FROM verse_words WHERE verse_words MATCH 'abc' LIMIT 1");
    (void)words.step();
    Statement grams(db, "SELECT rowid FROM verse_grams WHERE verse_grams MATCH '\"abc\"' LIMIT 1");
    (void)grams.step();
    return true;
}

} // namespace

// Public only so that make_shared can construct the index inside open.
BibleSearchIndex::BibleSearchIndex() = default;

BibleSearchIndex::~BibleSearchIndex()
{
    // Closes the handle that open moved in; sqlite3_close accepts null, for an index that never
    // received one.
    sqlite3_close(m_db);
}

std::shared_ptr<const BibleSearchIndex> BibleSearchIndex::open(const BibleSearchSource &source,
                                                               std::shared_ptr<const BibleCanon> canon)
{
    QFile file(source.versePath);
    if (!file.open(QIODevice::ReadOnly))
        throw AssetError(("cannot read " + source.versePath + ": " + file.errorString()).toStdString());
    // The whole file is read before anything else, because the key hashes all of its bytes.
    QByteArray text = file.readAll();
    file.close();
    const QByteArray key = sourceKey(text, source.normalize);

    auto index = std::make_shared<BibleSearchIndex>();
    index->m_canon = std::move(canon);
    index->m_normalize = source.normalize;
    // An empty cache folder gives an empty target, which skips both the reuse check and the build
    // into a file.
    const QString target = source.cacheDir.isEmpty() ? QString() : QDir(source.cacheDir).filePath(QString::fromLatin1(kFileName));

    // The stored index when it is there, whole and built from this text.
    if (!target.isEmpty() && QFileInfo::exists(target)) {
        try {
            Connection c(target, SQLITE_OPEN_READONLY);
            if (storedKeyMatches(c.db, key)) {
                // The handle is moved into the index before load, so if load throws, the cleanup
                // after the catch closes it through m_db; `c` holds nothing by then.
                index->m_db = c.release();
                index->load();
                index->m_filePath = target;
                return index;
            }
        } catch (const BibleSearchError &) {
            // Damaged or unreadable: built again below.
        }
        // Drops whatever a failed reuse left behind, the handle and any rows load had read, so the
        // build below starts empty.
        sqlite3_close(std::exchange(index->m_db, nullptr));
        index->m_rows.clear();
    }

    // Room for kJsonPadding more bytes is reserved only after hashing, so the key covers the
    // file's bytes alone.
    text.reserve(text.size() + kJsonPadding);
    const auto verses = readVerses(text);
    // The raw text is freed once parsed, so it is not held while the build writes SQLite pages.
    text = QByteArray();
    // Set whenever this open builds, including the in-memory fallback.
    index->m_built = true;
    if (!target.isEmpty() && buildFile(target, verses, key, source.normalize)) {
        // The renamed file is reopened read-only, just as a reused file would be.
        Connection c(target, SQLITE_OPEN_READONLY);
        index->m_db = c.release();
        index->m_filePath = target;
    } else {
        // No cache folder, or one that cannot be written: this run only.
        Connection c(QString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
        // The in-memory database is written through the same writeIndex, so searching behaves the
        // same; only filePath stays empty.
        writeIndex(c.db, verses, key, source.normalize);
        index->m_db = c.release();
    }
    index->load();
    return index;
}

void BibleSearchIndex::load()
{
    Statement count(m_db, "SELECT count(*) FROM verse");
    // A table that returns no count row is taken as zero rows.
    const size_t n = count.step() ? size_t(count.integer(0)) : 0;
    m_rows.clear();
    m_rows.reserve(n);
    m_search.clear();
    m_original.clear();
    m_searchStart.clear();
    m_originalStart.clear();
    m_searchStart.reserve(2 * n + 1);
    m_originalStart.reserve(2 * n + 1);

    Statement rows(m_db, "SELECT id, book, chapter, verse, con, esv, ncon, nesv FROM verse ORDER BY id");
    auto addLine = [&](std::string_view original, std::string_view normal) {
        m_originalStart.push_back(uint32_t(m_original.size()));
        m_original.append(original);
        m_original.push_back('\0');
        m_searchStart.push_back(uint32_t(m_search.size()));
        appendFolded(m_search, normal);
        m_search.push_back('\0');
    };
    while (rows.step()) {
        // The trigram index names verses by their place in canon order.
        if (rows.integer(0) != int64_t(m_rows.size()))
            throw BibleSearchError("bible search index: verse rows out of order");
        Row row;
        row.book = int(rows.integer(1));
        row.chapter = int(rows.integer(2));
        row.verse = int(rows.integer(3));
        row.hasSecond = !rows.isNull(5);
        m_rows.push_back(row);
        // The folded text comes from the stored normalised column when present, else from the
        // original. A NULL second line reads as an empty view, giving an empty but present line.
        addLine(rows.text(4), rows.isNull(6) ? rows.text(4) : rows.text(6));
        addLine(rows.text(5), rows.isNull(7) ? rows.text(5) : rows.text(7));
    }
    // Line offsets are stored as uint32_t, so a buffer larger than that range is rejected.
    if (m_original.size() > std::numeric_limits<uint32_t>::max() || m_search.size() > std::numeric_limits<uint32_t>::max())
        throw BibleSearchError("bible search index: text too large");
    m_originalStart.push_back(uint32_t(m_original.size()));
    m_searchStart.push_back(uint32_t(m_search.size()));
    // Held as long as the index is open: no room left over from growing.
    m_original.shrink_to_fit();
    m_search.shrink_to_fit();
}

std::string_view BibleSearchIndex::searchLine(size_t line) const
{
    // The next line's start less one leaves out the NUL after each line. Example: starts 0 and 6
    // give substr(0, 5); an empty line gives length zero.
    return std::string_view(m_search).substr(m_searchStart[line], m_searchStart[line + 1] - m_searchStart[line] - 1);
}

std::string_view BibleSearchIndex::originalLine(size_t line) const
{
    return std::string_view(m_original)
        .substr(m_originalStart[line], m_originalStart[line + 1] - m_originalStart[line] - 1);
}

// Turns the scope into a half-open range of row indexes by binary search on book, which depends on
// rows being sorted by book. Book scope runs from the first row of bookId to the first row of
// bookId + 1, so an unknown book gives an empty range.
std::pair<size_t, size_t> BibleSearchIndex::rowRange(const BibleSearchQuery &query) const
{
    auto firstOf = [this](int book) {
        return size_t(std::lower_bound(m_rows.begin(), m_rows.end(), book,
                                       [](const Row &r, int b) { return r.book < b; }) -
                      m_rows.begin());
    };
    switch (query.scope) {
    case BibleSearchScope::All:
        break;
    case BibleSearchScope::OldTestament:
        return {0, firstOf(CanonBook::kFirstNewTestamentBook)};
    case BibleSearchScope::NewTestament:
        return {firstOf(CanonBook::kFirstNewTestamentBook), m_rows.size()};
    case BibleSearchScope::Book:
        if (query.bookId == std::numeric_limits<int>::max())
            return {m_rows.size(), m_rows.size()};
        return {firstOf(query.bookId), firstOf(query.bookId + 1)};
    }
    // A scope value outside the listed ones searches every row.
    return {0, m_rows.size()};
}

std::optional<std::vector<uint32_t>> BibleSearchIndex::candidates(const SearchTerm &term, size_t first,
                                                                   size_t last) const
{
    // Each piece an FTS5 string (a quote doubled), so no part of a term is
    // ever read as query syntax.
    auto matchOf = [](const std::set<std::string> &pieces) {
        // Example: the pieces cd and a"b (the set sorts them) become "a""b" AND "cd".
        std::string match;
        for (const auto &piece : pieces) {
            if (!match.empty())
                match += " AND ";
            match += '"';
            for (const char c : piece) {
                match += c;
                if (c == '"')
                    match += '"';
            }
            match += '"';
        }
        return match;
    };
    std::set<std::string> trigrams;
    for (const std::string &run : term.ideographRuns()) {
        std::vector<size_t> starts;
        // `starts` holds the byte offset of each UTF-8 character, found as the bytes that are not
        // continuation bytes (10xxxxxx), plus the run's end. A run of n characters therefore has
        // n+1 entries and n-2 trigrams.
        for (size_t i = 0; i < run.size(); ++i) {
            if ((static_cast<unsigned char>(run[i]) & 0xC0) != 0x80)
                starts.push_back(i);
        }
        starts.push_back(run.size());
        if (starts.size() < 4)
            continue; // under three characters: no trigram
        const size_t count = starts.size() - 3;
        // Keeps about kMaxTrigrams evenly spaced trigrams and always adds the last one, so the
        // run's end is covered. Example: 30 characters give count 28 and step (28+23)/24 = 2, so k
        // = 0, 2, …, 26 gives 14 trigrams, plus the one at 27. A 3-character run inserts the same
        // trigram twice, and the set keeps one.
        const size_t step = std::max<size_t>(1, (count + kMaxTrigrams - 1) / kMaxTrigrams);
        for (size_t k = 0; k < count; k += step)
            trigrams.insert(run.substr(starts[k], starts[k + 3] - starts[k]));
        trigrams.insert(run.substr(starts[count - 1], starts[count + 2] - starts[count - 1]));
    }
    const std::set<std::string> words(term.words().begin(), term.words().end());
    if (words.empty() && trigrams.empty())
        return std::nullopt;

    // Both lookups run under the lock, because concurrent searches share the one connection.
    std::lock_guard lock(m_dbMutex);
    auto lookUp = [&](const char *table, const std::set<std::string> &pieces) {
        const std::string sql =
            std::string("SELECT rowid FROM ") + table + " WHERE " + table + " MATCH ?1 AND rowid BETWEEN ?2 AND ?3";
        Statement query(m_db, sql.c_str());
        query.bind(1, matchOf(pieces));
        query.bind(2, int64_t(first));
        // BETWEEN is inclusive, hence last - 1 for the half-open row range.
        query.bind(3, int64_t(last) - 1);
        std::vector<uint32_t> ids;
        while (query.step())
            ids.push_back(uint32_t(query.integer(0)));
        // Sorted so the trigram and word lists can be intersected with set_intersection.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    if (trigrams.empty())
        return lookUp("verse_words", words);
    // With trigrams, a row must hold every trigram and, when there are words, every word as well.
    std::vector<uint32_t> ids = lookUp("verse_grams", trigrams);
    if (!words.empty()) {
        const std::vector<uint32_t> withWords = lookUp("verse_words", words);
        std::vector<uint32_t> both;
        std::set_intersection(ids.begin(), ids.end(), withWords.begin(), withWords.end(), std::back_inserter(both));
        ids = std::move(both);
    }
    return ids;
}

// Converts byte ranges in the folded line into UTF-16 offsets, the unit QString ranges use. If the
// normaliser changed the line's length, those offsets count positions in the converted text. Each
// range is then mapped back to the original by binary search over the converted lengths of the
// original's prefixes, and each prefix is converted at most once.
std::vector<TextRange> BibleSearchIndex::toRanges(size_t line, const std::vector<std::pair<size_t, size_t>> &bytes) const
{
    std::vector<TextRange> ranges;
    ranges.reserve(bytes.size());
    const std::string_view searched = searchLine(line);
    for (const auto &[at, length] : bytes) {
        const int start = utf16Length(searched.substr(0, at));
        ranges.push_back({start, utf16Length(searched.substr(at, length))});
    }
    const std::string_view original = originalLine(line);
    // The identity normaliser, or equal UTF-16 lengths, is taken to mean the folded offsets
    // already fit the original.
    if (m_normalize.isIdentity() || utf16Length(searched) == utf16Length(original))
        return ranges;

    // A conversion that changed the text's length: find the original's piece
    // whose conversion covers each range.
    const QString text = QString::fromUtf8(original.data(), qsizetype(original.size()));
    // -1 marks a prefix length not yet converted; index k is the prefix of k original characters.
    std::vector<int> converted(size_t(text.size()) + 1, -1);
    auto convertedLength = [&](int k) {
        int &cached = converted[size_t(k)];
        if (cached < 0)
            cached = int(m_normalize(text.left(k)).size());
        return cached;
    };
    for (TextRange &r : ranges) {
        int lo = 0;
        int hi = int(text.size());
        // Last prefix whose conversion ends at or before the range's start.
        while (lo < hi) {
            // Rounding up makes `lo = mid` always move, so the loop ends.
            const int mid = (lo + hi + 1) / 2;
            if (convertedLength(mid) <= r.start)
                lo = mid;
            else
                hi = mid - 1;
        }
        const int start = lo;
        // First prefix whose conversion reaches the range's end.
        lo = start;
        hi = int(text.size());
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (convertedLength(mid) >= r.start + r.length)
                hi = mid;
            else
                lo = mid + 1;
        }
        // Example: prefixes 0 to 6 convert to lengths 0, 1, 2, 3, 5, 6, 7 and the range is {5, 2}.
        // The last prefix with length ≤ 5 is 4, and the first with length ≥ 7 is 6, so the range
        // becomes {4, 2}.
        r = {start, std::max(lo - start, 0)};
    }
    return ranges;
}

// The index and the scan only propose rows; this runs the term's own match on the folded first
// line, and on the second only when the first had none. `found` is thread_local, so concurrent
// searches each reuse their own buffer across rows.
bool BibleSearchIndex::matches(const SearchTerm &term, size_t row) const
{
    thread_local std::vector<std::pair<size_t, size_t>> found;
    found.clear();
    term.findIn(searchLine(2 * row), found);
    if (found.empty())
        term.findIn(searchLine(2 * row + 1), found);
    return !found.empty();
}

BibleSearchHit BibleSearchIndex::hit(const SearchTerm &term, size_t row) const
{
    const Row &r = m_rows[row];
    BibleSearchHit hit;
    hit.bookId = r.book;
    hit.chapter = r.chapter;
    hit.verse = r.verse;
    // A book missing from the canon, or an index with no canon, shows the book's number instead of
    // a name. A heading row (verse 0) gets only book and chapter.
    const CanonBook *book = m_canon ? m_canon->book(r.book) : nullptr;
    const QString name = book ? book->name : QString::number(r.book);
    hit.reference = r.verse > 0 ? QStringLiteral("%1 %2:%3").arg(name).arg(r.chapter).arg(r.verse)
                                : QStringLiteral("%1 %2").arg(name).arg(r.chapter);
    const std::string_view text = originalLine(2 * row);
    hit.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (r.hasSecond) {
        const std::string_view second = originalLine(2 * row + 1);
        hit.secondText = QString::fromUtf8(second.data(), qsizetype(second.size()));
    }
    std::vector<std::pair<size_t, size_t>> found;
    term.findIn(searchLine(2 * row), found);
    hit.textRanges = toRanges(2 * row, found);
    found.clear();
    // For a verse without a second line this searches an empty line, so secondTextRanges is empty
    // while secondText stays unset.
    term.findIn(searchLine(2 * row + 1), found);
    hit.secondTextRanges = toRanges(2 * row + 1, found);
    return hit;
}

BibleSearchResult BibleSearchIndex::search(const BibleSearchQuery &query) const
{
    BibleSearchResult result;
    // The result keeps the index alive through shared_from_this, which requires the index to be
    // owned by a shared_ptr, as open makes it.
    result.m_index = shared_from_this();
    auto term = std::make_shared<const SearchTerm>(query.term, m_normalize);
    result.m_term = term;
    // An empty term finds nothing, and an empty scope range likewise returns no rows.
    if (term->isEmpty())
        return result;
    const auto [first, last] = rowRange(query);
    if (first >= last)
        return result;

    try {
        if (const auto rows = candidates(*term, first, last)) {
            for (const uint32_t row : *rows) {
                // Ids outside m_rows are skipped, and each remaining row is checked against the
                // text.
                if (row < m_rows.size() && matches(*term, row))
                    result.m_rows.push_back(row);
            }
            return result;
        }
    } catch (const BibleSearchError &error) {
        // The stored indexes only narrow the search: the scan below finds the same.
        std::fprintf(stderr, "%s\n", error.what());
        // Any rows gathered before the error are dropped, so the scan starts from nothing.
        result.m_rows.clear();
    }
    // One or two Chinese characters, or punctuation alone: one pass over the
    // folded text, each place found checked in its verse.
    const std::string &needle = term->text();
    const char *pool = m_search.data();
    // The scan covers only the scope's bytes: from the first line of row `first` to the first line
    // of row `last`.
    size_t pos = m_searchStart[2 * first];
    const size_t end = m_searchStart[2 * last];
    size_t row = first;
    while (pos < end) {
        const void *found = memmem(pool + pos, end - pos, needle.data(), needle.size());
        if (!found)
            break;
        const size_t at = size_t(static_cast<const char *>(found) - pool);
        // Moves `row` forward to the verse whose two lines contain the match; rows are only ever
        // passed in increasing order.
        while (m_searchStart[2 * (row + 1)] <= at)
            ++row;
        if (matches(*term, row))
            result.m_rows.push_back(uint32_t(row));
        // The scan resumes at the next row's start, so a verse with many occurrences is checked
        // and added once, and the rows stay in canon order.
        pos = m_searchStart[2 * (row + 1)];
    }
    return result;
}

BibleSearchHit BibleSearchResult::hit(int i) const
{
    // at() throws std::out_of_range for an index outside 0 to count() - 1.
    return m_index->hit(*m_term, m_rows.at(size_t(i)));
}

std::vector<BibleSearchHit> BibleSearchResult::hits(int from, int n) const
{
    std::vector<BibleSearchHit> out;
    // Example: with count() 10, hits(8, 5) gives hits 8 and 9; a negative `from` starts at 0.
    const int end = n < 0 ? count() : std::min(count(), from + n);
    for (int i = std::max(from, 0); i < end; ++i)
        out.push_back(hit(i));
    return out;
}

} // namespace orvel
