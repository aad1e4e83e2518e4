/*
 * Gives the listening state of each row of a list model. For each row it keeps the record keys:
 * one for a song or queue entry, and one per matching edition for a Bible chapter. It then loads
 * the records for all rows' keys in one store call. Changes to the rows, the context properties or
 * the library start one zero-interval single-shot timer. `refresh` rebuilds the keys only when
 * they are marked stale, then rebuilds the records, bumps `revision` and emits `changed`. The
 * per-row readers use only these cached keys and records.
 */
#include "listening_states.h"

#include "app/my_app.h"
#include "models/bible_chapter.h"
#include "playback/listening_library.h"
#include "playback/song_model.h"
#include "quick/catalog_list_model.h"
#include "quick/listening_text.h"
#include "quick/queue_model.h"

namespace orvel {

namespace {

// The editions a chapter row may have a record in, in the order their keys are built.
constexpr BibleEdition kEditions[] = {BibleEdition::Delmar, BibleEdition::Esv, BibleEdition::Drama};

template <typename T>
std::optional<T> recordOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    return std::nullopt;
}

} // namespace

ListeningStates::ListeningStates(QObject *parent) : QObject(parent)
{
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &ListeningStates::refresh);
    if (MyApp *app = MyApp::instance())
        setLibrary(app->library());
}

ListeningLibrary *ListeningStates::library() const
{
    return m_library;
}

void ListeningStates::setRows(QAbstractItemModel *rows)
{
    if (m_rows == rows)
        return;
    for (const auto &c : m_rowConnections)
        disconnect(c);
    m_rowConnections.clear();
    m_rows = rows;
    if (rows) {
        // Every structural change to the rows marks the keys stale, since row indexes and their
        // items may have moved.
        const auto keys = [this] { scheduleKeys(); };
        m_rowConnections = {
            connect(rows, &QAbstractItemModel::modelReset, this, keys),
            connect(rows, &QAbstractItemModel::rowsInserted, this, keys),
            connect(rows, &QAbstractItemModel::rowsRemoved, this, keys),
            connect(rows, &QAbstractItemModel::rowsMoved, this, keys),
            connect(rows, &QAbstractItemModel::layoutChanged, this, keys),
        };
    }
    scheduleKeys();
    emit rowsChanged();
}

void ListeningStates::setAlbum(const QVariant &album)
{
    // The setters do not compare with the old value, so each call schedules a new key read and
    // emits contextChanged.
    m_album = album;
    scheduleKeys();
    emit contextChanged();
}

void ListeningStates::setCategory(const QVariant &category)
{
    m_category = category;
    scheduleKeys();
    emit contextChanged();
}

void ListeningStates::setArtist(const QVariant &artist)
{
    m_artist = artist;
    scheduleKeys();
    emit contextChanged();
}

void ListeningStates::setBibleEdition(int bookType)
{
    // Accepts 0 (every edition) or a book type that bibleEditionOfBookType recognizes; any other
    // value is ignored and no signal is emitted.
    if (bookType != 0 && !bibleEditionOfBookType(bookType))
        return;
    m_bibleEdition = bookType;
    scheduleKeys();
    emit contextChanged();
}

void ListeningStates::setLibrary(ListeningLibrary *library)
{
    if (m_library == library)
        return;
    for (const auto &c : m_libraryConnections)
        disconnect(c);
    m_libraryConnections.clear();
    m_library = library;
    if (library) {
        m_libraryConnections = {
            connect(library, &ListeningLibrary::availableChanged, this, &ListeningStates::scheduleRecords),
            connect(library, &ListeningLibrary::libraryChanged, this, &ListeningStates::scheduleRecords),
            connect(library, &ListeningLibrary::recordChanged, this,
                    [this](const QString &key) {
                        // Only a record one of these rows shows.
                        const auto parsed = ListeningKey::parse(key);
                        // A record change is acted on only when its key is already cached or
                        // belongs to some row's keys; keys that do not parse, or that no row uses,
                        // cause no refresh.
                        if (parsed && m_records.contains(*parsed))
                            scheduleRecords();
                        else if (parsed)
                            for (const auto &keys : m_keys)
                                if (std::find(keys.begin(), keys.end(), *parsed) != keys.end())
                                    return scheduleRecords();
                    }),
        };
    }
    // A library change only alters the records, so the keys are not marked stale.
    scheduleRecords();
    emit libraryChanged();
}

void ListeningStates::scheduleKeys()
{
    // The flag lets refresh skip readKeys when only records changed.
    m_keysStale = true;
    m_refresh.start();
}

void ListeningStates::scheduleRecords()
{
    m_refresh.start();
}

void ListeningStates::refresh()
{
    m_refresh.stop();
    // Keys come first because records are looked up by them.
    if (m_keysStale)
        readKeys();
    readRecords();
    // The revision grows on every refresh, even when no state changed, so bindings re-evaluate
    // each time.
    ++m_revision;
    emit changed();
}

std::optional<ListenedItem> ListeningStates::itemAt(int row) const
{
    // A queue row takes its item from the queue's model. Any other row must come from a
    // CatalogListModel of songs and be in range.
    if (const auto *queue = qobject_cast<QueueModel *>(m_rows.data())) {
        const auto item = queue->model() ? queue->model()->itemAt(row) : std::nullopt;
        return item ? std::optional(item->item) : std::nullopt;
    }
    const auto *list = qobject_cast<CatalogListModel *>(m_rows.data());
    if (!list || list->kind() != CatalogListModel::Kind::Songs || row < 0 || row >= list->rowCount())
        return std::nullopt;
    const auto song = recordOf<Song>(list->record(row));
    if (!song)
        return std::nullopt;
    ListenedItem item{*song, {}};
    // An artist context takes precedence; album and category are used only when no artist is set.
    if (auto artist = recordOf<Artist>(m_artist)) {
        item.context.artist = std::move(artist);
    } else {
        item.context.album = recordOf<Album>(m_album);
        item.context.albumCategory = recordOf<AlbumCategory>(m_category);
    }
    return item;
}

void ListeningStates::readKeys()
{
    m_keysStale = false;
    m_keys.clear();
    if (!m_rows)
        return;
    const int count = m_rows->rowCount();
    // m_keys gets one entry per row, empty for a row without a key, so its size matches the row
    // count that stateAt checks against.
    m_keys.resize(size_t(count));
    const auto *list = qobject_cast<CatalogListModel *>(m_rows.data());
    const bool chapters = list && list->kind() == CatalogListModel::Kind::BibleChapters;
    if (!chapters) {
        const auto *queue = qobject_cast<QueueModel *>(m_rows.data());
        for (int row = 0; row < count; ++row) {
            std::optional<ListeningKey> key;
            // Queue entries carry their own key; other song rows derive it from the song and the
            // page's context.
            if (queue && queue->model()) {
                if (const auto item = queue->model()->itemAt(row))
                    key = item->key;
            } else if (const auto item = itemAt(row)) {
                key = ListeningKey::forSong(item->song, item->context);
            }
            if (key)
                m_keys[size_t(row)].push_back(*key);
        }
        return;
    }
    for (int row = 0; row < count; ++row) {
        const auto chapter = recordOf<BibleChapter>(list->record(row));
        if (!chapter)
            continue;
        for (const BibleEdition edition : kEditions) {
            // With bibleEdition 0, all three editions give a key for the chapter; otherwise only
            // the edition whose book type matches.
            if (m_bibleEdition == 0 || int(edition) == m_bibleEdition)
                m_keys[size_t(row)].push_back(
                    ListeningKey::forBibleChapter(edition, chapter->ZBOOKID, chapter->ZCHAPTERID));
        }
    }
}

void ListeningStates::readRecords()
{
    // Cleared first, so an unavailable library leaves every row in the never-heard state instead
    // of showing old records.
    m_records.clear();
    if (!m_library || !m_library->available())
        return;
    QList<ListeningKey> all;
    for (const auto &keys : m_keys)
        for (const ListeningKey &key : keys)
            all.append(key);
    m_records = m_library->store()->records(all);
}

ListeningState ListeningStates::stateAt(int row) const
{
    if (row < 0 || row >= int(m_keys.size()))
        return {};
    // Of a chapter heard in several editions, the edition heard last.
    const ListeningRecord *latest = nullptr;
    for (const ListeningKey &key : m_keys[size_t(row)]) {
        const auto it = m_records.constFind(key);
        // The strict comparison keeps the first key found when two records share an updatedMs.
        if (it != m_records.constEnd() && (!latest || it->updatedMs > latest->updatedMs))
            latest = &*it;
    }
    // A row with no record returns a default-constructed state.
    return latest ? latest->state : ListeningState{};
}

bool ListeningStates::started(int row) const
{
    return isStarted(stateAt(row));
}

bool ListeningStates::played(int row) const
{
    return stateAt(row).played;
}

double ListeningStates::progress(int row) const
{
    return listeningProgress(stateAt(row));
}

QString ListeningStates::description(int row) const
{
    return listeningDescription(stateAt(row));
}

bool ListeningStates::setPlayed(int row, bool played)
{
    // Refreshing stale keys first makes itemAt and m_keys describe the same rows.
    if (m_keysStale)
        refresh();
    const auto item = itemAt(row);
    // Writing needs an item and exactly one key. Chapter lists give no item, since itemAt accepts
    // only song lists and the queue.
    if (!item || row >= int(m_keys.size()) || m_keys[size_t(row)].size() != 1 || !m_library)
        return false;
    return m_library->setPlayed(m_keys[size_t(row)].front(), *item, played);
}

} // namespace orvel
