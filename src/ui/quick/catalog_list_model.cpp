/*
 * Backs one QML list per screen with a state container chosen by kind: setKind looks the kind up
 * in a static table, builds its container and observes it, fetch turns the QML request map into
 * that container's event, and each state the container emits arrives in onState. onState swaps the
 * rows for a view of the new state's list, copies any extra records the state carries, maps the
 * state's kind name to a status and emits the matching signals. Roles, fields and whole records
 * are all read through that Rows view, so the kind must be set before fetch does anything or any
 * row exists.
 */
#include "catalog_list_model.h"

#include "blocs/album_bloc.h"
#include "blocs/album_category_bloc.h"
#include "blocs/artist_bloc.h"
#include "blocs/artist_category_bloc.h"
#include "blocs/artist_past_bloc.h"
#include "blocs/bible_book_bloc.h"
#include "blocs/bible_chapter_bloc.h"
#include "blocs/bible_verse_bloc.h"
#include "blocs/song_bloc.h"
#include "platform/console.h"
#include "quick/startup_trace.h"

namespace orvel {

// The rows of the current state: a view into the state's own list (states are
// immutable and kept alive by `state`), so nothing is copied for QML.
struct CatalogListModel::Rows {
    // Virtual so the model's unique_ptr<Rows> can own and destroy a RowsOf<T> of any record type.
    virtual ~Rows() = default;
    [[nodiscard]] virtual int count() const = 0;
    [[nodiscard]] virtual QVariant field(int row, size_t index) const = 0;
    [[nodiscard]] virtual QVariant record(int row) const = 0;
    [[nodiscard]] virtual QVariantMap map(int row) const = 0;
    BlocBase::StatePtr state;
};

namespace {

// The one implementation of Rows, with T the record type. Every read indexes the borrowed list
// without a bounds check, so callers must check the row against count() first.
template <typename T>
struct RowsOf final : CatalogListModel::Rows {
    RowsOf(BlocBase::StatePtr s, const std::vector<T> &list) : items(&list) { state = std::move(s); }
    [[nodiscard]] int count() const override { return int(items->size()); }
    [[nodiscard]] QVariant field(int row, size_t index) const override { return fieldValue((*items)[size_t(row)], index); }
    [[nodiscard]] QVariant record(int row) const override { return QVariant::fromValue((*items)[size_t(row)]); }
    [[nodiscard]] QVariantMap map(int row) const override { return toVariantMap((*items)[size_t(row)]); }
    const std::vector<T> *items;
};

// Builds rows only when the state is of type S, reaching its list through the member pointer. Any
// other state type gives null, which the model shows as zero rows.
template <typename S, typename T>
std::unique_ptr<CatalogListModel::Rows> rowsOf(const BlocBase::StatePtr &state, std::vector<T> S::*list)
{
    if (const auto *loaded = dynamic_cast<const S *>(state.get()))
        return std::make_unique<RowsOf<T>>(state, loaded->*list);
    return nullptr;
}

// Accepts only values that convert to a double with no fraction. For example, 3.0 and the string
// "7" give 3 and 7, while 2.5, a non-numeric string, null or an invalid value give nullopt.
std::optional<int64_t> wholeNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Casting to qint64 and back drops any fraction, so inequality means the value was not whole.
    if (!ok || d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

bool present(const QVariantMap &request, const char *key)
{
    const QVariant value = request.value(QString::fromLatin1(key));
    return value.isValid() && !value.isNull();
}

// A missing or non-whole key reads as 0, so the fetch events get 0 rather than an absent id.
int64_t number(const QVariantMap &request, const char *key)
{
    return wholeNumber(request.value(QString::fromLatin1(key))).value_or(0);
}

FetchSong songRequest(const QVariantMap &request)
{
    // albumId stays nullopt when missing. The ids and bookType become 0, and loadDp and reversed
    // become false. artist, artistShortName and albumRemote are set only when given, and artist
    // only when the value really holds an Artist record.
    FetchSong event;
    event.albumId = wholeNumber(request.value(QStringLiteral("albumId")));
    event.bookId = number(request, "bookId");
    event.chapterId = number(request, "chapterId");
    event.bookType = int(number(request, "bookType"));
    const QVariant artist = request.value(QStringLiteral("artist"));
    if (artist.metaType() == QMetaType::fromType<Artist>())
        event.artist = artist.value<Artist>();
    if (present(request, "artistShortName"))
        event.artistShortName = request.value(QStringLiteral("artistShortName")).toString();
    event.loadDp = request.value(QStringLiteral("loadDp")).toBool();
    event.reversed = request.value(QStringLiteral("reversed")).toBool();
    if (present(request, "albumRemote"))
        event.albumRemote = request.value(QStringLiteral("albumRemote")).toBool();
    return event;
}

// What each kind of list needs: its container, its request, its roles, and
// the rows of a state.
struct KindTable {
    // Returns the new container as a BlocBase. send casts it back to the concrete type, so both
    // must come from the same table entry.
    std::shared_ptr<BlocBase> (*create)();
    void (*send)(BlocBase &bloc, const QVariantMap &request);
    QHash<int, QByteArray> (*roles)();
    // Null when the state carries no list of this kind.
    std::unique_ptr<CatalogListModel::Rows> (*rows)(const BlocBase::StatePtr &state);
};

// Unchecked downcast, valid only for a bloc made by the matching table's create.
template <typename B>
B &as(BlocBase &bloc)
{
    return static_cast<B &>(bloc);
}

// Each table is a function-local static, built once on the first call, so the returned pointer
// stays valid for the program's life. None, or any value the switch does not name, yields null,
// which callers treat as having no kind.
const KindTable *tableFor(CatalogListModel::Kind kind)
{
    using K = CatalogListModel::Kind;
    static const KindTable albumCategories{
        [] { return std::shared_ptr<BlocBase>(AlbumCategoryBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) {
            FetchAlbumCategory event;
            // Non-whole entries in categoryIds are skipped without failing the request. For
            // example, [1, 2.5, 3] sends ids 1 and 3.
            for (const QVariant &value : r.value(QStringLiteral("categoryIds")).toList())
                if (const auto id = wholeNumber(value))
                    event.categoryIds.push_back(*id);
            as<AlbumCategoryBloc>(b).add(std::move(event));
        },
        &recordRoleNames<AlbumCategory>,
        [](const BlocBase::StatePtr &s) { return rowsOf(s, &AlbumCategoryLoaded::albumCategories); }};
    static const KindTable albums{
        [] { return std::shared_ptr<BlocBase>(AlbumBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) { as<AlbumBloc>(b).add(FetchAlbum{number(r, "categoryId")}); },
        &recordRoleNames<Album>, [](const BlocBase::StatePtr &s) { return rowsOf(s, &AlbumLoaded::albums); }};
    static const KindTable artistCategories{
        [] { return std::shared_ptr<BlocBase>(ArtistCategoryBloc::create()); },
        [](BlocBase &b, const QVariantMap &) { as<ArtistCategoryBloc>(b).add(FetchArtistCategory{}); },
        &recordRoleNames<ArtistCategory>,
        [](const BlocBase::StatePtr &s) { return rowsOf(s, &ArtistCategoryLoaded::artistCategories); }};
    static const KindTable artists{
        [] { return std::shared_ptr<BlocBase>(ArtistBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) { as<ArtistBloc>(b).add(FetchArtist{number(r, "categoryId")}); },
        &recordRoleNames<Artist>, [](const BlocBase::StatePtr &s) { return rowsOf(s, &ArtistLoaded::artists); }};
    static const KindTable artistPasts{
        [] { return std::shared_ptr<BlocBase>(ArtistPastBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) {
            as<ArtistPastBloc>(b).add(FetchArtistPast{r.value(QStringLiteral("shortName")).toString()});
        },
        &recordRoleNames<ArtistPast>,
        [](const BlocBase::StatePtr &s) { return rowsOf(s, &ArtistPastLoaded::artistPasts); }};
    static const KindTable bibleBooks{
        [] { return std::shared_ptr<BlocBase>(BibleBookBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) {
            as<BibleBookBloc>(b).add(FetchBibleBook{r.value(QStringLiteral("newFlag")).toBool()});
        },
        &recordRoleNames<BibleBook>,
        [](const BlocBase::StatePtr &s) { return rowsOf(s, &BibleBookLoaded::bibleBooks); }};
    static const KindTable bibleChapters{
        [] { return std::shared_ptr<BlocBase>(BibleChapterBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) { as<BibleChapterBloc>(b).add(FetchBibleChapter{number(r, "bookId")}); },
        &recordRoleNames<BibleChapter>,
        [](const BlocBase::StatePtr &s) { return rowsOf(s, &BibleChapterLoaded::bibleChapters); }};
    static const KindTable bibleVerses{
        [] { return std::shared_ptr<BlocBase>(BibleVerseBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) {
            as<BibleVerseBloc>(b).add(FetchBibleVerse{number(r, "bookId"), number(r, "chapterId")});
        },
        &recordRoleNames<BibleVerse>,
        [](const BlocBase::StatePtr &s) { return rowsOf(s, &BibleVerseLoaded::bibleVerses); }};
    static const KindTable songs{
        [] { return std::shared_ptr<BlocBase>(SongBloc::create()); },
        [](BlocBase &b, const QVariantMap &r) { as<SongBloc>(b).add(songRequest(r)); },
        &recordRoleNames<Song>,
        [](const BlocBase::StatePtr &s) -> std::unique_ptr<CatalogListModel::Rows> {
            // A Songs list can come from a normal load or from a Bible hand-off state, and the
            // first type that matches supplies the rows.
            if (auto rows = rowsOf(s, &SongLoaded::songs))
                return rows;
            return rowsOf(s, &BibleSongPlayed::songs);
        }};
    switch (kind) {
    case K::AlbumCategories: return &albumCategories;
    case K::Albums: return &albums;
    case K::ArtistCategories: return &artistCategories;
    case K::Artists: return &artists;
    case K::ArtistPasts: return &artistPasts;
    case K::BibleBooks: return &bibleBooks;
    case K::BibleChapters: return &bibleChapters;
    case K::BibleVerses: return &bibleVerses;
    case K::Songs: return &songs;
    case K::None: break;
    }
    return nullptr;
}

// Classifies only by the suffix of the state's kind name, checked in this order. A name that ends
// in none of the three suffixes counts as Loaded.
CatalogListModel::Status statusOf(const QString &kind)
{
    using S = CatalogListModel::Status;
    if (kind.endsWith(QLatin1String("Loading")))
        return S::Loading;
    if (kind.endsWith(QLatin1String("Error")))
        return S::Error;
    if (kind.endsWith(QLatin1String("Empty")))
        return S::Empty;
    return S::Loaded; // every Loaded state, and the Bible hand-off
}

} // namespace

CatalogListModel::CatalogListModel(QObject *parent) : QAbstractListModel(parent) {}

CatalogListModel::~CatalogListModel()
{
    close();
}

void CatalogListModel::setKind(Kind kind)
{
    // Only the first change away from None is accepted. A second setKind, even to another kind, is
    // ignored, since the container and its observer are already bound.
    if (m_kind == kind || m_kind != Kind::None)
        return;
    const KindTable *table = tableFor(kind);
    // None has no table, so setting it does nothing.
    if (!table)
        return;
    // The reset covers the change of roleNames, which depend on the kind.
    beginResetModel();
    m_kind = kind;
    m_bloc = table->create();
    endResetModel();
    // From here on, states from this container reach onState. The returned id is kept so close()
    // can stop them.
    m_observer = m_bloc->observe([this](const BlocBase::StatePtr &state) { onState(state); });
    emit kindChanged();
}

QString CatalogListModel::stateKind() const
{
    // Raw kind name of the current state, or empty before a kind is set. It is notified with
    // statusChanged because onState is what changes it.
    return m_bloc ? m_bloc->currentState()->kind() : QString();
}

void CatalogListModel::fetch(const QVariantMap &request)
{
    if (!m_bloc) {
        console(QStringLiteral("list fetched before its kind was chosen"));
        return;
    }
    // m_bloc is set only after a table was found for m_kind, so this lookup is not null.
    tableFor(m_kind)->send(*m_bloc, request);
}

void CatalogListModel::close()
{
    if (!m_bloc)
        return;
    // Unobserving first stops onState from running on this model once the container closes,
    // including from the destructor.
    m_bloc->unobserve(m_observer);
    m_bloc->close();
}

void CatalogListModel::onState(const BlocBase::StatePtr &state)
{
    // Taken before the reset so that countChanged fires only when the row count really moved.
    const int before = rowCount();
    beginResetModel();
    // A state whose type has no list leaves m_rows null, and rowCount then reports 0.
    m_rows = tableFor(m_kind)->rows(state);
    endResetModel();

    QVariant category, artist, album;
    int index = -1;
    // At most one of these state types matches, and each fills only its own extras. The
    // assignments below therefore clear extras left by an earlier state.
    if (const auto *past = dynamic_cast<const ArtistPastLoaded *>(state.get())) {
        if (past->albumCategory)
            category = QVariant::fromValue(*past->albumCategory);
    } else if (const auto *loaded = dynamic_cast<const SongLoaded *>(state.get())) {
        if (loaded->artist)
            artist = QVariant::fromValue(*loaded->artist);
    } else if (const auto *played = dynamic_cast<const BibleSongPlayed *>(state.get())) {
        category = QVariant::fromValue(played->albumCategory);
        album = QVariant::fromValue(played->album);
        // index stays -1 for every state except the Bible hand-off.
        index = played->index;
    }
    // Records cannot be compared through QVariant: tell whenever any extra is or was set.
    const bool extras = category.isValid() || artist.isValid() || album.isValid() || m_category.isValid() ||
                        m_artist.isValid() || m_album.isValid() || index != m_index;
    m_category = category;
    m_artist = artist;
    m_album = album;
    m_index = index;

    m_status = statusOf(state->kind());
    // Reports to the startup trace only for a Loaded state that has at least one row.
    if (m_status == Status::Loaded && rowCount() > 0)
        StartupTrace::listLoaded();
    if (extras)
        emit extrasChanged();
    if (rowCount() != before)
        emit countChanged();
    // Every state is told, equal ones included (a second Bible hand-off opens the play page again).
    emit statusChanged();
}

QVariant CatalogListModel::record(int row) const
{
    // A negative or out-of-range row, or no rows at all, gives an invalid QVariant without
    // touching the list.
    if (!m_rows || row < 0 || row >= m_rows->count())
        return {};
    return m_rows->record(row);
}

QVariantMap CatalogListModel::rowMap(int row) const
{
    if (!m_rows || row < 0 || row >= m_rows->count())
        return {};
    return m_rows->map(row);
}

std::vector<Song> CatalogListModel::songs() const
{
    if (m_kind != Kind::Songs || !m_rows)
        return {};
    // Copies the whole list. The cast relies on the Songs table building only RowsOf<Song> views,
    // and m_kind is checked first for that reason.
    return *static_cast<const RowsOf<Song> *>(m_rows.get())->items;
}

int CatalogListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->count();
}

QVariant CatalogListModel::data(const QModelIndex &index, int role) const
{
    // Roles below kFirstRecordRole give nothing. For example, role kFirstRecordRole + 2 reads
    // field index 2 of the record.
    if (!m_rows || !index.isValid() || index.row() >= m_rows->count() || role < kFirstRecordRole)
        return {};
    return m_rows->field(index.row(), size_t(role - kFirstRecordRole));
}

QHash<int, QByteArray> CatalogListModel::roleNames() const
{
    // Before the kind is set there are no roles. The reset in setKind makes views ask again.
    const KindTable *table = tableFor(m_kind);
    return table ? table->roles() : QHash<int, QByteArray>{};
}

} // namespace orvel
