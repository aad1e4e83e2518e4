#pragma once

#include "file_saver.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

#include <QCoroTask>

namespace orvel {

// One file to download: from where, under which name, into which folder
// (empty: FileSaver::downloadFolder() at the time it is queued). expectedSize
// is the length the caller already knows (from a listing), -1 when not.
struct DownloadRequest {
    QUrl url;
    QString name;
    QString folder;
    qint64 expectedSize = -1;
};

// Runs downloads at most `parallel` at a time, in the order they came, and
// starts the next as soon as one ends. It adds them up into one overall
// progress: the bytes held over the bytes announced, across the downloads
// queued since it was last idle (done ones at their full size; failed and
// cancelled ones left out). Destroying it suspends what runs and what waits,
// as a quit does: their staging files stay, for resume() at the next start.
class DownloadQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kParallel = 2;

    explicit DownloadQueue(int parallel = kParallel, RetryPolicy policy = RetryPolicy::standard(),
                           QObject *parent = nullptr);
    ~DownloadQueue() override;

    // Queues one download; it starts at once while fewer than `parallel` run.
    // handle: the one to steer and watch it by (a new one when null).
    std::shared_ptr<DownloadHandle> enqueue(const DownloadRequest &request, std::shared_ptr<DownloadHandle> handle = {});
    // A batch ("download all"), in its order.
    QList<std::shared_ptr<DownloadHandle>> enqueue(const QList<DownloadRequest> &batch);
    // Queues a download kept from an earlier run (pending() or suspendAll());
    // it goes on from the bytes its staging file holds.
    std::shared_ptr<DownloadHandle> resume(const TransferRecord &record, std::shared_ptr<DownloadHandle> handle = {});

    // The stored file's path once the download behind handle has ended well;
    // throws like FileSaver::save otherwise.
    static QCoro::Task<QString> outcome(std::shared_ptr<DownloadHandle> handle);

    // What has not ended, running ones and queued ones, in order: what to keep
    // so the downloads go on at the next start.
    [[nodiscard]] QList<TransferRecord> pending() const;
    // Stops every download that has not ended, keeping its staging file, and
    // returns the records to resume them by.
    QList<TransferRecord> suspendAll();

    [[nodiscard]] int runningCount() const;
    [[nodiscard]] int queuedCount() const;
    // The overall progress; bytesTotal is -1 while some length is unknown.
    [[nodiscard]] qint64 bytesDone() const;
    [[nodiscard]] qint64 bytesTotal() const;

signals:
    // A download was queued, started, moved or ended.
    void changed();

private:
    struct Item {
        std::shared_ptr<DownloadHandle> handle;
        TransferRecord record; // what it starts from
        qint64 expected = -1;
        bool started = false;
    };

    std::shared_ptr<DownloadHandle> add(Item item);
    void pump();
    void start(Item &item);
    [[nodiscard]] bool counted(const Item &item) const;

    int m_parallel;
    RetryPolicy m_policy;
    std::vector<Item> m_items; // since the queue was last idle
    bool m_pumping = false;
    bool m_pumpAgain = false;
    bool m_closing = false;
};

} // namespace orvel
