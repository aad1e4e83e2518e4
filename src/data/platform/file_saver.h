#pragma once

#include "download_error.h"
#include "retry_policy.h"
#include "transfer_record.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include <QCoroTask>

namespace orvel {

// Watches and steers one download: progress and the outcome come out, cancel
// and suspend go in. Shared between the saver, the queue and whoever shows it.
class DownloadHandle : public QObject {
    Q_OBJECT
public:
    enum class Phase { Queued, Running, Retrying, Done, Failed, Cancelled, Suspended };
    Q_ENUM(Phase)

    using QObject::QObject;

    // The download then ends with DownloadCancelled and leaves no file, also
    // while it waits to try again or waits in a queue. Nothing once it has ended.
    void cancel();
    // Stops it as a quit does: the staging file stays, and record() says how
    // to go on with it later (FileSaver::resume). Nothing once it has ended.
    void suspend();

    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] bool isStopping() const { return m_cancelled || m_suspending; }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] Phase phase() const { return m_phase; }
    // What to keep to go on after a restart; `held` follows the progress.
    [[nodiscard]] const TransferRecord &record() const { return m_record; }
    // The stored file once done; the failure's text once failed.
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QString &error() const { return m_error; }

signals:
    void started();
    // total is -1 while the length is not announced.
    void progress(qint64 received, qint64 total);
    // The transfer dropped and is tried again after waitMs.
    void retrying(int failures, qint64 waitMs, const QString &reason);
    // The staging file, the announced length or the validators changed.
    void recordChanged();
    void done(const QString &path);
    void failed(const QString &message);
    void cancelled();
    void suspended();
    // After any of the four above.
    void finished();
    void stopRequested();

private:
    friend class FileSaver;
    friend class DownloadQueue;
    void setPhase(Phase phase);
    // Ends it with the outcome of `error` (nullptr: done with `path`).
    void settle(const QString &path, std::exception_ptr error);

    bool m_cancelled = false;
    bool m_suspending = false;
    bool m_finished = false;
    Phase m_phase = Phase::Queued;
    TransferRecord m_record;
    QString m_path;
    QString m_error;
};

// Stores fetched content in the download folder. The content goes to a hidden
// staging file in that folder and is renamed to its name only once all of it
// has arrived, so no partial file is ever shown, and nothing is ever written
// outside the folder. A transfer that drops goes on from where it stopped
// with a range request, after the waits of a RetryPolicy.
class FileSaver {
public:
    // ORVEL_DOWNLOAD_DIR when set, otherwise the platform's download folder.
    [[nodiscard]] static QString downloadFolder();

    // The name reduced to a plain file name: path separators, ".." and control
    // characters removed, white space trimmed, at most 200 bytes of UTF-8 (the
    // extension kept); an empty result (or ".") becomes "audio.mp3".
    [[nodiscard]] static QString plainFileName(const QString &name);

    // "name (n).ext" for n > 0, the name itself for 0.
    [[nodiscard]] static QString numberedName(const QString &name, int n);

    // Fetches an https address over the shared network access and stores it in
    // folder (downloadFolder() when empty) under plainFileName(fileName), or
    // " (1)", " (2)" … when that name is taken. Returns the stored file's full
    // path. Throws DownloadError: DownloadCancelled after a cancel,
    // DownloadSuspended after a suspend (the staging file then stays),
    // DiskFullError when the disk is full; apart from a suspend it leaves no
    // file behind. The handle, when given, reports progress and the outcome.
    static QCoro::Task<QString> save(QUrl url, QString fileName, std::shared_ptr<DownloadHandle> handle = {},
                                     QString folder = {}, RetryPolicy policy = RetryPolicy::standard());

    // Goes on with a download from a record kept from its handle: from the
    // bytes its staging file holds when that file is still there (and is a
    // staging file in the record's folder), from the start otherwise.
    static QCoro::Task<QString> resume(TransferRecord record, std::shared_ptr<DownloadHandle> handle = {},
                                       RetryPolicy policy = RetryPolicy::standard());

    // Removes the staging files in `folder` that none of `keep` names: what a
    // crash, or a quit whose downloads were not kept, left behind. Returns
    // how many it removed.
    static int removeStaleStaging(const QString &folder, const QStringList &keep);

private:
    static QCoro::Task<QString> run(TransferRecord record, std::shared_ptr<DownloadHandle> handle, RetryPolicy policy);
};

} // namespace orvel
