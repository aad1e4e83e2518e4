#pragma once

#include "models/artist_past.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvel {

// The albums of one past-album group (a tab of the past-albums screen), as
// rows with the album's fields; a row goes back whole through record(row).
class PastAlbumsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // An ArtistPast record (from a CatalogList row); anything else shows nothing.
    Q_PROPERTY(QVariant past READ past WRITE setPast NOTIFY pastChanged)
    Q_PROPERTY(int count READ count NOTIFY pastChanged)
public:
    explicit PastAlbumsModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] QVariant past() const { return m_value; }
    void setPast(const QVariant &past);
    [[nodiscard]] int count() const { return int(m_past.albums.size()); }

    Q_INVOKABLE QVariant record(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void pastChanged();

private:
    QVariant m_value;
    ArtistPast m_past;
};

} // namespace orvel
