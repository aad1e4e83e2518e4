/*
 * Lists the downloads whose files the LibraryStore's download index reports as present, each
 * joined with its listening record, as a Qt list model for QML. refresh reads m_items again from
 * the store (title, subtitle and folded match text per item), then rebuild derives m_visible,
 * pointers into m_items filtered by the folded filter text and optionally sorted by title; rows
 * always index m_visible. The selection is a set of file paths, so it survives filtering and
 * resorting and is trimmed to the listed paths at each refresh. Adding, deleting and playing go
 * through the store and the SongModel queue set from outside, and count, total size and
 * availability signal only when their value moved.
 */
#include "offline_library.h"

#include "downloads/downloads.h"
#include "library/library_store.h"
#include "playback/song_model.h"

#include <QCollator>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <tuple>

namespace orvel {

namespace {

QString titleOf(const DownloadEntry &entry)
{
    // Takes the first of title and album title that is not blank after trimming.
    const Song &song = entry.item.song;
    for (const auto &text : {song.title, song.albumtitle}) {
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
    }
    // completeBaseName drops only the last suffix, so "talk.v2.mp3" gives "talk.v2"; kUntitled is
    // used when even that is empty.
    const QString name = QFileInfo(entry.path).completeBaseName();
    return name.isEmpty() ? OfflineLibrary::kUntitled : name;
}

QString subtitleOf(const DownloadEntry &entry)
{
    const Song &song = entry.item.song;
    const ListeningContext &context = entry.item.context;
    // The first non-blank of the song's artist, the context's artist, the song's album and the
    // context's album, trimmed; empty when all are blank.
    for (const QString &text :
         {song.artistName.value_or(QString()), context.artist ? context.artist->name : QString(),
          song.albumName.value_or(QString()), context.album ? context.album->name : QString()}) {
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    }
    return {};
}

// The list an item was downloaded from, as far as it is known: its album, its
// presenter, or the album its song names. Items of one list play as one queue.
std::optional<std::pair<int, qint64>> listOf(const DownloadEntry &entry)
{
    const ListeningContext &context = entry.item.context;
    // The first member tags the kind, 0 for album and 1 for presenter, so an album and a presenter
    // with the same id never compare equal, while a song's own album id uses the album tag and
    // groups with items downloaded from that album.
    if (context.album)
        return std::pair{0, qint64(context.album->id)};
    if (context.artist)
        return std::pair{1, qint64(context.artist->id)};
    if (entry.item.song.albumId)
        return std::pair{0, *entry.item.song.albumId};
    return std::nullopt;
}

} // namespace

OfflineLibrary::OfflineLibrary(QObject *parent) : QAbstractListModel(parent) {}

void OfflineLibrary::setStore(LibraryStore *store)
{
    // A null store makes available() false, so this refresh empties the list.
    m_store = store;
    refresh();
}

void OfflineLibrary::setQueue(SongModel *queue)
{
    m_queue = queue;
}

void OfflineLibrary::setNormalizer(TextNormalizer normalize)
{
    // Every stored match text was folded with the previous normalizer, so each one is recomputed
    // before the filter runs again.
    m_normalize = std::move(normalize);
    for (Item &item : m_items)
        item.matchText = matchTextOf(item);
    rebuild();
}

bool OfflineLibrary::available() const
{
    return m_store && m_store->isOpen();
}

QString OfflineLibrary::folded(const QString &text) const
{
    // Normalising before case folding lets the filter and the texts compare in one script and
    // without regard to case.
    return m_normalize(text).toCaseFolded();
}

QString OfflineLibrary::matchTextOf(const Item &item) const
{
    const ListeningContext &context = item.entry.item.context;
    // The fields are joined with newlines, and the filter is simplified (newlines become spaces)
    // before it is folded, so a term matches within one field rather than across two.
    return folded(QStringList{item.title, item.subtitle, item.entry.item.song.albumName.value_or(QString()),
                              context.album ? context.album->name : QString()}
                      .join(QLatin1Char('\n')));
}

int OfflineLibrary::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children: any valid parent has zero rows.
    return parent.isValid() ? 0 : count();
}

const OfflineLibrary::Item *OfflineLibrary::itemAt(int row) const
{
    // Rows are positions in m_visible, not m_items; a row out of range gives null, which every
    // method taking a row treats as no row.
    return row >= 0 && row < count() ? m_visible[size_t(row)] : nullptr;
}

QVariant OfflineLibrary::data(const QModelIndex &index, int role) const
{
    const Item *item = itemAt(index.row());
    if (!item || index.parent().isValid())
        return {};
    const DownloadEntry &e = item->entry;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return item->title;
    case SubtitleRole:
        return item->subtitle;
    case SizeRole:
        return e.size;
    case SizeTextRole:
        return Downloads::sizeText(e.size);
    case DownloadedMsRole:
        return e.downloadedMs;
    case DateTextRole:
        return QDateTime::fromMSecsSinceEpoch(e.downloadedMs).toString(QStringLiteral("yyyy-MM-dd"));
    case ProgressRole:
        // A played item shows full progress whatever its position; otherwise position over
        // duration, clamped, so 90000 of 60000 ms reads 1.0 and an unknown duration reads 0.
        if (item->state.played)
            return 1.0;
        return item->state.durationMs > 0
                   ? std::clamp(double(item->state.positionMs) / double(item->state.durationMs), 0.0, 1.0)
                   : 0.0;
    case PositionMsRole:
        return item->state.positionMs;
    case DurationMsRole:
        return item->state.durationMs;
    case PlayedRole:
        return item->state.played;
    case SelectedRole:
        return m_selected.contains(e.path);
    case PathRole:
        return e.path;
    default:
        return {};
    }
}

QHash<int, QByteArray> OfflineLibrary::roleNames() const
{
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {SizeRole, "size"},
            {SizeTextRole, "sizeText"},
            {DownloadedMsRole, "downloadedMs"},
            {DateTextRole, "dateText"},
            {ProgressRole, "progress"},
            {PositionMsRole, "positionMs"},
            {DurationMsRole, "durationMs"},
            {PlayedRole, "played"},
            {SelectedRole, "selected"},
            {PathRole, "path"}};
}

void OfflineLibrary::refresh()
{
    // Taken before the reload so totalSizeChanged fires only when the sum actually moved.
    const qint64 totalBefore = totalSize();
    std::vector<Item> items;
    if (available()) {
        auto entries = DownloadIndex(*m_store).present();
        QList<ListeningKey> keys;
        keys.reserve(qsizetype(entries.size()));
        for (const DownloadEntry &e : entries)
            keys << e.key;
        // Records for every key come in one call and are matched by key; an entry with no record
        // keeps its zeroed state.
        const auto records = m_store->records(keys);
        items.reserve(entries.size());
        for (DownloadEntry &e : entries) {
            Item item{std::move(e), {}, {}, {}, {}};
            if (const auto it = records.constFind(item.entry.key); it != records.cend())
                item.state = it->state;
            item.title = titleOf(item.entry);
            item.subtitle = subtitleOf(item.entry);
            item.matchText = matchTextOf(item);
            items.push_back(std::move(item));
        }
    }
    beginResetModel();
    m_items = std::move(items);
    // m_visible is cleared inside the same reset because its pointers point into the replaced
    // m_items.
    m_visible.clear();
    endResetModel();
    // A file that went is no longer selected.
    QSet<QString> listed;
    for (const Item &item : m_items)
        listed.insert(item.entry.path);
    // Intersect only removes, so comparing sizes shows whether the selection changed.
    const qsizetype selectedBefore = m_selected.size();
    m_selected.intersect(listed);
    rebuild();
    if (m_selected.size() != selectedBefore)
        emit selectionChanged();
    if (totalSize() != totalBefore)
        emit totalSizeChanged();
    // m_wasAvailable starts false, so the first refresh with an open store announces availability.
    if (available() != m_wasAvailable) {
        m_wasAvailable = available();
        emit availableChanged();
    }
}

void OfflineLibrary::rebuild()
{
    // A reset alone does not tell QML the count property moved, hence the comparison with the
    // count before.
    const int before = count();
    const QString term = folded(m_filter.simplified());
    std::vector<const Item *> visible;
    for (const Item &item : m_items) {
        // An empty term, including one that is only whitespace, keeps every item.
        if (term.isEmpty() || item.matchText.contains(term))
            visible.push_back(&item);
    }
    // m_items is newest first; a stable sort keeps that order among equal titles.
    if (m_sort == SortOrder::ByTitle) {
        // Numeric mode orders "Part 2" before "Part 10", and case is ignored.
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(visible.begin(), visible.end(), [&collator](const Item *a, const Item *b) {
            return collator.compare(a->title, b->title) < 0;
        });
    }
    // Any filter or sort change resets the whole model, so views read every row again.
    beginResetModel();
    m_visible = std::move(visible);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void OfflineLibrary::setSortOrder(SortOrder order)
{
    // An equal value returns early: no reset and no signal.
    if (m_sort == order)
        return;
    m_sort = order;
    rebuild();
    emit sortOrderChanged();
}

void OfflineLibrary::setFilterText(const QString &text)
{
    // The raw text is compared here; two texts that differ only in spacing still rebuild, with the
    // same result.
    if (m_filter == text)
        return;
    m_filter = text;
    rebuild();
    emit filterTextChanged();
}

qint64 OfflineLibrary::totalSize() const
{
    qint64 total = 0;
    // Sums every listed item, visible or not, so the filter never changes it.
    for (const Item &item : m_items)
        total += item.entry.size;
    return total;
}

QString OfflineLibrary::totalSizeText() const
{
    return Downloads::sizeText(totalSize());
}

bool OfflineLibrary::add(const DownloadEntry &entry)
{
    // Fails without touching the list when there is no open store or the index refuses the entry;
    // otherwise the whole list is read again.
    if (!available() || !DownloadIndex(*m_store).add(entry))
        return false;
    refresh();
    return true;
}

void OfflineLibrary::setSelected(int row, bool selected)
{
    const Item *item = itemAt(row);
    // A missing row or one already in the wanted state changes nothing and signals nothing; only
    // that row's SelectedRole is announced.
    if (!item || m_selected.contains(item->entry.path) == selected)
        return;
    if (selected)
        m_selected.insert(item->entry.path);
    else
        m_selected.remove(item->entry.path);
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {SelectedRole});
    emit selectionChanged();
}

void OfflineLibrary::selectAll()
{
    const qsizetype before = m_selected.size();
    // Only visible rows are added; rows the filter hides keep their state, and if every visible
    // path was already selected no signal is sent.
    for (const Item *item : m_visible)
        m_selected.insert(item->entry.path);
    if (m_selected.size() == before)
        return;
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {SelectedRole});
    emit selectionChanged();
}

void OfflineLibrary::clearSelection()
{
    if (m_selected.isEmpty())
        return;
    // Selections hidden by the filter are cleared too.
    m_selected.clear();
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {SelectedRole});
    emit selectionChanged();
}

std::vector<const OfflineLibrary::Item *> OfflineLibrary::selectedItems() const
{
    std::vector<const Item *> out;
    // Walks m_items, so selected items the filter hides are included, newest first whatever the
    // current sort.
    for (const Item &item : m_items) {
        if (m_selected.contains(item.entry.path))
            out.push_back(&item);
    }
    return out;
}

QStringList OfflineLibrary::pathsOf(const std::vector<const Item *> &items) const
{
    QStringList paths;
    for (const Item *item : items)
        paths << item->entry.path;
    return paths;
}

QString OfflineLibrary::deleteText(const std::vector<const Item *> &items) const
{
    // Sums the sizes of exactly the given items; none gives an empty string, so the page knows
    // there is nothing to confirm.
    if (items.empty())
        return {};
    qint64 bytes = 0;
    for (const Item *item : items)
        bytes += item->entry.size;
    return QStringLiteral("删除 %1 个文件，释放 %2？").arg(items.size()).arg(Downloads::sizeText(bytes));
}

QString OfflineLibrary::deleteSelectedText() const
{
    return deleteText(selectedItems());
}

QString OfflineLibrary::deleteRowText(int row) const
{
    const Item *item = itemAt(row);
    return item ? deleteText({item}) : QString();
}

int OfflineLibrary::deletePaths(const QStringList &paths)
{
    if (!available() || paths.isEmpty())
        return 0;
    // Only the paths the index reports as removed leave the selection; a file that stayed remains
    // listed and selected after the refresh.
    const QStringList removed = DownloadIndex(*m_store).remove(paths);
    for (const QString &path : removed)
        m_selected.remove(path);
    refresh();
    emit selectionChanged();
    return int(removed.size());
}

int OfflineLibrary::deleteSelected()
{
    return deletePaths(pathsOf(selectedItems()));
}

int OfflineLibrary::deleteRow(int row)
{
    const Item *item = itemAt(row);
    // A missing row deletes nothing and returns 0.
    return item ? deletePaths({item->entry.path}) : 0;
}

bool OfflineLibrary::openFolder(int row) const
{
    const Item *item = itemAt(row);
    if (!item)
        return false;
    // The folder holding the file; when it is gone nothing is opened, and otherwise the result is
    // what QDesktopServices reports.
    const QFileInfo folder(QFileInfo(item->entry.path).absolutePath());
    if (!folder.isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
}

bool OfflineLibrary::playFrom(int row)
{
    const Item *chosen = itemAt(row);
    if (!chosen || !m_queue)
        return false;
    const auto list = listOf(chosen->entry);
    std::vector<const Item *> queue;
    QSet<QString> keys; // a song downloaded twice is queued once
    // An item of no list gets a queue of just itself.
    if (list) {
        for (const Item &item : m_items) {
            // The chosen item's key is left out here and the item added once after the loop; of
            // several downloads of one song only the first met in m_items, the newest, is queued.
            if (listOf(item.entry) == list && item.entry.key != chosen->entry.key &&
                !keys.contains(item.entry.key.text())) {
                keys.insert(item.entry.key.text());
                queue.push_back(&item);
            }
        }
    }
    queue.push_back(chosen);
    // The list's order where it was kept, then the song ids (an album's order
    // when its list gave none).
    std::stable_sort(queue.begin(), queue.end(), [](const Item *a, const Item *b) {
        // Items with a list index come first by that index, then the rest by song id: indices 2
        // and 0 and an unindexed id 7 give 0, 2, then 7, with ties kept newest first by the stable
        // sort.
        const auto order = [](const Item *i) {
            const auto &at = i->entry.listIndex;
            return std::tuple(!at.has_value(), at.value_or(0), i->entry.item.song.id);
        };
        return order(a) < order(b);
    });
    std::vector<Song> songs;
    int current = 0;
    for (const Item *item : queue) {
        // current is the chosen item's position after sorting.
        if (item == chosen)
            current = int(songs.size());
        songs.push_back(item->entry.item.song);
    }
    const ListeningContext &context = chosen->entry.item.context;
    // The songs go in before the index so the index refers to the new list; album and artist are
    // set only when the context has them, while the category is always set, even when empty.
    m_queue->setSongs(std::move(songs));
    m_queue->setCurrentIndex(current);
    if (context.album)
        m_queue->setCurrentAlbum(*context.album);
    if (context.artist)
        m_queue->setCurrentArtist(*context.artist);
    m_queue->setCurrentAlbumCategory(context.albumCategory);
    return true;
}

std::optional<QString> OfflineLibrary::localCopy(const Song &song) const
{
    if (!available())
        return std::nullopt;
    // None when the store is closed or the index has no local copy; only the copy's path is
    // returned.
    const auto copy = DownloadIndex(*m_store).localCopy(song);
    return copy ? std::optional(copy->path) : std::nullopt;
}

} // namespace orvel
