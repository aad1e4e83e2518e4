#pragma once

#include "quick/abp_mark_bloc_object.h"
#include "library/download_index.h"
#include "library/listening_context.h"
#include "models/song.h"
#include "platform/transfer_record.h"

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

// One song to download, the file name its row gives it, where it was listed
// (kept with the stored file, so the offline library plays it in that
// context) and its place in that list.
struct SongDownload {
    Song song;
    QString fileName;
    ListeningContext context{};
    std::optional<qint64> listIndex{};
};

// A download that has not ended: what to keep so it goes on at the next start.
struct PendingDownload {
    SongDownload download;
    TransferRecord record;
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
    // Rows that ended in a failure, to be tried again.
    Q_PROPERTY(int failedCount READ failedCount NOTIFY failedCountChanged)
    // Set from QML (MyApp.abpMarkBloc) so downloads send their mark.
    Q_PROPERTY(orvel::AbpMarkBlocObject *marks READ marks WRITE setMarks NOTIFY marksChanged)
    // Bytes held and bytes announced over the queue's downloads (-1: some
    // host did not say), their ratio (-1 when unknown) and both as text
    // ("1.5 MB / 4.0 MB", "1.5 MB / 大小未知").
    Q_PROPERTY(qint64 bytesDone READ bytesDone NOTIFY overallChanged)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY overallChanged)
    Q_PROPERTY(double overallProgress READ overallProgress NOTIFY overallChanged)
    Q_PROPERTY(QString overallText READ overallText NOTIFY overallChanged)
    // Where new downloads go (the chosen folder, else the download folder).
    Q_PROPERTY(QString folder READ shownFolder NOTIFY folderChanged)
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
    [[nodiscard]] int failedCount() const;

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
    // marks (the marks property when null). folder: empty for the download
    // folder (see setFolder).
    void download(const SongDownload &item, std::shared_ptr<AbpMarkBloc> marks = {}, const QString &folder = {});
    void download(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks = {},
                  const QString &folder = {});
    // A batch, in its order: a row and, once stored, a mark for each; no
    // toasts (the caller tells about the batch as a whole).
    void downloadAll(const QList<SongDownload> &items, std::shared_ptr<AbpMarkBloc> marks = {},
                     const QString &folder = {});
    // Goes on with a download kept from an earlier run (a row, no toasts).
    void resume(const PendingDownload &pending, std::shared_ptr<AbpMarkBloc> marks = {});

    // Tries a failed or cancelled row again: the row goes and the download
    // starts anew as the newest row, in the folder it was asked for. False
    // for a row that has not ended or ended well.
    Q_INVOKABLE bool retry(int row);
    // Tries every failed row again (a batch's failures); returns how many.
    Q_INVOKABLE int retryFailed();

    // Where new downloads go when their caller names no folder; empty: the
    // download folder of FileSaver. Downloads already asked for keep theirs.
    void setFolder(const QString &folder);
    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] QString shownFolder() const;

    // "设置": takes a folder (a path, or a file: URL from the folder dialog)
    // that is there and can be written, remembers it in the preference store
    // and returns ""; any other is refused with kUnwritableFolder and changes
    // nothing.
    Q_INVOKABLE QString chooseFolder(const QString &pathOrUrl);
    // The remembered folder, at start (kept while it cannot be written, but
    // not used: the download folder stands in).
    void restoreFolder();

    // What has not ended (running, waiting, or stopped by a quit), in the
    // order asked: what to keep so it goes on at the next start.
    [[nodiscard]] QList<PendingDownload> pending() const;
    // Whether a download of this item is running or waiting.
    [[nodiscard]] bool inFlight(const ListeningKey &key) const;

    static inline const QString kFolderKey = QStringLiteral("DOWNLOAD_FOLDER");
    static inline const QString kUnwritableFolder = QStringLiteral("无法写入这个文件夹");

    // "12.5 MB" and the like.
    [[nodiscard]] static QString sizeText(qint64 bytes);

signals:
    void countChanged();
    void runningCountChanged();
    void failedCountChanged();
    void marksChanged();
    void overallChanged();
    void toastRequested(const QString &text, int durationMs);
    // pending() changed: a download was asked for, started, ended, or its
    // transfer record moved on (not at every byte).
    void pendingChanged();
    void folderChanged();
    // A download of an item with a listening key was stored.
    void stored(const orvel::DownloadEntry &entry);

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
        SongDownload request;
        QString folder; // as asked: empty for the download folder
    };

    [[nodiscard]] int rowOf(const DownloadHandle *handle) const;
    void settle(const DownloadHandle *handle, State state, const QString &path, const QString &error);
    void setNote(const DownloadHandle *handle, const QString &note);
    void start(const SongDownload &request, std::shared_ptr<AbpMarkBloc> marks, const QString &folder, bool tell,
               std::optional<TransferRecord> resumeFrom = std::nullopt);
    void addRow(const QString &name, const std::shared_ptr<DownloadHandle> &handle, const SongDownload &request,
                const QString &folder);

    std::vector<Row> m_rows;
    QPointer<AbpMarkBlocObject> m_marks;
    DownloadQueue *m_queue = nullptr;
    QString m_folder;
};

} // namespace orvel
