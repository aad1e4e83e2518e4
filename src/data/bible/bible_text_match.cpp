/*
 * Case-folds UTF-8 text so that every character keeps its UTF-16 width, which lets a byte offset
 * found in folded text be turned back into a QString offset with utf16Length. A small decoder and
 * encoder walk code points. classify sorts each code point into word characters, letters of
 * unspaced scripts, or other characters, and forEachRun groups the longest runs of one class.
 * SearchTerm trims, normalises and folds a query once, then splits it into word runs and ideograph
 * runs with the same classes that appendWordRuns and appendIdeographs use to build index text.
 * findIn scans a folded line, keeping hits whose word-character ends meet a boundary.
 */
#include "bible_text_match.h"

#include <QChar>
#include <cstring>

namespace orvel {

namespace {

// Decodes the code point at `i` and moves past it. The texts are valid UTF-8
// (the JSON reader and QString make sure); a stray byte reads as U+FFFD.
char32_t decodeAt(std::string_view s, size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte announces how many continuation bytes follow and supplies the first payload
    // bits. For example, "é" is C3 A9: 0xC3 matches 110xxxxx, so extra is 1 and c starts as 0x03.
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        // A continuation byte read on its own, or a byte of 0xF8 and above, is consumed alone and
        // read as U+FFFD.
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the string consumes the rest of it, so a caller's loop
    // still ends.
    if (i + size_t(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded next
            // as a fresh start.
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits. Continuing the example: (0x03 << 6) | (0xA9 &
        // 0x3F) = 0xC0 | 0x29 = 0xE9.
        c = (c << 6) | (b & 0x3F);
    }
    i += size_t(extra) + 1;
    return c;
}

// The code point that ends just before `end`.
char32_t decodeBefore(std::string_view s, size_t end)
{
    // Steps back over at most three continuation bytes to reach a lead byte, and stops at index 0.
    // findIn only calls this with a position above 0.
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    size_t i = start;
    return decodeAt(s, i);
}

// This is the inverse of decodeAt, picking the shortest form from the value. For example, U+00E9
// gives 0xC3 0xA9.
void encode(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

enum class CharClass {
    Word,      // a letter or digit of a script that spaces its words
    Ideograph, // a letter or digit of one that does not (Chinese)
    Other,     // white space, punctuation, symbols
};

CharClass classify(char32_t c)
{
    // ASCII is decided without Qt: only digits and Latin letters are Word, so an apostrophe, an
    // underscore or a hyphen splits words.
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? CharClass::Word
                                                                                            : CharClass::Other;
    // Marks are kept with letters so that an accent stays inside its word's run instead of
    // breaking it.
    if (!QChar::isLetterOrNumber(c) && !QChar::isMark(c))
        return CharClass::Other;
    // Scripts listed here do not separate words with spaces, so their text is matched as plain
    // substrings. Every other script is Word.
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Hangul:
    case QChar::Script_Yi:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return CharClass::Ideograph;
    default:
        return CharClass::Word;
    }
}

bool isWordChar(char32_t c)
{
    return classify(c) == CharClass::Word;
}

// Calls `run(start, end)` for each longest run of characters of one class.
template <typename Run>
void forEachRun(std::string_view text, CharClass wanted, Run &&run)
{
    size_t i = 0;
    size_t runStart = std::string_view::npos;
    while (i < text.size()) {
        const size_t at = i;
        // `at` keeps the offset from before decodeAt moves i. A run therefore starts on its first
        // character's lead byte and ends on the first byte of the character after it. For example,
        // "let there" gives (0,3) and (4,9).
        const bool in = classify(decodeAt(text, i)) == wanted;
        if (in && runStart == std::string_view::npos)
            runStart = at;
        if (!in && runStart != std::string_view::npos) {
            run(runStart, at);
            runStart = std::string_view::npos;
        }
    }
    // A run that reaches the end of the text is reported with end equal to text.size().
    if (runStart != std::string_view::npos)
        run(runStart, text.size());
}

} // namespace

void appendFolded(std::string &out, std::string_view utf8)
{
    // This is only a size hint: folding keeps the count of code points, but a character's UTF-8
    // length may change.
    out.reserve(out.size() + utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            // The ASCII fast path lowercases A to Z by adding 32 and copies every other byte.
            out.push_back(b >= 'A' && b <= 'Z' ? char(b + 32) : char(b));
            ++i;
            continue;
        }
        const char32_t c = decodeAt(utf8, i);
        const char32_t folded = QChar::toCaseFolded(c);
        // A fold that changes the UTF-16 width would shift every later offset.
        encode(out, (folded > 0xFFFF) == (c > 0xFFFF) ? folded : c);
    }
}

void appendWordRuns(std::string &out, std::string_view folded)
{
    forEachRun(folded, CharClass::Word, [&](size_t start, size_t end) {
        // Each run is followed by one space, so "let there be light." becomes "let there be light
        // ".
        out.append(folded.substr(start, end - start));
        out.push_back(' ');
    });
}

void appendIdeographs(std::string &out, std::string_view folded)
{
    forEachRun(folded, CharClass::Ideograph,
               [&](size_t start, size_t end) { out.append(folded.substr(start, end - start)); });
}

int utf16Length(std::string_view utf8)
{
    int units = 0;
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        // Each byte that is not a continuation byte adds one unit, and a four-byte lead adds two
        // for the surrogate pair. For example, "aé𝄞" takes 1+2+4 bytes and gives 1+1+2 = 4 units.
        if ((b & 0xC0) != 0x80)
            units += (b & 0xF8) == 0xF0 ? 2 : 1;
    }
    return units;
}

SearchTerm::SearchTerm(QStringView term, const TextNormalizer &normalize)
{
    QString cleaned;
    cleaned.reserve(term.size());
    bool space = false;
    for (const QChar ch : term) {
        if (ch.isSpace() || ch.category() == QChar::Other_Control) {
            // A pending space is only set once something is kept, and only written before the next
            // kept character. So "  let\t\tthere  " becomes "let there".
            space = !cleaned.isEmpty();
            continue;
        }
        if (space)
            cleaned.append(QLatin1Char(' '));
        space = false;
        cleaned.append(ch);
    }
    // A blank term leaves m_text empty, so isEmpty is true and findIn returns at once.
    if (cleaned.isEmpty())
        return;
    // Normalising runs before folding, on the already cleaned UTF-16 text.
    const QByteArray utf8 = normalize(cleaned).toUtf8();
    appendFolded(m_text, std::string_view(utf8.constData(), size_t(utf8.size())));
    // The normaliser may return nothing, which leaves the term empty just like a blank input.
    if (m_text.empty())
        return;
    size_t i = 0;
    char32_t first = 0;
    char32_t last = 0;
    while (i < m_text.size()) {
        last = decodeAt(m_text, i);
        // The post-increment records `first` on the first code point only, while `last` ends on
        // the final one.
        if (m_codePoints++ == 0)
            first = last;
    }
    // These flags decide which ends findIn checks. For "light," only the start is checked, because
    // ',' is not a word character.
    m_wordStart = isWordChar(first);
    m_wordEnd = isWordChar(last);
    forEachRun(m_text, CharClass::Word,
               [&](size_t start, size_t end) { m_words.emplace_back(m_text.substr(start, end - start)); });
    forEachRun(m_text, CharClass::Ideograph, [&](size_t start, size_t end) {
        m_ideographRuns.emplace_back(m_text.substr(start, end - start));
    });
}

void SearchTerm::findIn(std::string_view line, std::vector<std::pair<size_t, size_t>> &out) const
{
    const size_t n = m_text.size();
    // Leaves `out` untouched for an empty term or a line shorter than the term. Hits are appended
    // and `out` is never cleared.
    if (n == 0 || line.size() < n)
        return;
    size_t from = 0;
    while (from + n <= line.size()) {
        // A line is short: a plain find beats memmem's set-up on each call.
        const size_t at = line.find(m_text, from);
        if (at == std::string_view::npos)
            return;
        const size_t end = at + n;
        // The character before the hit is decoded backwards. The start of the line counts as a
        // boundary.
        const bool startOk = !m_wordStart || at == 0 || !isWordChar(decodeBefore(line, at));
        bool endOk = true;
        if (m_wordEnd && end < line.size()) {
            size_t next = end;
            // The character right after the hit must not be a word character. The end of the line
            // always passes.
            endOk = !isWordChar(decodeAt(line, next));
        }
        if (startOk && endOk) {
            out.emplace_back(at, n);
            // Searching on from the hit's end keeps hits apart, so they never overlap.
            from = end;
        } else {
            // Step one code point on, so the next try starts on a character.
            size_t next = at;
            (void)decodeAt(line, next);
            // For example, the term "light" in "lightning light": the hit at 0 fails because 'n'
            // follows it. The search resumes at 1 and finds byte 10, which passes, giving (10,5).
            from = next;
        }
    }
}

} // namespace orvel
