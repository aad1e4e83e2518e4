#pragma once

#include "search/api/album.h"

#include <QAbstractListModel>
#include <vector>

#include <QtQml/qqmlregistration.h>

namespace orvel {

// The albums of a search result, in the reply's order; roles carry the
// search record's field names. Absent optional fields read as undefined.
class SearchAlbumModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SearchResults")
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ShortNameRole, ArtistIdRole, ArtistNameRole, SongCountRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setAlbums(std::vector<search_api::Album> albums);
    [[nodiscard]] const std::vector<search_api::Album> &albums() const { return m_albums; }

private:
    std::vector<search_api::Album> m_albums;
};

} // namespace orvel
