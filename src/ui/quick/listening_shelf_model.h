#pragma once

#include "library/listening_record.h"
#include "playback/listening_library.h"
#include "playback/song_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace orvel {

class LibraryStore;

// A list of the listener's library ("继续收听", "收听历史"): one row an item
// (or a play of it) with what a row shows, kept up to date as the library
// changes: rows that stay keep their place, so a view keeps its scroll
// position while an item plays on.
class ListeningShelfModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    // The library read; MyApp's when none is set.
    Q_PROPERTY(orvel::ListeningLibrary *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the record's key, as text
        TitleRole,
        SubtitleRole,               // the presenter, or the album
        PictureRole,                // the item's own picture
        PositionMsRole,
        DurationMsRole,             // 0 while not known
        ProgressRole,               // 0 to 1 (1 once played)
        DescriptionRole,            // "已听 3:20 / 20:00", "已听完", ""
        PlayedRole,
        PlayedAtMsRole,             // the play's time ("收听历史"), else the last play's
        SectionRole,                // "今天", "昨天", "3月14日" ... of PlayedAtMs
    };
    Q_ENUM(Role)

    struct Row {
        qint64 playedAtMs = 0;
        LibraryEntry entry;
    };

    explicit ListeningShelfModel(QObject *parent = nullptr);
    ~ListeningShelfModel() override;

    [[nodiscard]] ListeningLibrary *library() const;
    void setLibrary(ListeningLibrary *library);
    // The queue an entry plays in; MyApp's when none is set.
    void setQueue(SongModel *queue);
    // The clock of the section headings; tests fix it.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Plays the row's item again as if started from its page, where it was
    // left. `resumed` follows once it plays (open the play page then), or
    // `resumeFailed` with the toast "未获取到资源，请稍后再试" and the queue as it was.
    Q_INVOKABLE void play(int row);
    // "标为已听" / "标为未听".
    Q_INVOKABLE bool setPlayed(int row, bool played);
    // Reads the library again now (changes are otherwise read once per pass
    // of the event loop).
    Q_INVOKABLE void refresh();

signals:
    void libraryChanged();
    void countChanged();
    void resumed();
    void resumeFailed();

protected:
    // The rows as the store holds them now.
    [[nodiscard]] virtual std::vector<Row> query(const LibraryStore &store) = 0;
    void scheduleRefresh();

private:
    void update(std::vector<Row> rows);

    QPointer<ListeningLibrary> m_library;
    QPointer<SongModel> m_queue;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<Row> m_rows;
    std::function<QDateTime()> m_now;
    QTimer m_refresh;
};

} // namespace orvel
