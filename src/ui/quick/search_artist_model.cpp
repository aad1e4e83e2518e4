/*
 * Shows a vector of search artists as list rows, one role per field; setArtists replaces the
 * vector whole under a model reset.
 */
#include "search_artist_model.h"

namespace orvel {

namespace {

template <typename T>
QVariant optional(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

int SearchArtistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_artists.size());
}

QVariant SearchArtistModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, a child index or a row past the vector gives an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const search_api::Artist &artist = m_artists[size_t(index.row())];
    switch (role) {
    case IdRole:
        return qint64(artist.id);
    case NameRole:
    case Qt::DisplayRole:
        // The display role also gives the name, for views that use no role names.
        return artist.name;
    case OnWordRole:
        return optional(artist.onWord);
    case ArtMediumRole:
        // artMedium and shortName are returned as they are, while onWord and cbox are optional and
        // read as undefined when absent.
        return artist.artMedium;
    case ShortNameRole:
        return artist.shortName;
    case CboxRole:
        return optional(artist.cbox);
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchArtistModel::roleNames() const
{
    return {{IdRole, "id"},
            {NameRole, "name"},
            {OnWordRole, "onWord"},
            {ArtMediumRole, "artMedium"},
            {ShortNameRole, "shortName"},
            {CboxRole, "cbox"}};
}

void SearchArtistModel::setArtists(std::vector<search_api::Artist> artists)
{
    beginResetModel();
    m_artists = std::move(artists);
    endResetModel();
}

} // namespace orvel
