#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Brings a term and a verse's text to one script before they are compared
// (Simplified and Traditional Chinese). The identity unless a converter is
// plugged in. `id` names the conversion: an index built under another id is
// built again. `apply` runs on the worker, so it must be thread-safe.
struct TextNormalizer {
    QString id;
    std::function<QString(const QString &)> apply;

    [[nodiscard]] bool isIdentity() const { return !apply; }
    [[nodiscard]] QString operator()(const QString &text) const { return apply ? apply(text) : text; }
};

// A piece of a text in UTF-16 code units, as QString and QML index it.
struct TextRange {
    int start = 0;
    int length = 0;
    bool operator==(const TextRange &) const = default;
};

// Case folding of UTF-8 text, one code point to one, that keeps every
// character's UTF-16 width, so an offset in the folded text counts the same
// UTF-16 units as in the text it came from.
void appendFolded(std::string &out, std::string_view utf8);

// A search term made ready to compare with folded text: control characters
// become spaces, runs of white space one space, the ends are trimmed, then
// the term is normalised and folded. Empty when nothing is left.
class SearchTerm {
public:
    SearchTerm(QStringView term, const TextNormalizer &normalize);

    [[nodiscard]] bool isEmpty() const { return m_text.empty(); }
    [[nodiscard]] const std::string &text() const { return m_text; } // folded UTF-8
    [[nodiscard]] int codePoints() const { return m_codePoints; }
    // The term's runs of word characters ("let", "there", "be", "light").
    [[nodiscard]] const std::vector<std::string> &words() const { return m_words; }
    // Its runs of Chinese (and other unspaced scripts') letters and digits.
    [[nodiscard]] const std::vector<std::string> &ideographRuns() const { return m_ideographRuns; }

    // Byte ranges of the term in one folded line, left to right and not
    // overlapping. An end of the term that is a word character (a letter or
    // digit of a script that spaces its words) must meet a character that is
    // not one, or the line's edge: "light" finds "light," and "Light" but
    // neither "lightning" nor "lights". Chinese matches anywhere.
    void findIn(std::string_view line, std::vector<std::pair<size_t, size_t>> &out) const;

private:
    std::string m_text;
    std::vector<std::string> m_words;
    std::vector<std::string> m_ideographRuns;
    int m_codePoints = 0;
    bool m_wordStart = false;
    bool m_wordEnd = false;
};

// The two texts the stored index is made of, from one folded line: its runs
// of word characters, each followed by a space; and its letters and digits of
// unspaced scripts, one after another (punctuation and words left out). A
// term matches only where each of its word runs stands whole in the first,
// and where each of its runs of unspaced letters stands inside the second.
void appendWordRuns(std::string &out, std::string_view folded);
void appendIdeographs(std::string &out, std::string_view folded);

// UTF-16 length of UTF-8 text.
[[nodiscard]] int utf16Length(std::string_view utf8);

} // namespace orvel
