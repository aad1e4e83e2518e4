/*
 * Holds an ArtistPast taken from a QVariant and shows its albums as list rows, one role per field
 * from kFirstRecordRole up; setPast resets the whole list, and record returns one album whole.
 */
#include "past_albums_model.h"

#include "models/record_fields.h"

namespace orvel {

void PastAlbumsModel::setPast(const QVariant &past)
{
    beginResetModel();
    m_value = past;
    // A variant of any other type leaves an empty ArtistPast, so count() is zero while past()
    // still returns what was set.
    m_past = past.metaType() == QMetaType::fromType<ArtistPast>() ? past.value<ArtistPast>() : ArtistPast{};
    endResetModel();
    emit pastChanged();
}

QVariant PastAlbumsModel::record(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return QVariant::fromValue(m_past.albums[size_t(row)]);
}

int PastAlbumsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PastAlbumsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role < kFirstRecordRole)
        return {};
    return fieldValue(m_past.albums[size_t(index.row())], size_t(role - kFirstRecordRole));
}

QHash<int, QByteArray> PastAlbumsModel::roleNames() const
{
    return recordRoleNames<Album>();
}

} // namespace orvel
