#pragma once

#include "bible/bible_reference.h"
#include "bible/bible_search_index.h"

#include <QAbstractListModel>
#include <QCache>
#include <QColor>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace orvel {

// The Bible tab's search: a term (or a reference) in, the verses that hold it
// out, in canon order, as list rows. The index is opened on the worker when the
// first term arrives, never before. When the term reads as a reference, the
// first row offers to go there ("前往 约翰福音 3:16"), or says why it cannot
// ("创世记只有 50 章"). Only the latest term's results are ever shown.
class BibleSearch : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(Scope scope READ scope WRITE setScope NOTIFY scopeChanged)
    // The book "本书" searches in.
    Q_PROPERTY(int bookId READ bookId WRITE setBookId NOTIFY bookIdChanged)
    // The colour of a match in the rich-text roles ("#rrggbb").
    Q_PROPERTY(QString highlightColor READ highlightColor WRITE setHighlightColor NOTIFY highlightColorChanged)
    // Verses found (the reference row not counted).
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY resultsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
public:
    enum class Scope { All, OldTestament, NewTestament, Book };
    Q_ENUM(Scope)
    enum class Status { Idle, Searching, Done, Error };
    Q_ENUM(Status)
    // A row: a verse found, the offer of a reference, or a reference that leads nowhere.
    enum class RowKind { Verse, Offer, Problem };
    Q_ENUM(RowKind)
    enum Role {
        KindRole = Qt::UserRole + 1,
        ReferenceRole,  // "创世记 1:3"; for the reference row its offer or problem
        VerseTextRole,  // rich text, escaped, the match highlighted
        SecondTextRole, // the English line the same way; "" without one
        LabelRole,      // plain text of the row, for screen readers
        BookIdRole,
        ChapterRole,
        VerseRole,      // 0: a chapter's heading row, or a reference to a whole chapter
    };

    explicit BibleSearch(QObject *parent = nullptr);
    ~BibleSearch() override;

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] Scope scope() const { return m_scope; }
    void setScope(Scope scope);
    [[nodiscard]] int bookId() const { return m_bookId; }
    void setBookId(int bookId);
    [[nodiscard]] QString highlightColor() const { return m_highlight.name(); }
    void setHighlightColor(const QString &color);
    [[nodiscard]] int count() const { return m_result.count(); }
    [[nodiscard]] bool hasOffer() const { return m_offer.has_value(); }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString errorText() const { return m_errorText; }

    // Where a row leads, as the verse page takes it: { book: {_id, name, abbr},
    // chapter: {ZBOOKID, ZCHAPTERID}, verse }, verse -1 for a whole chapter.
    // Empty for a row that leads nowhere.
    Q_INVOKABLE QVariantMap place(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // `text` as rich text: escaped, each range wrapped in a highlight.
    [[nodiscard]] static QString highlighted(const QString &text, const std::vector<TextRange> &ranges,
                                             const QColor &color);

signals:
    void queryChanged();
    void scopeChanged();
    void bookIdChanged();
    void highlightColorChanged();
    void resultsChanged();
    void statusChanged();

private:
    struct Shown {
        QString reference;
        QString verseText;
        QString secondText;
        QString label;
        int bookId = 0;
        int chapter = 0;
        int verse = 0;
    };
    // Starts the current term's search (opening the index first when needed).
    void refresh();
    void open();
    void search(quint64 serial);
    void show(std::optional<BibleReference> offer, BibleSearchResult result);
    void setStatus(Status status, const QString &error = {});
    [[nodiscard]] const Shown &shownHit(int i) const;

    QString m_query;
    Scope m_scope = Scope::All;
    int m_bookId = 0;
    QColor m_highlight{0xff, 0xb7, 0x4d};
    Status m_status = Status::Idle;
    QString m_errorText;

    std::shared_ptr<const BibleCanon> m_canon;
    std::unique_ptr<BibleReferenceParser> m_parser;
    std::shared_ptr<const BibleSearchIndex> m_index;
    bool m_opening = false;
    // Every change of what is asked counts up; an answer to an older count is dropped.
    quint64 m_serial = 0;

    std::optional<BibleReference> m_offer;
    BibleSearchResult m_result;
    // Rows already built; a view asks for each role of a row in turn.
    mutable QCache<int, Shown> m_shown{256};
};

} // namespace orvel
