#include "downloads.h"

#include "blocs/abp_mark_bloc.h"
#include "quick/abp_mark_bloc_object.h"
#include "platform/download_queue.h"
#include "platform/file_saver.h"
#include "downloads/download_util.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace orvel {

namespace {

const QString kQueuedNote = QStringLiteral("排队中");

QString retryNote(qint64 waitMs)
{
    const qint64 seconds = std::max<qint64>(1, (waitMs + 999) / 1000);
    return QStringLiteral("网络中断，%1 秒后重试").arg(seconds);
}

} // namespace

Downloads::Downloads(QObject *parent) : QAbstractListModel(parent), m_queue(new DownloadQueue(DownloadQueue::kParallel, RetryPolicy::standard(), this))
{
    connect(m_queue, &DownloadQueue::changed, this, &Downloads::overallChanged);
}

Downloads::~Downloads()
{
    // The rows are no longer told anything while the queue suspends.
    for (const Row &r : m_rows) {
        if (r.handle)
            disconnect(r.handle.get(), nullptr, this, nullptr);
    }
    disconnect(m_queue, nullptr, this, nullptr);
    delete m_queue;
    m_queue = nullptr;
}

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
    case NoteRole:
        return r.note;
    default:
        return {};
    }
}

QHash<int, QByteArray> Downloads::roleNames() const
{
    return {{NameRole, "name"}, {ProgressRole, "progress"}, {StateRole, "state"},
            {PathRole, "path"}, {ErrorRole, "error"},       {NoteRole, "note"}};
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

qint64 Downloads::bytesDone() const
{
    return m_queue ? m_queue->bytesDone() : 0;
}

qint64 Downloads::bytesTotal() const
{
    return m_queue ? m_queue->bytesTotal() : 0;
}

double Downloads::overallProgress() const
{
    const qint64 total = bytesTotal();
    if (total <= 0)
        return total == 0 ? 0.0 : -1.0;
    return std::clamp(double(bytesDone()) / double(total), 0.0, 1.0);
}

QString Downloads::overallText() const
{
    const qint64 total = bytesTotal();
    return sizeText(bytesDone()) + QStringLiteral(" / ") + (total >= 0 ? sizeText(total) : QStringLiteral("大小未知"));
}

QString Downloads::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(std::max<qint64>(0, bytes));
    const double kb = double(bytes) / 1024.0;
    if (kb < 1024.0)
        return QStringLiteral("%1 KB").arg(kb, 0, 'f', 1);
    const double mb = kb / 1024.0;
    if (mb < 1024.0)
        return QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(mb / 1024.0, 0, 'f', 2);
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
    const QString note = handle->phase() == DownloadHandle::Phase::Queued ? kQueuedNote : QString();
    beginInsertRows({}, row, row);
    m_rows.push_back(Row{name, 0, -1, State::Running, {}, {}, note, handle});
    endInsertRows();
    emit countChanged();
    emit runningCountChanged();

    const DownloadHandle *key = handle.get();
    connect(handle.get(), &DownloadHandle::progress, this, [this, key](qint64 received, qint64 total) {
        const int at = rowOf(key);
        if (at < 0)
            return;
        Row &r = m_rows[size_t(at)];
        r.received = received;
        r.total = total;
        const bool noted = !r.note.isEmpty();
        r.note.clear();
        const QModelIndex i = index(at);
        emit dataChanged(i, i, noted ? QList<int>{ProgressRole, NoteRole} : QList<int>{ProgressRole});
    });
    connect(handle.get(), &DownloadHandle::started, this, [this, key] { setNote(key, {}); });
    connect(handle.get(), &DownloadHandle::retrying, this,
            [this, key](int, qint64 waitMs, const QString &) { setNote(key, retryNote(waitMs)); });
    connect(handle.get(), &DownloadHandle::done, this,
            [this, key](const QString &path) { settle(key, State::Done, path, {}); });
    connect(handle.get(), &DownloadHandle::failed, this,
            [this, key](const QString &error) { settle(key, State::Failed, {}, error); });
    connect(handle.get(), &DownloadHandle::cancelled, this,
            [this, key] { settle(key, State::Cancelled, {}, QStringLiteral("download cancelled")); });
}

void Downloads::setNote(const DownloadHandle *handle, const QString &note)
{
    const int at = rowOf(handle);
    if (at < 0 || m_rows[size_t(at)].note == note)
        return;
    m_rows[size_t(at)].note = note;
    const QModelIndex i = index(at);
    emit dataChanged(i, i, {NoteRole});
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
    r.note.clear();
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

void Downloads::start(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks,
                      const QString &folder, bool tell)
{
    if (!marks && m_marks)
        marks = m_marks->markBloc();
    QPointer<Downloads> self(this);
    ToastFn toast;
    if (tell) {
        toast = [self](const QString &text, int ms) {
            if (self)
                emit self->toastRequested(text, ms);
        };
    }
    downloadSong(song, fileName, DownloadContext{std::move(marks), std::move(toast), self, folder, m_queue});
}

void Downloads::download(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks,
                         const QString &folder)
{
    start(song, fileName, std::move(marks), folder, true);
}

void Downloads::downloadAll(const QList<SongDownload> &items, std::shared_ptr<AbpMarkBloc> marks,
                            const QString &folder)
{
    for (const SongDownload &item : items)
        start(item.song, item.fileName, marks, folder, false);
}

} // namespace orvel
