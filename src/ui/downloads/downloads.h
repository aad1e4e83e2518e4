#pragma once

#include "quick/abp_mark_bloc_object.h"
#include "models/song.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include <QtQml/qqmlregistration.h>

namespace orvel {

class AbpMarkBloc;

class DownloadHandle;

// The downloads of this run, running and ended, newest last, for the
// downloads panel. Roles: name, progress (0..1, or -1 while the length is
// unknown), state ("running", "done", "failed", "cancelled"), path (the stored
// file, once done) and error (the failure's text).
class Downloads : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY runningCountChanged)
    // Set from QML (MyApp.abpMarkBloc) so downloads send their mark.
    Q_PROPERTY(orvel::AbpMarkBlocObject *marks READ marks WRITE setMarks NOTIFY marksChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, ProgressRole, StateRole, PathRole, ErrorRole };
    Q_ENUM(Role)

    explicit Downloads(QObject *parent = nullptr);
    ~Downloads() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] int runningCount() const;

    [[nodiscard]] AbpMarkBlocObject *marks() const { return m_marks; }
    void setMarks(AbpMarkBlocObject *marks);

    // Cancels the download of a row while it runs; it then leaves no file.
    Q_INVOKABLE void cancel(int row);
    // Drops every row that has ended.
    Q_INVOKABLE void clearFinished();

    // Adds a running row that follows the save behind the handle to its end.
    void track(const QString &name, const std::shared_ptr<DownloadHandle> &handle);

    // The download button of a song row: downloadSong with this list as the
    // panel, toasts through toastRequested and the mark to marks (the marks
    // property when null). folder: empty for the download folder.
    void download(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks = {},
                  const QString &folder = {});

signals:
    void countChanged();
    void runningCountChanged();
    void marksChanged();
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
        std::shared_ptr<DownloadHandle> handle; // dropped once ended
    };

    [[nodiscard]] int rowOf(const DownloadHandle *handle) const;
    void settle(const DownloadHandle *handle, State state, const QString &path, const QString &error);

    std::vector<Row> m_rows;
    QPointer<AbpMarkBlocObject> m_marks;
};

} // namespace orvel
