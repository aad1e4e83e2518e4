/*
 * Shows a vector of search albums as list rows with one role per field; setAlbums replaces the
 * vector whole under a model reset.
 */
#include "search_album_model.h"

namespace orvel {

namespace {

// An absent optional becomes an invalid QVariant, which QML reads as undefined.
template <typename T>
QVariant optional(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

int SearchAlbumModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_albums.size());
}

QVariant SearchAlbumModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, a child index or a row past the vector is rejected before the vector is
    // read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const search_api::Album &album = m_albums[size_t(index.row())];
    switch (role) {
    case IdRole:
        return qint64(album.id);
    case NameRole:
    // Views that use no role names still get the album name as display text.
    case Qt::DisplayRole:
        return album.name;
    case ShortNameRole:
        return optional(album.shortName);
    case ArtistIdRole:
        // Widened to qint64 by hand rather than through optional, so QML gets the same integer
        // type as the id role.
        return album.artistId ? QVariant(qint64(*album.artistId)) : QVariant();
    case ArtistNameRole:
        return optional(album.artistName);
    case SongCountRole:
        return qint64(album.songCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchAlbumModel::roleNames() const
{
    return {{IdRole, "id"},
            {NameRole, "name"},
            {ShortNameRole, "shortName"},
            {ArtistIdRole, "artistId"},
            {ArtistNameRole, "artistName"},
            {SongCountRole, "songCount"}};
}

void SearchAlbumModel::setAlbums(std::vector<search_api::Album> albums)
{
    beginResetModel();
    m_albums = std::move(albums);
    endResetModel();
}

} // namespace orvel
