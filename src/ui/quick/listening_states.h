#pragma once

#include "library/listening_record.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace orvel {

class ListeningLibrary;

// The listening state of every row of one list, for the rows' thin progress
// bar, the played check and their Accessible.description: the records of
// all rows are read in one query when the rows or the library change.
// A row's delegate binds through `revision`, for example
//     readonly property real heard: states.revision, states.progress(index)
class ListeningStates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The rows: a CatalogList of songs or of Bible chapters, or the queue's
    // list (QueueModel, whose entries know where they came from).
    Q_PROPERTY(QAbstractItemModel *rows READ rows WRITE setRows NOTIFY rowsChanged)
    // Where a list of songs comes from, as the page holds it (records, null when none).
    Q_PROPERTY(QVariant album READ album WRITE setAlbum NOTIFY contextChanged)
    Q_PROPERTY(QVariant category READ category WRITE setCategory NOTIFY contextChanged)
    Q_PROPERTY(QVariant artist READ artist WRITE setArtist NOTIFY contextChanged)
    // The edition (book type 5, 6 or 8) of Bible chapter rows; 0 shows each
    // chapter as it was last heard in any edition.
    Q_PROPERTY(int bibleEdition READ bibleEdition WRITE setBibleEdition NOTIFY contextChanged)
    // Grows whenever any row's state may have changed.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The library read; MyApp's when none is set.
    Q_PROPERTY(orvel::ListeningLibrary *library READ library WRITE setLibrary NOTIFY libraryChanged)
public:
    explicit ListeningStates(QObject *parent = nullptr);

    [[nodiscard]] QAbstractItemModel *rows() const { return m_rows; }
    void setRows(QAbstractItemModel *rows);
    [[nodiscard]] QVariant album() const { return m_album; }
    void setAlbum(const QVariant &album);
    [[nodiscard]] QVariant category() const { return m_category; }
    void setCategory(const QVariant &category);
    [[nodiscard]] QVariant artist() const { return m_artist; }
    void setArtist(const QVariant &artist);
    [[nodiscard]] int bibleEdition() const { return m_bibleEdition; }
    void setBibleEdition(int bookType);
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] ListeningLibrary *library() const;
    void setLibrary(ListeningLibrary *library);

    // The row's state; a row never heard is neither started nor played.
    [[nodiscard]] ListeningState stateAt(int row) const;
    Q_INVOKABLE bool started(int row) const;
    Q_INVOKABLE bool played(int row) const;
    // 0 to 1 (1 once played).
    Q_INVOKABLE double progress(int row) const;
    // "已听 3:20 / 20:00", "已听完", or "".
    Q_INVOKABLE QString description(int row) const;
    // "标为已听" / "标为未听" on a song row; false for chapter rows and when
    // nothing was written.
    Q_INVOKABLE bool setPlayed(int row, bool played);
    // Reads the keys and the records again now (otherwise once per pass of
    // the event loop after a change).
    Q_INVOKABLE void refresh();

signals:
    void rowsChanged();
    void contextChanged();
    void libraryChanged();
    void changed();

private:
    void scheduleKeys();
    void scheduleRecords();
    void readKeys();
    void readRecords();
    [[nodiscard]] std::optional<ListenedItem> itemAt(int row) const;

    QPointer<QAbstractItemModel> m_rows;
    QVariant m_album;
    QVariant m_category;
    QVariant m_artist;
    int m_bibleEdition = 0;
    QPointer<ListeningLibrary> m_library;
    std::vector<QMetaObject::Connection> m_rowConnections;
    std::vector<QMetaObject::Connection> m_libraryConnections;
    // Per row, the keys its record may have (a chapter in each edition).
    std::vector<std::vector<ListeningKey>> m_keys;
    QHash<ListeningKey, ListeningRecord> m_records;
    bool m_keysStale = true;
    QTimer m_refresh;
    int m_revision = 0;
};

} // namespace orvel
