#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include <QCoroTask>

namespace orvel {

// One book of the shipped Bible, with what references and plans need of it.
struct CanonBook {
    int id = 0;           // 1..39 Old Testament, 40.. New Testament
    QString name;         // Chinese full name, as shown ("创世记")
    QString abbr;         // Chinese short name ("创")
    QString nameEn;       // English name ("Genesis")
    int chapterCount = 0;
    // Verse count of each chapter (index 0 is chapter 1); 0 where the
    // chapter file does not list the chapter.
    std::vector<int> verseCounts;

    [[nodiscard]] bool isNewTestament() const { return id >= kFirstNewTestamentBook; }
    [[nodiscard]] int verseCount(int chapter) const;

    static constexpr int kFirstNewTestamentBook = 40;
};

// The books and chapters of the shipped Bible ("bible_book.json" and
// "bible_chapter.json"), in canon order. Immutable once built, so it can be
// shared between the UI thread and the worker.
class BibleCanon {
public:
    // Throws JsonError when either text is not the files' form, or a chapter
    // names a book that is not in the book list.
    [[nodiscard]] static std::shared_ptr<const BibleCanon> fromJson(const QByteArray &books,
                                                                    const QByteArray &chapters);
    // The shipped files, read now (call it on the worker). Throws AssetError
    // or JsonError.
    [[nodiscard]] static std::shared_ptr<const BibleCanon> shipped();
    // The same, read and decoded on the worker.
    static QCoro::Task<std::shared_ptr<const BibleCanon>> loadShipped();

    [[nodiscard]] const std::vector<CanonBook> &books() const { return m_books; }
    [[nodiscard]] const CanonBook *book(int id) const;
    // Chapters of the books in [firstBook, lastBook], in canon order.
    [[nodiscard]] int chapterCount(int firstBook, int lastBook) const;

private:
    std::vector<CanonBook> m_books; // sorted by id
};

} // namespace orvel
