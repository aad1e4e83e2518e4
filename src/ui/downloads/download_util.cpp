/*
 * Runs one song download from start to end, for a single row as well as for each item of a batch.
 * downloadSong lets the downloads panel track its handle when it is given one, then waits on one
 * of three paths: the queue (new or resumed), FileSaver::resume, or FileSaver::save. It turns the
 * outcome into toasts, a mark and a returned path.
 */
#include "download_util.h"

#include "blocs/abp_mark_bloc.h"
#include "platform/console.h"
#include "platform/download_queue.h"
#include "platform/file_saver.h"
#include "downloads/downloads.h"

#include <QUrl>

namespace orvel {

QString albumSongFileName(const Song &song)
{
    return song.albumtitle.value_or(QString()) + QStringLiteral(".mp3");
}

QString artistSongFileName(const Song &song)
{
    return song.artistName.value_or(QString()) + QLatin1Char('-') + song.time.value_or(QString()) +
           QStringLiteral(".mp3");
}

QCoro::Task<std::optional<QString>> downloadSong(Song song, QString fileName, DownloadContext context)
{
    // Captures context by reference, which holds because context lives in the coroutine frame
    // through every await.
    const auto toast = [&context](const QString &text, int ms) {
        if (context.toast)
            context.toast(text, ms);
    };
    toast(kDownloadStartedToast, kDownloadStartedMs);
    const QString name = FileSaver::plainFileName(fileName);
    // Downloads::start passes its own handle, which already has a row, and leaves downloads null
    // so the row is not added twice.
    auto handle = context.handle ? context.handle : std::make_shared<DownloadHandle>();
    if (context.downloads)
        context.downloads->track(name, handle);
    try {
        QString path;
        if (context.queue) {
            if (context.resumeFrom)
                context.queue->resume(*context.resumeFrom, handle);
            else
                context.queue->enqueue(DownloadRequest{QUrl(song.path), name, context.folder}, handle);
            // The outcome is taken after the handle is given to the queue; a failure comes back as
            // an exception caught below.
            auto end = DownloadQueue::outcome(handle);
            path = co_await std::move(end);
        } else if (context.resumeFrom) {
            auto resume = FileSaver::resume(*context.resumeFrom, handle);
            path = co_await std::move(resume);
        } else {
            auto save = FileSaver::save(QUrl(song.path), name, handle, context.folder);
            path = co_await std::move(save);
        }
        toast(kDownloadDoneToast + path, kDownloadEndedMs);
        if (context.marks)
            context.marks->add(MarkSongDownloaded{song});
        co_return path;
    } catch (const DownloadSuspended &) {
        console(QStringLiteral("download suspended: ") + name);
    } catch (...) {
        const QString why = describeError(std::current_exception());
        console(QStringLiteral("download failed: ") + why);
        toast(kDownloadFailedToast + why, kDownloadEndedMs);
    }
    co_return std::nullopt;
}

} // namespace orvel
