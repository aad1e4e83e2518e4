/*
 * Mirrors a SongModel's queue as list rows without copying songs: only the row count and current
 * index are cached, and data() reads each song from the model. setModel wires four signals.
 * songsReplaced resets the list, queueAboutToBeEdited and queueEdited bracket row inserts,
 * removals and moves, and currentIndexChanged redraws the current mark.
 */
#include "queue_model.h"

#include "models/record_fields.h"
#include "playback/song_model.h"

namespace orvel {

namespace {

// The current role sits just past the song's field roles, so it never collides with one of them.
const int kCurrentRole = kFirstRecordRole + int(fieldCount<Song>());

} // namespace

QueueModel::QueueModel(QObject *parent) : QAbstractListModel(parent) {}

void QueueModel::setModel(SongModel *model)
{
    if (m_model == model)
        return;
    // The old connections are dropped first, so a replaced model no longer drives this list.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model = model;
    if (model) {
        m_connections = {
            connect(model, &SongModel::songsReplaced, this, &QueueModel::onSongs),
            connect(model, &SongModel::currentIndexChanged, this, &QueueModel::onCurrentIndex),
            connect(model, &SongModel::queueAboutToBeEdited, this,
                    [this](SongModel::QueueEdit edit, int first, int last, int destination) {
                        onEditBegins(int(edit), first, last, destination);
                    }),
            connect(model, &SongModel::queueEdited, this, &QueueModel::onEdited),
        };
    }
    // Also runs when the model becomes null, which empties the list.
    onSongs();
    emit modelChanged();
}

void QueueModel::onSongs()
{
    const int before = m_rows;
    beginResetModel();
    m_rows = m_model ? m_model->length() : 0;
    m_current = m_model ? m_model->currentIndex() : -1;
    endResetModel();
    if (m_rows != before)
        emit countChanged();
}

void QueueModel::onEditBegins(int edit, int first, int last, int destination)
{
    // The edit kind is kept so that onEdited closes the same begin call that was opened here.
    m_edit = edit;
    switch (SongModel::QueueEdit(edit)) {
    case SongModel::QueueEdit::Insert:
        beginInsertRows({}, first, last);
        break;
    case SongModel::QueueEdit::Remove:
        beginRemoveRows({}, first, last);
        break;
    case SongModel::QueueEdit::Move:
        // Qt names the row the moved one goes before, counted before the move.
        beginMoveRows({}, first, last, {}, destination > first ? destination + 1 : destination);
        break;
    }
}

void QueueModel::onEdited()
{
    // m_edit goes back to -1; an onEdited with no begin matches no case and only refreshes the
    // counts.
    const int edit = std::exchange(m_edit, -1);
    const int before = m_rows;
    m_rows = m_model ? m_model->length() : 0;
    m_current = m_model ? m_model->currentIndex() : -1;
    switch (SongModel::QueueEdit(edit)) {
    case SongModel::QueueEdit::Insert:
        endInsertRows();
        break;
    case SongModel::QueueEdit::Remove:
        endRemoveRows();
        break;
    case SongModel::QueueEdit::Move:
        endMoveRows();
        break;
    }
    // The current row may now be another one.
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1), {kCurrentRole});
    if (m_rows != before)
        emit countChanged();
}

void QueueModel::onCurrentIndex()
{
    // Only the two rows whose mark changes are redrawn.
    const int before = m_current;
    m_current = m_model ? m_model->currentIndex() : -1;
    // The old and new rows are handled separately; -1 or a row past the end is skipped.
    for (const int row : {before, m_current})
        if (row >= 0 && row < m_rows)
            emit dataChanged(index(row), index(row), {kCurrentRole});
}

int QueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant QueueModel::data(const QModelIndex &index, int role) const
{
    // The row is bounded by both the cached count and the model's own song list, because the two
    // can differ.
    if (!m_model || !index.isValid() || index.row() >= m_rows || !m_model->songs() ||
        index.row() >= int(m_model->songs()->size()))
        return {};
    if (role == kCurrentRole)
        return index.row() == m_current;
    if (role < kFirstRecordRole)
        return {};
    return fieldValue((*m_model->songs())[size_t(index.row())], size_t(role - kFirstRecordRole));
}

std::optional<Song> QueueModel::songAt(int row) const
{
    if (!m_model || !m_model->songs() || row < 0 || row >= int(m_model->songs()->size()))
        return std::nullopt;
    return (*m_model->songs())[size_t(row)];
}

QHash<int, QByteArray> QueueModel::roleNames() const
{
    QHash<int, QByteArray> names = recordRoleNames<Song>();
    names.insert(kCurrentRole, "current");
    return names;
}

} // namespace orvel
