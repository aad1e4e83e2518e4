#pragma once

#include "models/song.h"
#include "platform/toast.h"
#include "platform/transfer_record.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include <QCoroTask>

namespace orvel {

class AbpMarkBloc;
class DownloadHandle;
class DownloadQueue;
class Downloads;

inline const QString kDownloadStartedToast = QStringLiteral("音频下载中，请耐心等待音频下载完成...");
inline const QString kDownloadDoneToast = QStringLiteral("音频成功下载到目录：");
inline const QString kDownloadFailedToast = QStringLiteral("音频下载失败");
inline constexpr int kDownloadStartedMs = 5000;
inline constexpr int kDownloadEndedMs = 3000;

// What a download tells and where it is shown.
struct DownloadContext {
    std::shared_ptr<AbpMarkBloc> marks; // gets MarkSongDownloaded after a success
    ToastFn toast;
    QPointer<Downloads> downloads;      // the downloads panel, when there is one
    QString folder;                     // empty: FileSaver::downloadFolder()
    QPointer<DownloadQueue> queue;      // runs it in turn with the others; null: at once
    std::optional<TransferRecord> resumeFrom; // goes on with a download kept from an earlier run
    std::shared_ptr<DownloadHandle> handle;   // the one to steer it by (a new one when null)
};

// The file names the rows give their downloads: albumtitle + ".mp3" for an album
// episode, artistName + "-" + time + ".mp3" for a presenter's programme.
[[nodiscard]] QString albumSongFileName(const Song &song);
[[nodiscard]] QString artistSongFileName(const Song &song);

// The download of a song row: a toast that it started, the song's path stored
// under the row's file name (a plain name inside the download folder), then a
// toast with the full path and one MarkSongDownloaded; on failure a toast with
// the failure's text and no mark. Without a toast function it tells nothing
// (the items of a batch). A download suspended by a quit ends quietly: it can
// go on at the next start. With resumeFrom it goes on from the bytes that
// record's staging file holds. Returns the stored file's path, or nullopt.
QCoro::Task<std::optional<QString>> downloadSong(Song song, QString fileName, DownloadContext context);

} // namespace orvel
