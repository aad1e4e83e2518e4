#pragma once

#include "quick/abp_mark_bloc_object.h"
#include "models/song.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include <QtQml/qqmlregistration.h>

namespace orvel {

class AbpMarkBloc;
class DownloadHandle;
class DownloadQueue;

// One song of a batch and the file name its row gives it.
struct SongDownload {
    Song song;
    QString fileName;
};

// The downloads of this run, waiting, running and ended, newest last, for the
// downloads panel. They run through one queue, at most two at a time. Roles:
// name, progress (0..1, or -1 while the length is unknown), state ("running"
// until it ends, also while it waits its turn or waits to try again; then
// "done", "failed", "cancelled"), note (what a running row waits for, else
// ""), path (the stored file, once done) and error (the failure's text).
// The overall progress adds up the queue's downloads.
class Downloads : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY runningCountChanged)
    // Set from QML (MyApp.abpMarkBloc) so downloads send their mark.
    Q_PROPERTY(orvel::AbpMarkBlocObject *marks READ marks WRITE setMarks NOTIFY marksChanged)
    // Bytes held and bytes announced over the queue's downloads (-1: some
    // host did not say), their ratio (-1 when unknown) and both as text
    // ("1.5 MB / 4.0 MB", "1.5 MB / 大小未知").
    Q_PROPERTY(qint64 bytesDone READ bytesDone NOTIFY overallChanged)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY overallChanged)
    Q_PROPERTY(double overallProgress READ overallProgress NOTIFY overallChanged)
    Q_PROPERTY(QString overallText READ overallText NOTIFY overallChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, ProgressRole, StateRole, PathRole, ErrorRole, NoteRole };
    Q_ENUM(Role)

    explicit Downloads(QObject *parent = nullptr);
    // Suspends what has not ended, as a quit does (see DownloadQueue).
    ~Downloads() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] int runningCount() const;

    [[nodiscard]] AbpMarkBlocObject *marks() const { return m_marks; }
    void setMarks(AbpMarkBlocObject *marks);

    [[nodiscard]] qint64 bytesDone() const;
    [[nodiscard]] qint64 bytesTotal() const;
    [[nodiscard]] double overallProgress() const;
    [[nodiscard]] QString overallText() const;

    // The queue the downloads run through: for a batch of plain addresses,
    // and to keep and resume what is in flight across a restart.
    [[nodiscard]] DownloadQueue *queue() const { return m_queue; }

    // Cancels the download of a row while it runs or waits; it then leaves no file.
    Q_INVOKABLE void cancel(int row);
    // Drops every row that has ended.
    Q_INVOKABLE void clearFinished();

    // Adds a running row that follows the save behind the handle to its end.
    void track(const QString &name, const std::shared_ptr<DownloadHandle> &handle);

    // The download button of a song row: downloadSong through the queue with
    // this list as the panel, toasts through toastRequested and the mark to
    // marks (the marks property when null). folder: empty for the download folder.
    void download(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks = {},
                  const QString &folder = {});
    // A batch, in its order: a row and, once stored, a mark for each; no
    // toasts (the caller tells about the batch as a whole).
    void downloadAll(const QList<SongDownload> &items, std::shared_ptr<AbpMarkBloc> marks = {},
                     const QString &folder = {});

    // "12.5 MB" and the like.
    [[nodiscard]] static QString sizeText(qint64 bytes);

signals:
    void countChanged();
    void runningCountChanged();
    void marksChanged();
    void overallChanged();
    void toastRequested(const QString &text, int durationMs);

private:
    enum class State { Running, Done, Failed, Cancelled };
    struct Row {
        QString name;
        qint64 received = 0;
        qint64 total = -1;
        State state = State::Running;
        QString path;
        QString error;
        QString note;
        std::shared_ptr<DownloadHandle> handle; // dropped once ended
    };

    [[nodiscard]] int rowOf(const DownloadHandle *handle) const;
    void settle(const DownloadHandle *handle, State state, const QString &path, const QString &error);
    void setNote(const DownloadHandle *handle, const QString &note);
    void start(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks, const QString &folder,
               bool tell);

    std::vector<Row> m_rows;
    QPointer<AbpMarkBlocObject> m_marks;
    DownloadQueue *m_queue = nullptr;
};

} // namespace orvel
