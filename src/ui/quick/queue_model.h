#pragma once

#include "models/song.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace orvel {

class SongModel;

// The queue of SongModel as a list: one row a song, its fields as roles, plus
// `current`, true for the row at the queue's current index only. Edits of the
// queue arrive as inserted, removed and moved rows, so a view keeps its place
// and the focused row; a new queue resets the list.
class QueueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvel::SongModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit QueueModel(QObject *parent = nullptr);

    [[nodiscard]] SongModel *model() const { return m_model; }
    void setModel(SongModel *model);
    [[nodiscard]] int count() const { return rowCount(); }
    // The song of a row; none outside the queue.
    [[nodiscard]] std::optional<Song> songAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void modelChanged();
    void countChanged();

private:
    void onSongs();
    void onCurrentIndex();
    void onEditBegins(int edit, int first, int last, int destination);
    void onEdited();

    QPointer<SongModel> m_model;
    int m_rows = 0;
    int m_current = -1;
    int m_edit = -1; // the edit in progress (SongModel::QueueEdit), -1 when none
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace orvel
