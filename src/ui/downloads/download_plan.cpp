/*
 * Builds the "下载全部" batch for one list and tells how large it is before it starts. The free
 * functions turn a list's songs into SongDownloads with their rows' file names, and ask a host for
 * an address's length, first by HEAD, then by a one-byte ranged GET. DownloadPlan leaves out songs
 * with no path, songs already stored and songs already downloading. measure() then runs up to
 * kParallel coroutines sharing the m_next cursor; each stores its answer in m_lengths and m_asked
 * and emits changed. confirmationText() reads those vectors, and start() hands the kept items to
 * Downloads once.
 */
#include "download_plan.h"

#include "downloads/download_util.h"
#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"
#include "platform/network_access.h"
#include "quick/offline_library.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <memory>

#include <QCoroNetworkReply>

namespace orvel {

namespace {

// A probe ends with a timeout error after 30 s without any data.
constexpr int kProbeTimeoutMs = 30000;

// With manual cookie control the shared access neither sends nor stores cookies for probes.
QNetworkRequest probeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kProbeTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

using ReplyPtr = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;

// The deleter aborts a reply still running and defers its deletion, so leaving a scope or
// returning early never leaves a probe transferring.
ReplyPtr own(QNetworkReply *reply)
{
    return ReplyPtr(reply, [](QNetworkReply *r) {
        r->abort();
        r->deleteLater();
    });
}

// 0 when no HTTP status arrived, as after a failed connection.
int statusOf(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A missing or non-numeric header gives nullopt rather than 0.
std::optional<qint64> contentLength(const QNetworkReply &reply)
{
    bool ok = false;
    const qint64 length = reply.rawHeader("Content-Length").toLongLong(&ok);
    return ok && length >= 0 ? std::optional(length) : std::nullopt;
}

// "bytes 0-0/12345" → 12345; "bytes 0-0/*" says nothing.
std::optional<qint64> rangeTotal(const QNetworkReply &reply)
{
    // Only the all-numeric "first-last/total" form matches; "*" or any other text leaves ok false.
    static const QRegularExpression form(QStringLiteral("^bytes\\s+\\d+-\\d+/(\\d+)$"));
    const auto match = form.match(QString::fromLatin1(reply.rawHeader("Content-Range")).trimmed());
    bool ok = false;
    const qint64 total = match.hasMatch() ? match.captured(1).toLongLong(&ok) : -1;
    return ok ? std::optional(total) : std::nullopt;
}

} // namespace

QCoro::Task<std::optional<qint64>> announcedLength(QUrl url)
{
    // Anything but https with a host is refused before any request goes out.
    if (url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        co_return std::nullopt;
    {
        auto reply = own(NetworkAccess::instance().head(probeRequest(url)));
        QNetworkReply *pending = reply.get();
        // Resumes once the HEAD reply finishes; the scope's end then aborts and frees that reply
        // before the GET starts.
        co_await pending;
        const int status = statusOf(*reply);
        // A 2xx with a length answers at once; a 2xx without one, or an error that still carries
        // an HTTP status such as 405, falls through to the GET.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
            if (const auto length = contentLength(*reply))
                co_return length;
        } else if (status == 0) {
            co_return std::nullopt; // the host is not there: a GET would not fare better
        }
    }
    // HEAD refused, or no length in its answer: the first byte only.
    QNetworkRequest request = probeRequest(url);
    request.setRawHeader("Range", "bytes=0-0");
    auto reply = own(NetworkAccess::instance().get(request));
    QNetworkReply *pending = reply.get();
    // The headers are enough: a host that ignores the range would send the
    // whole file, so the transfer stops as soon as they are in.
    auto answer = std::make_shared<std::optional<qint64>>();
    // Runs when the headers arrive; answer is shared so the lambda can fill it on its own.
    // Example: 206 with "bytes 0-0/12345" gives 12345; 200 with only "Content-Length: 12345" gives
    // 12345; 206 without a usable Content-Range gives nullopt.
    QObject::connect(pending, &QNetworkReply::metaDataChanged, pending, [pending, answer] {
        const int status = statusOf(*pending);
        if (status != 200 && status != 206)
            return;
        // Some hosts mark a range answer 200 yet send its Content-Range: the
        // total there is the file's, the Content-Length only the range's.
        const auto total = rangeTotal(*pending);
        *answer = total ? total : status == 200 ? contentLength(*pending) : std::nullopt;
        // Aborting finishes the reply, which resumes the await below; other statuses leave answer
        // empty and let the reply run to its end.
        pending->abort();
    });
    if (!pending->isFinished())
        co_await pending;
    co_return *answer;
}

// A QVariant counts only when it holds exactly its type; when an album is there, the artist is
// ignored.
ListeningContext listContext(const QVariant &album, const QVariant &category, const QVariant &artist)
{
    ListeningContext context;
    if (album.metaType() == QMetaType::fromType<Album>())
        context.album = album.value<Album>();
    if (category.metaType() == QMetaType::fromType<AlbumCategory>())
        context.albumCategory = category.value<AlbumCategory>();
    if (!context.album && artist.metaType() == QMetaType::fromType<Artist>())
        context.artist = artist.value<Artist>();
    return context;
}

SongDownload listDownload(const Song &song, qint64 index, const ListeningContext &context)
{
    // An artist context names files by presenter and time, any other by album title. Example: an
    // artist song with neither field gives "-.mp3", whose base is empty once dashes and spaces go,
    // so the song's title names it.
    QString name = context.artist ? artistSongFileName(song) : albumSongFileName(song);
    // A song without the fields its row names files by keeps its title.
    if (QFileInfo(name).completeBaseName().remove(QLatin1Char('-')).trimmed().isEmpty())
        name = song.title.value_or(QString()) + QStringLiteral(".mp3");
    return SongDownload{song, name, context, index};
}

QList<SongDownload> listDownloads(const std::vector<Song> &songs, const ListeningContext &context)
{
    QList<SongDownload> out;
    for (size_t i = 0; i < songs.size(); ++i)
        out << listDownload(songs[i], qint64(i), context);
    return out;
}

// Items without their own listIndex get their place in the given list, counted before any are
// skipped, so kept items keep their numbers. An item is skipped when it has no path, the library
// holds a local copy, or a running download has the same listening key.
DownloadPlan::DownloadPlan(QList<SongDownload> items, Downloads *downloads, const OfflineLibrary *library,
                           QObject *parent)
    : QObject(parent), m_downloads(downloads)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        SongDownload &item = items[i];
        if (!item.listIndex)
            item.listIndex = i;
        const auto key = ListeningKey::forSong(item.song, item.context);
        const bool stored = library && library->localCopy(item.song);
        const bool underway = downloads && key && downloads->inFlight(*key);
        if (item.song.path.isEmpty() || stored || underway) {
            ++m_skipped;
            continue;
        }
        m_items << std::move(item);
    }
    // Both vectors match m_items one to one; m_asked tells "not answered yet" from "answered
    // without a length", which m_lengths holds alike as nullopt.
    m_lengths.resize(size_t(m_items.size()));
    m_asked.resize(size_t(m_items.size()), false);
}

void DownloadPlan::measure()
{
    // m_next above 0 means a measure already ran or is running, so a plan measures at most once.
    if (m_measuring || m_next > 0 || m_items.isEmpty())
        return;
    m_measuring = true;
    emit changed();
    // Each measureFrom runs until its first await before returning, and a non-https item answers
    // without one, so m_workers is raised before the call to keep the count from going negative.
    // Example: 5 items start two workers; they take 0 and 1, and whichever answers first takes 2.
    for (int w = 0; w < std::min<int>(kParallel, count()); ++w) {
        ++m_workers;
        measureFrom(w);
    }
}

QCoro::Task<> DownloadPlan::measureFrom(int)
{
    // The plan can be deleted while a probe waits; the QPointer is checked after each await and
    // members are reached only through it.
    QPointer<DownloadPlan> self(this);
    while (self && self->m_next < self->count()) {
        const int at = self->m_next++;
        auto asking = announcedLength(QUrl(self->m_items[at].song.path));
        const auto length = co_await std::move(asking);
        if (!self)
            co_return;
        self->m_lengths[size_t(at)] = length;
        self->m_asked[size_t(at)] = true;
        emit self->changed();
    }
    // The last worker to end clears measuring; a worker whose plan was deleted returns without
    // touching counters.
    if (self && --self->m_workers == 0) {
        self->m_measuring = false;
        emit self->changed();
    }
}

// Unanswered and unknown lengths both add 0, so the total grows as answers come in.
qint64 DownloadPlan::knownBytes() const
{
    qint64 total = 0;
    for (const auto &length : m_lengths)
        total += length.value_or(0);
    return total;
}

// Only answered items without a length count; unanswered ones are neither known nor unknown.
int DownloadPlan::unknownCount() const
{
    int unknown = 0;
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        if (m_asked[i] && !m_lengths[i])
            ++unknown;
    }
    return unknown;
}

QString DownloadPlan::confirmationText() const
{
    if (m_items.isEmpty())
        return kNothingLeft;
    const int unknown = unknownCount();
    // Unanswered items are not unknown, so this case needs every item answered without a length.
    if (unknown == count())
        return QStringLiteral("下载 %1 集，大小未知？").arg(count());
    const QString size = Downloads::sizeText(knownBytes());
    if (unknown == 0)
        return QStringLiteral("下载 %1 集，共 %2？").arg(count()).arg(size);
    return QStringLiteral("下载 %1 集，共 %2（%3 集大小未知）？").arg(count()).arg(size).arg(unknown);
}

// Returns 0 as well when the Downloads object is gone or nothing was left to download.
int DownloadPlan::start()
{
    if (m_started || !m_downloads || m_items.isEmpty())
        return 0;
    m_started = true;
    m_downloads->downloadAll(m_items);
    return count();
}

} // namespace orvel
