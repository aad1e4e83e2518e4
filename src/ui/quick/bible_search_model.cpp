/*
 * Turns the query, scope and book into searches. Each setter that changes what is asked calls
 * refresh, which bumps m_serial and then either searches at once or first loads the canon and
 * index in a coroutine. Each search runs searchBible in its own coroutine with a QPointer and the
 * serial it started under. An answer is shown only if the model still exists and no newer request
 * followed. show resets the model with the optional reference row first and the hits after it.
 * shownHit builds each hit's display strings lazily into a cache, which a highlight change clears.
 */
#include "bible_search_model.h"

#include "bible/bible_search.h"
#include "platform/console.h"

#include <QPointer>

namespace orvel {

BibleSearch::BibleSearch(QObject *parent) : QAbstractListModel(parent) {}

BibleSearch::~BibleSearch() = default;

void BibleSearch::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    refresh();
}

void BibleSearch::setScope(Scope scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    refresh();
}

void BibleSearch::setBookId(int bookId)
{
    if (bookId == m_bookId)
        return;
    m_bookId = bookId;
    emit bookIdChanged();
    // Only the Book scope reads the book id, so under any other scope the current results stay.
    if (m_scope == Scope::Book)
        refresh();
}

void BibleSearch::setHighlightColor(const QString &name)
{
    const QColor color = QColor::fromString(name);
    if (!color.isValid() || color == m_highlight)
        return;
    m_highlight = color;
    // Cached rows hold the old colour inside their HTML, so they are dropped and only the two
    // rich-text roles are signalled as changed.
    m_shown.clear();
    emit highlightColorChanged();
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {VerseTextRole, SecondTextRole});
}

void BibleSearch::setStatus(Status status, const QString &error)
{
    if (status == m_status && error == m_errorText)
        return;
    m_status = status;
    m_errorText = error;
    emit statusChanged();
}

void BibleSearch::refresh()
{
    // The serial is bumped even for an empty term, so a search still running for the previous term
    // is dropped instead of refilling the cleared list.
    const quint64 serial = ++m_serial;
    if (m_query.trimmed().isEmpty()) {
        show(std::nullopt, {});
        setStatus(Status::Idle);
        return;
    }
    setStatus(Status::Searching);
    // While an open is under way, m_opening prevents a second one. When the open ends, it searches
    // with whatever m_serial is current then.
    if (m_index)
        search(serial);
    else if (!m_opening)
        open();
    // else: the opening searches for whatever is asked when it ends.
}

void BibleSearch::open()
{
    m_opening = true;
    [](QPointer<BibleSearch> self) -> QCoro::Task<> {
        try {
            auto loading = BibleCanon::loadShipped();
            auto canon = co_await std::move(loading);
            auto opening = openShippedBibleSearch();
            auto index = co_await std::move(opening);
            // The model may have been destroyed during either await; if so the loaded data is
            // dropped.
            if (!self)
                co_return;
            self->m_opening = false;
            self->m_canon = canon;
            self->m_parser = std::make_unique<BibleReferenceParser>(canon);
            self->m_index = index;
            // The status is still Searching only if the latest term is non-empty. If the term was
            // cleared meanwhile, refresh has already set Idle and nothing is searched.
            if (self->m_status == Status::Searching)
                self->search(self->m_serial);
        } catch (...) {
            const QString error = describeError(std::current_exception());
            console(QStringLiteral("Bible search: ") + error);
            if (!self)
                co_return;
            // The next term tries again.
            self->m_opening = false;
            self->show(std::nullopt, {});
            self->setStatus(Status::Error, error);
        }
    }(this);
}

void BibleSearch::search(quint64 serial)
{
    BibleSearchQuery query{m_query};
    switch (m_scope) {
    case Scope::All:
        query.scope = BibleSearchScope::All;
        break;
    case Scope::OldTestament:
        query.scope = BibleSearchScope::OldTestament;
        break;
    case Scope::NewTestament:
        query.scope = BibleSearchScope::NewTestament;
        break;
    case Scope::Book:
        query.scope = BibleSearchScope::Book;
        query.bookId = m_bookId;
        break;
    }
    // The term is also parsed as a reference; any result, valid or not, becomes the first row.
    auto offer = m_parser->parse(m_query);
    [](QPointer<BibleSearch> self, quint64 serial, std::shared_ptr<const BibleSearchIndex> index,
       BibleSearchQuery query, std::optional<BibleReference> offer) -> QCoro::Task<> {
        try {
            auto searching = searchBible(std::move(index), std::move(query));
            BibleSearchResult result = co_await std::move(searching);
            // An answer whose serial is older than m_serial belongs to a superseded term and is
            // dropped.
            if (!self || self->m_serial != serial)
                co_return;
            self->show(std::move(offer), std::move(result));
            self->setStatus(Status::Done);
        } catch (...) {
            const QString error = describeError(std::current_exception());
            console(QStringLiteral("Bible search: ") + error);
            if (!self || self->m_serial != serial)
                co_return;
            self->show(std::nullopt, {});
            self->setStatus(Status::Error, error);
        }
    }(this, serial, m_index, std::move(query), std::move(offer));
}

void BibleSearch::show(std::optional<BibleReference> offer, BibleSearchResult result)
{
    beginResetModel();
    m_offer = std::move(offer);
    m_result = std::move(result);
    m_shown.clear();
    endResetModel();
    emit resultsChanged();
}

int BibleSearch::rowCount(const QModelIndex &parent) const
{
    // For example, an offer and 5 hits give 6 rows, and hit i sits at row i + 1.
    return parent.isValid() ? 0 : (m_offer ? 1 : 0) + m_result.count();
}

QHash<int, QByteArray> BibleSearch::roleNames() const
{
    return {{KindRole, "kind"},         {ReferenceRole, "reference"}, {VerseTextRole, "verseText"},
            {SecondTextRole, "secondText"}, {LabelRole, "label"},     {BookIdRole, "bookId"},
            {ChapterRole, "chapter"},   {VerseRole, "verse"}};
}

const BibleSearch::Shown &BibleSearch::shownHit(int i) const
{
    // The cache keeps up to 256 rows at the default cost of 1 each. The returned reference can be
    // evicted by a later insert, so data() copies a field out of it right away.
    if (const Shown *cached = m_shown.object(i))
        return *cached;
    const BibleSearchHit hit = m_result.hit(i);
    auto *shown = new Shown;
    shown->reference = hit.reference;
    shown->verseText = highlighted(hit.text, hit.textRanges, m_highlight);
    if (hit.secondText)
        shown->secondText = highlighted(*hit.secondText, hit.secondTextRanges, m_highlight);
    shown->label = hit.reference + u' ' + hit.text;
    shown->bookId = hit.bookId;
    shown->chapter = hit.chapter;
    shown->verse = hit.verse;
    m_shown.insert(i, shown);
    return *m_shown.object(i);
}

QVariant BibleSearch::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (m_offer && index.row() == 0) {
        const BibleReference &r = *m_offer;
        switch (role) {
        case KindRole:
            // A reference that does not resolve is still shown as a row, as a Problem whose text
            // explains why.
            return int(r.isValid() ? RowKind::Offer : RowKind::Problem);
        case ReferenceRole:
        case LabelRole:
            return r.offer();
        case VerseTextRole:
        case SecondTextRole:
            return QString();
        case BookIdRole:
            return r.bookId;
        case ChapterRole:
            return r.chapter;
        case VerseRole:
            // A reference to a whole chapter has no verse and reports 0.
            return r.verse.value_or(0);
        }
        return {};
    }
    const Shown &s = shownHit(index.row() - (m_offer ? 1 : 0));
    switch (role) {
    case KindRole:
        return int(RowKind::Verse);
    case ReferenceRole:
        return s.reference;
    case VerseTextRole:
        return s.verseText;
    case SecondTextRole:
        return s.secondText;
    case LabelRole:
        return s.label;
    case BookIdRole:
        return s.bookId;
    case ChapterRole:
        return s.chapter;
    case VerseRole:
        return s.verse;
    }
    return {};
}

QVariantMap BibleSearch::place(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QModelIndex at = index(row);
    const auto kind = RowKind(data(at, KindRole).toInt());
    // Problem rows lead nowhere, and neither does any row before the canon has loaded.
    if (kind == RowKind::Problem || !m_canon)
        return {};
    const CanonBook *book = m_canon->book(data(at, BookIdRole).toInt());
    if (!book)
        return {};
    const int chapter = data(at, ChapterRole).toInt();
    // An offer without a verse gives -1, meaning the whole chapter. Hit rows pass their own verse
    // through.
    return {{QStringLiteral("book"), QVariantMap{{QStringLiteral("_id"), book->id},
                                                 {QStringLiteral("name"), book->name},
                                                 {QStringLiteral("abbr"), book->abbr}}},
            {QStringLiteral("chapter"), QVariantMap{{QStringLiteral("ZBOOKID"), book->id},
                                                    {QStringLiteral("ZCHAPTERID"), chapter}}},
            {QStringLiteral("verse"), kind == RowKind::Offer && !m_offer->verse ? -1 : data(at, VerseRole).toInt()}};
}

QString BibleSearch::highlighted(const QString &text, const std::vector<TextRange> &ranges, const QColor &color)
{
    const QString open = QStringLiteral("<font color=\"%1\"><b>").arg(color.name());
    const QString close = QStringLiteral("</b></font>");
    QString out;
    int at = 0;
    for (const TextRange &r : ranges) {
        // Ranges come left to right and apart; anything else is not drawn twice.
        const int start = std::clamp(r.start, at, int(text.size()));
        const int end = std::clamp(r.start + r.length, start, int(text.size()));
        if (end == start)
            continue;
        // Each gap and each match is escaped on its own, so the inserted tags are never escaped.
        out += text.mid(at, start - at).toHtmlEscaped();
        out += open + text.mid(start, end - start).toHtmlEscaped() + close;
        at = end;
    }
    out += text.mid(at).toHtmlEscaped();
    return out;
}

} // namespace orvel
