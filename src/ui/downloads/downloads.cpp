/*
 * A list model of download rows for the downloads panel, one row for each DownloadHandle, and the
 * place where songs are started, resumed, retried and cancelled through one shared DownloadQueue.
 * start() makes a handle, adds its row, then runs downloadSong. The handle's signals update the
 * row by finding its handle pointer. settle() ends a row by dropping the handle and, after a
 * success with a listening key, emits stored. pendingChanged fires when a row is added, started,
 * re-recorded or settled, and DownloadKeeper answers by saving pending().
 */
#include "downloads.h"

#include "blocs/abp_mark_bloc.h"
#include "quick/abp_mark_bloc_object.h"
#include "platform/download_queue.h"
#include "platform/file_saver.h"
#include "platform/console.h"
#include "platform/preferences.h"
#include "downloads/download_util.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace orvel {

namespace {

const QString kQueuedNote = QStringLiteral("排队中");

// Rounds up to whole seconds, never below 1: 1500 ms gives 2, 0 ms gives 1.
QString retryNote(qint64 waitMs)
{
    const qint64 seconds = std::max<qint64>(1, (waitMs + 999) / 1000);
    return QStringLiteral("网络中断，%1 秒后重试").arg(seconds);
}

} // namespace

// The model owns the queue and deletes it itself in the destructor, after cutting its signals.
Downloads::Downloads(QObject *parent) : QAbstractListModel(parent), m_queue(new DownloadQueue(DownloadQueue::kParallel, RetryPolicy::standard(), this))
{
    connect(m_queue, &DownloadQueue::changed, this, &Downloads::overallChanged);
    // A row ends (failed or not) or goes: the failures may have changed.
    connect(this, &Downloads::runningCountChanged, this, &Downloads::failedCountChanged);
    connect(this, &Downloads::countChanged, this, &Downloads::failedCountChanged);
}

Downloads::~Downloads()
{
    // The rows are no longer told anything while the queue suspends.
    for (const Row &r : m_rows) {
        if (r.handle)
            disconnect(r.handle.get(), nullptr, this, nullptr);
    }
    // The queue's signals are cut too, so overallChanged cannot fire from a model being torn down;
    // m_queue is nulled so bytesDone and bytesTotal return 0 meanwhile.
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
        // -1 marks an unknown size, for an indeterminate bar; a done row shows full even when its
        // total stayed unknown.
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

int Downloads::failedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.state == State::Failed; }));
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
    // A negative total (some size unknown) gives -1 and no bytes at all gives 0; the clamp keeps
    // the result from passing 1.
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
    // Example: 1536 gives "1.5 KB" and 241172480 gives "230.0 MB"; a negative count shows "0 B".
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

// Rows are found by handle pointer, not by index, because removals shift indexes; settled rows
// hold a null handle and never match a live one.
int Downloads::rowOf(const DownloadHandle *handle) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].handle.get() == handle)
            return int(i);
    }
    return -1;
}

// Rows added here carry an empty request, so pending() never lists them and settle() emits no
// stored for them.
void Downloads::track(const QString &name, const std::shared_ptr<DownloadHandle> &handle)
{
    addRow(name, handle, SongDownload{}, {});
}

void Downloads::addRow(const QString &name, const std::shared_ptr<DownloadHandle> &handle,
                       const SongDownload &request, const QString &folder)
{
    // A handle that has already finished gets no row; a queued one starts with the 排队中 note,
    // cleared once it starts or reports progress.
    if (!handle || handle->isFinished())
        return;
    const int row = count();
    const QString note = handle->phase() == DownloadHandle::Phase::Queued ? kQueuedNote : QString();
    beginInsertRows({}, row, row);
    // Received 0 of -1: the size is unknown until the first progress.
    m_rows.push_back(Row{name, 0, -1, State::Running, {}, {}, note, handle, request, folder});
    endInsertRows();
    emit countChanged();
    emit runningCountChanged();
    emit pendingChanged();

    const DownloadHandle *key = handle.get();
    // key is only compared, never dereferenced, so a signal for a row already removed finds
    // nothing and does nothing.
    connect(handle.get(), &DownloadHandle::progress, this, [this, key](qint64 received, qint64 total) {
        const int at = rowOf(key);
        if (at < 0)
            return;
        Row &r = m_rows[size_t(at)];
        r.received = received;
        r.total = total;
        // Any note (queued, a retry wait) clears on progress; NoteRole is in the changed roles
        // only when there was one.
        const bool noted = !r.note.isEmpty();
        r.note.clear();
        const QModelIndex i = index(at);
        emit dataChanged(i, i, noted ? QList<int>{ProgressRole, NoteRole} : QList<int>{ProgressRole});
    });
    connect(handle.get(), &DownloadHandle::started, this, [this, key] {
        setNote(key, {});
        emit pendingChanged();
    });
    // A changed record alters the saved list, so the keeper rewrites it.
    connect(handle.get(), &DownloadHandle::recordChanged, this, &Downloads::pendingChanged);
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
    // After a success the row takes the name of the file actually written, which can differ from
    // the name asked for.
    if (!path.isEmpty())
        r.name = QFileInfo(path).fileName();
    // The row no longer steers anything; the handle goes with the save.
    disconnect(r.handle.get(), nullptr, this, nullptr);
    // From here the row is absent from pending() and the model holds no share of the handle.
    r.handle.reset();
    const QModelIndex i = index(at);
    emit dataChanged(i, i);
    emit runningCountChanged();
    emit pendingChanged();
    // Only a success whose request has a listening key and a path becomes a stored entry; rows
    // added by track() stop here.
    if (state != State::Done)
        return;
    const SongDownload &request = r.request;
    const auto key = ListeningKey::forSong(request.song, request.context);
    if (!key || request.song.path.isEmpty())
        return;
    emit stored(DownloadEntry{*key, ListenedItem{request.song, request.context}, path, QFileInfo(path).size(),
                              QDateTime::currentMSecsSinceEpoch(), request.listIndex});
}

namespace {

// A folder that is there and takes a new file (permissions alone do not say:
// a read-only mount, a full quota).
bool isWritableFolder(const QString &folder)
{
    // Opening creates a uniquely named file, which shows a write works; the file is removed when
    // the probe goes out of scope.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".orvel-write-test-XXXXXX")));
    return probe.open();
}

} // namespace

void Downloads::setFolder(const QString &folder)
{
    if (m_folder == folder)
        return;
    m_folder = folder;
    emit folderChanged();
}

QString Downloads::shownFolder() const
{
    return m_folder.isEmpty() ? FileSaver::downloadFolder() : m_folder;
}

// Takes a local file URL from a folder dialog or a plain path. A relative or unwritable path gives
// kUnwritableFolder, an empty result means success. The canonical path is stored; a preferences
// failure is only logged and the folder still applies for this run.
QString Downloads::chooseFolder(const QString &pathOrUrl)
{
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    if (!QFileInfo(path).isAbsolute() || !isWritableFolder(path))
        return kUnwritableFolder;
    const QString folder = QDir(path).canonicalPath();
    try {
        auto prefs = Preferences::open();
        prefs->setString(kFolderKey, folder);
        prefs->sync();
    } catch (...) {
        console(QStringLiteral("download folder not remembered: ") + describeError(std::current_exception()));
    }
    setFolder(folder);
    return {};
}

// A remembered folder that cannot be written is ignored, leaving m_folder empty so the saver's
// default folder is used.
void Downloads::restoreFolder()
{
    try {
        const auto folder = Preferences::open()->getString(kFolderKey);
        if (folder && isWritableFolder(*folder))
            setFolder(*folder);
        else if (folder)
            console(QStringLiteral("download folder cannot be written, the default stands in: ") + *folder);
    } catch (...) {
        console(QStringLiteral("download folder not read: ") + describeError(std::current_exception()));
    }
}

// Rows added by track() have no song path and settled rows no handle, so neither is ever listed.
QList<PendingDownload> Downloads::pending() const
{
    QList<PendingDownload> out;
    for (const Row &r : m_rows) {
        // A download stopped by a quit keeps its handle: it is what goes on.
        if (r.handle && !r.request.song.path.isEmpty() &&
            (!r.handle->isFinished() || r.handle->phase() == DownloadHandle::Phase::Suspended))
            out << PendingDownload{r.request, r.handle->record()};
    }
    return out;
}

// Only running rows count, so a failed or cancelled download does not block a new attempt.
bool Downloads::inFlight(const ListeningKey &key) const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [&key](const Row &r) {
        return r.state == State::Running && ListeningKey::forSong(r.request.song, r.request.context) == key;
    });
}

void Downloads::cancel(int row)
{
    if (row < 0 || row >= count() || !m_rows[size_t(row)].handle)
        return;
    // Keep the handle alive through the cancel: settling drops the row's copy.
    const std::shared_ptr<DownloadHandle> handle = m_rows[size_t(row)].handle;
    // The handle's cancelled signal settles the row, which may happen within this call.
    handle->cancel();
}

void Downloads::clearFinished()
{
    // Backwards, so an erase does not shift rows still to be checked; countChanged fires even when
    // nothing was removed.
    for (int i = count() - 1; i >= 0; --i) {
        if (m_rows[size_t(i)].state == State::Running)
            continue;
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }
    emit countChanged();
}

void Downloads::start(const SongDownload &request, std::shared_ptr<AbpMarkBloc> marks, const QString &folder,
                      bool tell, std::optional<TransferRecord> resumeFrom)
{
    // Without a bloc of its own, a download uses the one QML set through setMarks, as it is at the
    // moment of the call.
    if (!marks && m_marks)
        marks = m_marks->markBloc();
    QPointer<Downloads> self(this);
    ToastFn toast;
    if (tell) {
        // The QPointer drops a toast that comes after the model is gone.
        toast = [self](const QString &text, int ms) {
            if (self)
                emit self->toastRequested(text, ms);
        };
    }
    auto handle = std::make_shared<DownloadHandle>();
    const QString fileName = resumeFrom ? resumeFrom->name : request.fileName;
    // The row is added before downloadSong runs, so progress from its first moment finds it; a
    // resumed download is named by its record's name rather than the request's.
    addRow(FileSaver::plainFileName(fileName), handle, request, folder);
    // An empty folder means the chosen one, which may itself be empty and then means FileSaver's
    // default.
    downloadSong(request.song, fileName,
                 DownloadContext{std::move(marks), std::move(toast), nullptr, folder.isEmpty() ? m_folder : folder,
                                 m_queue, std::move(resumeFrom), handle});
}

void Downloads::download(const SongDownload &item, std::shared_ptr<AbpMarkBloc> marks, const QString &folder)
{
    start(item, std::move(marks), folder, true);
}

void Downloads::download(const Song &song, const QString &fileName, std::shared_ptr<AbpMarkBloc> marks,
                         const QString &folder)
{
    start(SongDownload{song, fileName}, std::move(marks), folder, true);
}

void Downloads::downloadAll(const QList<SongDownload> &items, std::shared_ptr<AbpMarkBloc> marks,
                            const QString &folder)
{
    // Batch items start without toasts; the queue decides how many run at once.
    for (const SongDownload &item : items)
        start(item, marks, folder, false);
}

void Downloads::resume(const PendingDownload &pending, std::shared_ptr<AbpMarkBloc> marks)
{
    // A resumed download goes into the folder its record names, without toasts.
    start(pending.download, std::move(marks), pending.record.folder, false, pending.record);
}

// Only failed or cancelled rows with a request qualify. The request and folder are copied before
// the erase because r refers into the vector; the new row is added at the end, without toasts and
// with the marks current at that moment.
bool Downloads::retry(int row)
{
    if (row < 0 || row >= count())
        return false;
    const Row &r = m_rows[size_t(row)];
    if ((r.state != State::Failed && r.state != State::Cancelled) || r.request.song.path.isEmpty())
        return false;
    const SongDownload request = r.request;
    const QString folder = r.folder;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    start(request, {}, folder, false);
    return true;
}

int Downloads::retryFailed()
{
    int tried = 0;
    // From the end: each retry moves its row to the end.
    const int rows = count();
    // rows is fixed beforehand, so rows added by the retries at the end are not visited again.
    for (int i = rows - 1; i >= 0; --i) {
        if (m_rows[size_t(i)].state == State::Failed && retry(i))
            ++tried;
    }
    return tried;
}

} // namespace orvel
