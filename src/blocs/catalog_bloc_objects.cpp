/*
 * Defines the QML-facing wrappers for the catalogue containers. Each one holds its typed bloc,
 * turns a Q_INVOKABLE fetch call into that bloc's event, and in onState converts the loaded state
 * into QVariant lists and maps that its properties return. itemsOf takes the payload only when the
 * state has the expected loaded type, so every other state yields empty items. wholeNumber filters
 * QML values, which arrive as doubles or other variants, down to integers before they become ids.
 * Each wrapper closes its bloc when destroyed, so results of a request still running after the
 * page is gone are dropped.
 */
#include "catalog_bloc_objects.h"

#include "record_maps.h"

namespace orvel {

namespace {

// The loaded payload of state S converted for QML, or an empty list.
template <typename S, typename Field>
QVariantList itemsOf(const BlocBase::StatePtr &state, Field S::*field)
{
    // dynamic_cast yields null for any other state type, such as a loading or error state, which
    // gives the empty list.
    if (const auto *loaded = dynamic_cast<const S *>(state.get()))
        return toVariantList(loaded->*field);
    return {};
}

std::optional<int64_t> wholeNumber(const QVariant &value)
{
    // A missing map key or a null value gives nullopt.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    // A value is accepted only if it converts and survives a round trip through qint64: 3.0 gives
    // 3, 2.5 gives nullopt, and the string "7" gives 7.
    const double d = value.toDouble(&ok);
    if (!ok || d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

} // namespace

CatalogBlocObject::CatalogBlocObject(std::shared_ptr<BlocBase> bloc, QObject *parent)
    : BlocObject(std::move(bloc), parent)
{
}

CatalogBlocObject::~CatalogBlocObject()
{
    // The page is gone: whatever its request still delivers goes nowhere.
    bloc()->close();
}

// The parameterless form is the one QML uses when a page instantiates the type; it creates its own
// bloc.
AlbumBlocObject::AlbumBlocObject(QObject *parent)
    : AlbumBlocObject(AlbumBloc::create(), parent)
{
}

// Besides the base's untyped pointer, a typed pointer is kept so that fetch can add this bloc's
// own event type.
AlbumBlocObject::AlbumBlocObject(std::shared_ptr<AlbumBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void AlbumBlocObject::fetch(qint64 categoryId)
{
    m_bloc->add(FetchAlbum{categoryId});
}

void AlbumBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &AlbumLoaded::albums);
}

AlbumCategoryBlocObject::AlbumCategoryBlocObject(QObject *parent)
    : AlbumCategoryBlocObject(AlbumCategoryBloc::create(), parent)
{
}

AlbumCategoryBlocObject::AlbumCategoryBlocObject(std::shared_ptr<AlbumCategoryBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void AlbumCategoryBlocObject::fetch(const QVariantList &categoryIds)
{
    FetchAlbumCategory event;
    // For [1, 2.5, "x", 4] the event gets ids 1 and 4; an empty or fully rejected list still sends
    // an event with no ids.
    for (const QVariant &value : categoryIds)
        if (const auto id = wholeNumber(value))
            event.categoryIds.push_back(*id);
    m_bloc->add(std::move(event));
}

void AlbumCategoryBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &AlbumCategoryLoaded::albumCategories);
}

ArtistCategoryBlocObject::ArtistCategoryBlocObject(QObject *parent)
    : ArtistCategoryBlocObject(ArtistCategoryBloc::create(), parent)
{
}

ArtistCategoryBlocObject::ArtistCategoryBlocObject(std::shared_ptr<ArtistCategoryBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void ArtistCategoryBlocObject::fetch()
{
    m_bloc->add(FetchArtistCategory{});
}

void ArtistCategoryBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &ArtistCategoryLoaded::artistCategories);
}

ArtistBlocObject::ArtistBlocObject(QObject *parent)
    : ArtistBlocObject(ArtistBloc::create(), parent)
{
}

ArtistBlocObject::ArtistBlocObject(std::shared_ptr<ArtistBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void ArtistBlocObject::fetch(qint64 categoryId)
{
    m_bloc->add(FetchArtist{categoryId});
}

void ArtistBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &ArtistLoaded::artists);
}

ArtistPastBlocObject::ArtistPastBlocObject(QObject *parent)
    : ArtistPastBlocObject(ArtistPastBloc::create(), parent)
{
}

ArtistPastBlocObject::ArtistPastBlocObject(std::shared_ptr<ArtistPastBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void ArtistPastBlocObject::fetch(const QString &shortName)
{
    m_bloc->add(FetchArtistPast{shortName});
}

void ArtistPastBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &ArtistPastLoaded::artistPasts);
    // Reset on every state, so a category from an earlier load does not linger into a loading or
    // error state.
    m_albumCategory = QVariant();
    if (const auto *loaded = dynamic_cast<const ArtistPastLoaded *>(state.get()); loaded && loaded->albumCategory)
        m_albumCategory = toVariantMap(*loaded->albumCategory);
}

BibleBookBlocObject::BibleBookBlocObject(QObject *parent)
    : BibleBookBlocObject(BibleBookBloc::create(), parent)
{
}

BibleBookBlocObject::BibleBookBlocObject(std::shared_ptr<BibleBookBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void BibleBookBlocObject::fetch(bool newFlag)
{
    m_bloc->add(FetchBibleBook{newFlag});
}

void BibleBookBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &BibleBookLoaded::bibleBooks);
}

BibleChapterBlocObject::BibleChapterBlocObject(QObject *parent)
    : BibleChapterBlocObject(BibleChapterBloc::create(), parent)
{
}

BibleChapterBlocObject::BibleChapterBlocObject(std::shared_ptr<BibleChapterBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void BibleChapterBlocObject::fetch(qint64 bookId)
{
    m_bloc->add(FetchBibleChapter{bookId});
}

void BibleChapterBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &BibleChapterLoaded::bibleChapters);
}

BibleVerseBlocObject::BibleVerseBlocObject(QObject *parent)
    : BibleVerseBlocObject(BibleVerseBloc::create(), parent)
{
}

BibleVerseBlocObject::BibleVerseBlocObject(std::shared_ptr<BibleVerseBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

void BibleVerseBlocObject::fetch(qint64 bookId, qint64 chapterId)
{
    m_bloc->add(FetchBibleVerse{bookId, chapterId});
}

void BibleVerseBlocObject::onState(const BlocBase::StatePtr &state)
{
    m_items = itemsOf(state, &BibleVerseLoaded::bibleVerses);
}

SongBlocObject::SongBlocObject(QObject *parent)
    : SongBlocObject(SongBloc::create(), parent)
{
}

SongBlocObject::SongBlocObject(std::shared_ptr<SongBloc> bloc, QObject *parent)
    : CatalogBlocObject(bloc, parent), m_bloc(std::move(bloc))
{
}

FetchSong SongBlocObject::requestFromMap(const QVariantMap &request)
{
    FetchSong event;
    // number gives nullopt for keys that are missing, null or not whole numbers.
    auto number = [&request](const char *key) { return wholeNumber(request.value(QString::fromLatin1(key))); };
    auto has = [&request](const char *key) {
        const QVariant value = request.value(QString::fromLatin1(key));
        return value.isValid() && !value.isNull();
    };
    // Only albumId keeps "absent" as nullopt; bookId, chapterId and bookType fall back to 0. For
    // example, {albumId: 12, bookId: 3.5} gives albumId 12 and bookId 0.
    event.albumId = number("albumId");
    event.bookId = number("bookId").value_or(0);
    event.chapterId = number("chapterId").value_or(0);
    event.bookType = int(number("bookType").value_or(0));
    // artist, artistShortName and albumRemote are set only when present and non-null, so
    // FetchSong's own defaults stay otherwise.
    if (has("artist"))
        event.artist = artistFromVariantMap(request.value(QStringLiteral("artist")).toMap());
    if (has("artistShortName"))
        event.artistShortName = request.value(QStringLiteral("artistShortName")).toString();
    // toBool on a missing key gives false, so loadDp and reversed default to false.
    event.loadDp = request.value(QStringLiteral("loadDp")).toBool();
    event.reversed = request.value(QStringLiteral("reversed")).toBool();
    if (has("albumRemote"))
        event.albumRemote = request.value(QStringLiteral("albumRemote")).toBool();
    return event;
}

void SongBlocObject::fetch(const QVariantMap &request)
{
    m_bloc->add(requestFromMap(request));
}

void SongBlocObject::onState(const BlocBase::StatePtr &state)
{
    // Every property is cleared first, so a state that is neither SongLoaded nor BibleSongPlayed
    // leaves empty values and index -1.
    m_items.clear();
    m_artist = QVariant();
    m_album = QVariant();
    m_albumCategory = QVariant();
    m_index = -1;
    if (const auto *loaded = dynamic_cast<const SongLoaded *>(state.get())) {
        m_items = toVariantList(loaded->songs);
        if (loaded->artist)
            m_artist = toVariantMap(*loaded->artist);
    } else if (const auto *played = dynamic_cast<const BibleSongPlayed *>(state.get())) {
        m_items = toVariantList(played->songs);
        m_album = toVariantMap(played->album);
        m_albumCategory = toVariantMap(played->albumCategory);
        m_index = played->index;
    }
}

} // namespace orvel
