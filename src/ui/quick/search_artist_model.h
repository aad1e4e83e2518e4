#pragma once

#include "search/api/artist.h"

#include <QAbstractListModel>
#include <vector>

#include <QtQml/qqmlregistration.h>

namespace orvel {

// The artists of a search result, in the reply's order; roles carry the
// search record's field names. Absent optional fields read as undefined.
class SearchArtistModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SearchResults")
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, OnWordRole, ArtMediumRole, ShortNameRole, CboxRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setArtists(std::vector<search_api::Artist> artists);
    [[nodiscard]] const std::vector<search_api::Artist> &artists() const { return m_artists; }

private:
    std::vector<search_api::Artist> m_artists;
};

} // namespace orvel
