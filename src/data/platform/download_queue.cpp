/*
 * Runs downloads with at most m_parallel at a time, each kept as an Item holding its handle,
 * transfer record, expected size and a started flag. add() wires the handle's signals to changed()
 * and pump() and queues the item; pump() starts waiting items in list order up to the limit, and
 * every finished signal pumps again. Each transfer is FileSaver::resume in a detached task whose
 * result is held by the handle, and outcome() waits on that handle and maps its final phase to a
 * path or an exception. Counts, byte totals and pending records come from the items still kept,
 * which the next add() clears once all have ended.
 */
#include "download_queue.h"

#include <QPointer>

#include <QCoroSignal>

#include <algorithm>

namespace orvel {

namespace {

bool ended(const std::shared_ptr<DownloadHandle> &handle)
{
    return handle->isFinished();
}

} // namespace

// A parallel of 0 or less becomes 1, so pump can always start a download.
DownloadQueue::DownloadQueue(int parallel, RetryPolicy policy, QObject *parent)
    : QObject(parent), m_parallel(std::max(1, parallel)), m_policy(policy)
{
}

DownloadQueue::~DownloadQueue()
{
    // The flag is set before suspending so that no queued item starts while others stop, and it
    // stays set for good.
    m_closing = true;
    suspendAll();
}

std::shared_ptr<DownloadHandle> DownloadQueue::enqueue(const DownloadRequest &request,
                                                       std::shared_ptr<DownloadHandle> handle)
{
    TransferRecord record;
    record.url = request.url;
    record.name = FileSaver::plainFileName(request.name);
    // The folder of the moment it was asked for, also if it starts later.
    record.folder = request.folder.isEmpty() ? FileSaver::downloadFolder() : request.folder;
    if (!handle)
        handle = std::make_shared<DownloadHandle>();
    // expectedSize travels beside the record and stands in for the size in bytesTotal while none
    // is announced.
    return add(Item{std::move(handle), std::move(record), request.expectedSize});
}

QList<std::shared_ptr<DownloadHandle>> DownloadQueue::enqueue(const QList<DownloadRequest> &batch)
{
    QList<std::shared_ptr<DownloadHandle>> handles;
    for (const DownloadRequest &request : batch)
        handles << enqueue(request);
    return handles;
}

std::shared_ptr<DownloadHandle> DownloadQueue::resume(const TransferRecord &record,
                                                      std::shared_ptr<DownloadHandle> handle)
{
    if (!handle)
        handle = std::make_shared<DownloadHandle>();
    // A resumed record's own total serves as its expected size.
    return add(Item{std::move(handle), record, record.total});
}

std::shared_ptr<DownloadHandle> DownloadQueue::add(Item item)
{
    // A new run of downloads starts the overall progress afresh.
    if (std::all_of(m_items.begin(), m_items.end(), [](const Item &i) { return ended(i.handle); }))
        m_items.clear();
    std::shared_ptr<DownloadHandle> handle = item.handle;
    // A handle that already holds a record (non-empty url) keeps it; only a fresh handle takes the
    // item's record.
    if (handle->m_record.url.isEmpty())
        handle->m_record = item.record;
    DownloadHandle *raw = handle.get();
    // Stopped while it waits in the queue: it ends here, never started.
    connect(raw, &DownloadHandle::stopRequested, this, [this, raw] {
        // Only a still-queued item is settled here; a started one ends through its transfer, and
        // an ended one must not be settled twice.
        if (raw->isFinished() || raw->phase() != DownloadHandle::Phase::Queued)
            return;
        raw->settle({}, raw->isCancelled() ? std::make_exception_ptr(DownloadCancelled())
                                           : std::make_exception_ptr(DownloadSuspended()));
    });
    for (auto signal : {&DownloadHandle::started, &DownloadHandle::recordChanged, &DownloadHandle::finished})
        connect(raw, signal, this, &DownloadQueue::changed);
    connect(raw, &DownloadHandle::progress, this, &DownloadQueue::changed);
    // Each end frees a slot, so pump runs again to start the next queued item.
    connect(raw, &DownloadHandle::finished, this, &DownloadQueue::pump);
    // Such a handle is settled if needed and returned without joining m_items, so it never counts
    // in the totals.
    if (handle->isFinished() || handle->isStopping()) {
        // Ended before it was queued: nothing to run.
        if (!handle->isFinished())
            handle->settle({}, handle->isCancelled() ? std::make_exception_ptr(DownloadCancelled())
                                                     : std::make_exception_ptr(DownloadSuspended()));
        return handle;
    }
    m_items.push_back(std::move(item));
    emit changed();
    pump();
    return handle;
}

void DownloadQueue::pump()
{
    if (m_closing)
        return;
    // A download that ends at once ends inside start(): go round again
    // instead of starting from within.
    if (m_pumping) {
        // For example, an item that fails inside start() emits finished, which calls pump; that
        // nested call only sets m_pumpAgain, and the loop below rescans.
        m_pumpAgain = true;
        return;
    }
    m_pumping = true;
    do {
        m_pumpAgain = false;
        int running = runningCount();
        for (size_t i = 0; i < m_items.size() && running < m_parallel && !m_closing; ++i) {
            Item &item = m_items[i];
            if (item.started || ended(item.handle))
                continue;
            ++running;
            start(item);
        }
    } while (m_pumpAgain && !m_closing);
    m_pumping = false;
}

void DownloadQueue::start(Item &item)
{
    // The item is marked before its task runs, so a nested pump never starts it twice.
    item.started = true;
    // Detached: it ends by itself, and the handle reports how.
    [](std::shared_ptr<DownloadHandle> handle, TransferRecord record, RetryPolicy policy) -> QCoro::Task<> {
        try {
            auto task = FileSaver::resume(std::move(record), handle, policy);
            co_await std::move(task);
        } catch (...) {
            // The handle has it.
        }
    }(item.handle, item.record, m_policy);
}

QCoro::Task<QString> DownloadQueue::outcome(std::shared_ptr<DownloadHandle> handle)
{
    // This waits only while the handle is unfinished; a handle that has already ended goes
    // straight to its phase.
    if (!handle->isFinished()) {
        auto end = qCoro(handle.get(), &DownloadHandle::finished);
        co_await std::move(end);
    }
    switch (handle->phase()) {
    case DownloadHandle::Phase::Done:
        co_return handle->path();
    case DownloadHandle::Phase::Cancelled:
        throw DownloadCancelled();
    case DownloadHandle::Phase::Suspended:
        throw DownloadSuspended();
    // Any other phase, Failed among them, throws with the handle's error text.
    default:
        throw DownloadError(handle->error());
    }
}

QList<TransferRecord> DownloadQueue::pending() const
{
    QList<TransferRecord> records;
    // Two passes list started items first, then queued ones, each in list order.
    for (bool running : {true, false}) {
        for (const Item &item : m_items) {
            if (!ended(item.handle) && item.started == running)
                records << item.handle->record();
        }
    }
    return records;
}

QList<TransferRecord> DownloadQueue::suspendAll()
{
    // Copies: suspending may end an item, and its end may touch the list.
    std::vector<std::shared_ptr<DownloadHandle>> open;
    for (const Item &item : m_items) {
        if (!ended(item.handle))
            open.push_back(item.handle);
    }
    const bool closing = m_closing;
    m_closing = true; // nothing new starts while they stop
    for (const auto &handle : open)
        handle->suspend();
    // The earlier flag is restored, so a call from the destructor stays closed while a plain call
    // lets new items start later.
    m_closing = closing;
    QList<TransferRecord> records;
    for (const auto &handle : open)
        records << handle->record();
    return records;
}

int DownloadQueue::runningCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const Item &i) { return i.started && !ended(i.handle); }));
}

int DownloadQueue::queuedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const Item &i) { return !i.started && !ended(i.handle); }));
}

bool DownloadQueue::counted(const Item &item) const
{
    const auto phase = item.handle->phase();
    // Failed and cancelled items leave the byte totals; items in any other phase, such as done,
    // suspended or still queued, stay.
    return phase != DownloadHandle::Phase::Failed && phase != DownloadHandle::Phase::Cancelled;
}

qint64 DownloadQueue::bytesDone() const
{
    qint64 sum = 0;
    for (const Item &item : m_items) {
        if (counted(item))
            sum += item.handle->record().held;
    }
    return sum;
}

qint64 DownloadQueue::bytesTotal() const
{
    qint64 sum = 0;
    for (const Item &item : m_items) {
        if (!counted(item))
            continue;
        const TransferRecord &r = item.handle->record();
        // A stored file's size is known, announced or not.
        const qint64 size = item.handle->phase() == DownloadHandle::Phase::Done ? r.held
                            : r.total >= 0                                     ? r.total
                                                                               : item.expected;
        // One unknown size makes the whole total unknown, so sizes 100 and -1 give -1, not 99.
        if (size < 0)
            return -1;
        sum += size;
    }
    return sum;
}

} // namespace orvel
