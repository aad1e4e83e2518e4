#pragma once

#include "bible/bible_canon.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvel {

// A place in the Bible a listener typed: a chapter, a verse or a range of
// verses in one chapter.
struct BibleReference {
    int bookId = 0;
    int chapter = 0;
    std::optional<int> verse;
    std::optional<int> endVerse; // a range's last verse, after `verse`
    QString label;               // "约翰福音 3:16-18"
    // Set when the place is past the end of its book or chapter ("创世记只有
    // 50 章"): the reference is understood but leads nowhere.
    QString problem;

    [[nodiscard]] bool isValid() const { return problem.isEmpty(); }
    // What the search field offers: "前往 约翰福音 3:16", or the problem.
    [[nodiscard]] QString offer() const;

    bool operator==(const BibleReference &) const = default;
};

// Reads references in Chinese (Simplified and Traditional, full names and
// the usual abbreviations: 约3:16, 約翰福音 3:16-18, 创1, 诗 23, 约壹 1:9,
// 撒上 17) and English (John 3:16, Gen 1, Ps 23, 1 Cor 13, 1Co 13:4-7, Song
// of Songs 2), with ":", "：" or "." between chapter and verse, or the form
// "3章16节". Book names come from the shipped book list and one reviewed
// table of further names.
class BibleReferenceParser {
public:
    explicit BibleReferenceParser(std::shared_ptr<const BibleCanon> canon);

    // Nothing when the text is not a reference (an unknown book, no
    // chapter, a zero, junk around it); never throws.
    [[nodiscard]] std::optional<BibleReference> parse(QStringView text) const;

    // The book a name stands for (any form the parser reads), or 0.
    [[nodiscard]] int bookOf(QStringView name) const;
    // The reviewed table of further names: (book, name) pairs.
    [[nodiscard]] static std::vector<std::pair<int, QString>> extraNames();

private:
    std::shared_ptr<const BibleCanon> m_canon;
    QHash<QString, int> m_books; // name key -> book id
};

} // namespace orvel
