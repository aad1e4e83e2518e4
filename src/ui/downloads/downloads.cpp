#include "downloads.h"

#include "blocs/abp_mark_bloc.h"
#include "quick/abp_mark_bloc_object.h"
#include "platform/file_saver.h"
#include "downloads/download_util.h"

#include <QFileInfo>
#include <algorithm>

namespace orvel {

Downloads::Downloads(QObject *parent) : QAbstractListModel(parent) {}

Downloads::~Downloads() = default;

int Downloads::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant Downloads::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return r.name;
    case ProgressRole:
        if (r.state == State::Done)
            return 1.0;
        return r.total > 0 ? double(r.received) / double(r.total) : -1.0;
    case StateRole:
        switch (r.state) {
        case State::Running:
            return QStringLiteral("running");
        case State::Done:
            return QStringLiteral("done");
        case State::Failed:
            return QStringLiteral("failed");
        case State::Cancelled:
            return QStringLiteral("cancelled");
        }
        return {};
    case PathRole:
        return r.path;
    case ErrorRole:
        return r.error;
    default:
        return {};
    }
}

QHash<int, QByteArray> Downloads::roleNames() const
{
    return {{NameRole, "name"}, {ProgressRole, "progress"}, {StateRole, "state"}, {PathRole, "path"}, {ErrorRole, "error"}};
}

int Downloads::runningCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.state == State::Running; }));
}

void Downloads::setMarks(AbpMarkBlocObject *marks)
{
    if (m_marks == marks)
        return;
    m_marks = marks;
    emit marksChanged();
}

int Downloads::rowOf(const DownloadHandle *handle) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].handle.get() == handle)
            return int(i);
    }
    return -1;
}

void Downloads::track(const QString &name, const std::shared_ptr<DownloadHandle> &handle)
{
    if (!handle || handle->isFinished())
        return;
    const int row = count();
    beginInsertRows({}, row, row);
    m_rows.push_back(Row{name, 0, -1, State::Running, {}, {}, handle});
    endInsertRows();
    emit countChanged();
    emit runningCountChanged();

    const DownloadHandle *key = handle.get();
    connect(handle.get(), &DownloadHandle::progress, this, [this, key](qint64 received, qint64 total) {
        const int at = rowOf(key);
        if (at < 0)
            return;
        m_rows[size_t(at)].received = received;
        m_rows[size_t(at)].total = total;
        const QModelIndex i = index(at);
        emit dataChanged(i, i, {ProgressRole});
    });
    connect(handle.get(), &DownloadHandle::done, this,
            [this, key](const QString &path) { settle(key, State::Done, path, {}); });
    connect(handle.get(), &DownloadHandle::failed, this,
            [this, key](const QString &error) { settle(key, State::Failed, {}, error); });
    connect(handle.get(), &DownloadHandle::cancelled, this,
            [this, key] { settle(key, State::Cancelled, {}, QStringLiteral("download cancelled")); });
}

void Downloads::settle(const DownloadHandle *handle, State state, const QString &path, const QString &error)
{
    const int at = rowOf(handle);
    if (at < 0)
        return;
    Row &r = m_rows[size_t(at)];
    r.state = state;
    r.path = path;
    r.error = error;
    if (!path.isEmpty())
        r.name = QFileInfo(path).fileName();
    // The row no longer steers anything; the handle goes with the save.
    disconnect(r.handle.get(), nullptr, this, nullptr);
    r.handle.reset();
    const QModelIndex i = index(at);
    emit dataChanged(i, i);
    emit runningCountChanged();
}

void Downloads::cancel(int row)
{
    if (row < 0 || row >= count() || !m_rows[size_t(row)].handle)
        return;
    // Keep the handle alive through the cancel: settling drops the row's copy.
    const std::shared_ptr<DownloadHandle> handle = m_rows[size_t(row)].handle;
    handle->cancel();
}

void Downloads::clearFinished()
{
    for (int i = count() - 1; i >= 0; --i) {
        if (m_rows[size_t(i)].state == State::Running)
            continue;
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }
    emit countChanged();
}

void Downloads::download(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks,
                         const QString &folder)
{
    if (!marks && m_marks)
        marks = m_marks->markBloc();
    QPointer<Downloads> self(this);
    DownloadContext context{std::move(marks),
                            [self](const QString &text, int ms) {
                                if (self)
                                    emit self->toastRequested(text, ms);
                            },
                            self, folder};
    downloadSong(song, fileName, std::move(context));
}

} // namespace orvel
