/*
 * Keeps a list of library rows, produced by a subclass's `query`, in step with a
 * `ListeningLibrary`. Each change signal from the library starts one zero-interval single-shot
 * timer, and `refresh` then reads the rows again. `update` compares the fresh rows with the held
 * ones and reports only removals, insertions and content changes to views. `data` turns a held row
 * into the role values a delegate shows. `play` and `setPlayed` act on a row's entry through the
 * queue and the library; when `MyApp` exists, the constructor takes both from it.
 */
#include "listening_shelf_model.h"

#include "app/my_app.h"
#include "library/history_day.h"
#include "platform/console.h"
#include "playback/entry_playback.h"
#include "playback/listening_library.h"
#include "playback/song_model.h"
#include "quick/listening_text.h"
#include "quick/now_playing.h"

namespace orvel {

namespace {

// Two rows are the same row when both the play time and the record key match; `update` uses this
// to find the unchanged start and end of the list.
bool sameRow(const ListeningShelfModel::Row &a, const ListeningShelfModel::Row &b)
{
    return a.playedAtMs == b.playedAtMs && a.entry.key == b.entry.key;
}

// A same row whose record or item differs is reported through dataChanged rather than being
// removed and inserted again.
bool sameContent(const ListeningShelfModel::Row &a, const ListeningShelfModel::Row &b)
{
    return a.entry.record == b.entry.record && a.entry.item == b.entry.item;
}

} // namespace

ListeningShelfModel::ListeningShelfModel(QObject *parent)
    : QAbstractListModel(parent), m_now([] { return QDateTime::currentDateTime(); })
{
    // A zero-interval single-shot timer: several change signals within one pass of the event loop
    // restart the same timer, so they cause a single refresh.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &ListeningShelfModel::refresh);
    if (MyApp *app = MyApp::instance()) {
        m_queue = app->songModel();
        setLibrary(app->library());
    }
}

ListeningShelfModel::~ListeningShelfModel() = default;

ListeningLibrary *ListeningShelfModel::library() const
{
    return m_library;
}

void ListeningShelfModel::setQueue(SongModel *queue)
{
    m_queue = queue;
}

void ListeningShelfModel::setLibrary(ListeningLibrary *library)
{
    if (m_library == library)
        return;
    // The old library's connections are dropped so that its signals no longer schedule refreshes
    // here.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_library = library;
    if (library) {
        m_connections = {
            connect(library, &ListeningLibrary::availableChanged, this, &ListeningShelfModel::scheduleRefresh),
            connect(library, &ListeningLibrary::recordChanged, this, &ListeningShelfModel::scheduleRefresh),
            connect(library, &ListeningLibrary::libraryChanged, this, &ListeningShelfModel::scheduleRefresh),
        };
    }
    // Scheduled even for a null library, so the next refresh empties the rows.
    scheduleRefresh();
    emit libraryChanged();
}

void ListeningShelfModel::scheduleRefresh()
{
    m_refresh.start();
}

void ListeningShelfModel::refresh()
{
    // Stopped so that a refresh still pending does not read the store a second time after a direct
    // call.
    m_refresh.stop();
    if (!m_library || !m_library->available()) {
        // An absent or unavailable library shows as an empty list, with every row removed.
        update({});
        return;
    }
    update(query(*m_library->store()));
}

void ListeningShelfModel::update(std::vector<Row> rows)
{
    // Rows that stay keep their place: only what is new, gone or changed is told.
    const size_t before = m_rows.size();
    // head counts the leading rows that are the same in both lists.
    size_t head = 0;
    while (head < m_rows.size() && head < rows.size() && sameRow(m_rows[head], rows[head]))
        ++head;
    size_t tail = 0;
    // tail is limited to the rows after head in both lists, so the two matches never overlap. For
    // old A B C and new A C, head is 1, tail is 1 (C), so gone is 1 (B) and added is 0.
    while (tail < m_rows.size() - head && tail < rows.size() - head &&
           sameRow(m_rows[m_rows.size() - 1 - tail], rows[rows.size() - 1 - tail]))
        ++tail;
    const size_t gone = m_rows.size() - head - tail;
    const size_t added = rows.size() - head - tail;

    // Changed contents of the rows that stay, by their index after the edit.
    std::vector<int> changed;
    // Head rows have the same index in both lists; tail rows take their index in the new list,
    // which is where they sit after the edit.
    for (size_t i = 0; i < head; ++i)
        if (!sameContent(m_rows[i], rows[i]))
            changed.push_back(int(i));
    for (size_t i = 0; i < tail; ++i)
        if (!sameContent(m_rows[m_rows.size() - 1 - i], rows[rows.size() - 1 - i]))
            changed.push_back(int(rows.size() - 1 - i));

    // Removal and insertion both happen at index head, so after both edits every index in
    // `changed` points at its row in the new list.
    if (gone > 0) {
        beginRemoveRows({}, int(head), int(head + gone - 1));
        m_rows.erase(m_rows.begin() + qsizetype(head), m_rows.begin() + qsizetype(head + gone));
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, int(head), int(head + added - 1));
        m_rows.insert(m_rows.begin() + qsizetype(head), rows.begin() + qsizetype(head),
                      rows.begin() + qsizetype(head + added));
        endInsertRows();
    }
    // Contents are copied only after the structural edits, when m_rows already has the new length.
    for (const int row : changed) {
        m_rows[size_t(row)] = rows[size_t(row)];
        emit dataChanged(index(row), index(row));
    }
    // A row replaced by a different one leaves the count unchanged, so countChanged is not
    // emitted.
    if (m_rows.size() != before)
        emit countChanged();
}

int ListeningShelfModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ListeningShelfModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const LibraryEntry &entry = row.entry;
    const ListeningState &state = entry.record.state;
    switch (Role(role)) {
    case KeyRole:
        return entry.key.text();
    case TitleRole:
        return entryTitle(entry.item.song);
    case SubtitleRole:
        return entrySubtitle(entry.item);
    case PictureRole:
        return NowPlaying::itemPictureFor(entry.item.song, entry.item.context);
    case PositionMsRole:
        return state.positionMs;
    case DurationMsRole:
        return state.durationMs;
    case ProgressRole:
        return listeningProgress(state);
    case DescriptionRole:
        return listeningDescription(state);
    case PlayedRole:
        return state.played;
    case PlayedAtMsRole:
        return row.playedAtMs;
    case SectionRole:
        // The heading is computed against m_now on each read, so whether a day reads as "今天" or
        // "昨天" depends on the clock at that moment.
        return historyDayLabel(QDateTime::fromMSecsSinceEpoch(row.playedAtMs), m_now());
    }
    return {};
}

QHash<int, QByteArray> ListeningShelfModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {PictureRole, "picture"},
        {PositionMsRole, "positionMs"},
        {DurationMsRole, "durationMs"},
        {ProgressRole, "progress"},
        {DescriptionRole, "description"},
        {PlayedRole, "played"},
        {PlayedAtMsRole, "playedAtMs"},
        {SectionRole, "section"},
    };
}

void ListeningShelfModel::play(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_queue)
        return;
    // The coroutine gets the model and the queue as QPointers and the entry as a by-value
    // parameter, so it does not depend on m_rows, which may change while it waits.
    [](QPointer<ListeningShelfModel> self, QPointer<SongModel> queue, LibraryEntry entry) -> QCoro::Task<> {
        // Starts as NotLoaded, so a thrown exception takes the failure path: the toast and
        // resumeFailed.
        EntryOutcome outcome = EntryOutcome::NotLoaded;
        try {
            auto task = playEntry(queue, std::move(entry));
            outcome = co_await std::move(task);
        } catch (...) {
            console(QStringLiteral("library entry not played: ") + describeError(std::current_exception()));
        }
        // self is null once the model is destroyed during the wait; Superseded means a later play
        // took over, so nothing is reported.
        if (!self || outcome == EntryOutcome::Superseded)
            co_return;
        if (outcome == EntryOutcome::Playing) {
            emit self->resumed();
            co_return;
        }
        // The toast needs the app, but resumeFailed is emitted either way.
        if (MyApp *app = MyApp::instance())
            app->showToast(QStringLiteral("未获取到资源，请稍后再试"));
        emit self->resumeFailed();
    }(this, m_queue, m_rows[size_t(row)].entry);
}

bool ListeningShelfModel::setPlayed(int row, bool played)
{
    // Returns false for a row out of range or when no library is set; otherwise returns the
    // library's result.
    if (row < 0 || row >= int(m_rows.size()) || !m_library)
        return false;
    const LibraryEntry &entry = m_rows[size_t(row)].entry;
    return m_library->setPlayed(entry.key, entry.item, played);
}

} // namespace orvel
