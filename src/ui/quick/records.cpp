/*
 * Gives QML read-only access to records passed around as QVariants, and runs the share, download
 * and text-page actions of a row. Each method first checks that the variant holds exactly the
 * expected record type. Song actions find the song by list and row through songAt, which knows the
 * queue and catalogue lists. A wrong type or row makes the method return empty or do nothing.
 */
#include "records.h"

#include "models/record_fields.h"
#include "platform/console.h"
#include "downloads/download_plan.h"
#include "downloads/download_util.h"
#include "downloads/downloads.h"
#include "sharing/share_sheet.h"
#include "sharing/share_util.h"
#include "quick/catalog_list_model.h"
#include "playback/song_model.h"
#include "quick/queue_model.h"
#include "platform/assets.h"
#include "utils/image_helper.h"
#include "utils/song_html.h"

#include <QDate>
#include <QUrl>

namespace orvel {

namespace {

// A QueueModel answers directly; a CatalogListModel row counts only if its record is a Song, so
// rows of other record types give nothing.
std::optional<Song> songAt(QObject *list, int row)
{
    if (auto *queue = qobject_cast<QueueModel *>(list))
        return queue->songAt(row);
    auto *catalog = qobject_cast<CatalogListModel *>(list);
    if (!catalog)
        return std::nullopt;
    const QVariant value = catalog->record(row);
    if (value.metaType() != QMetaType::fromType<Song>())
        return std::nullopt;
    return value.value<Song>();
}

// An exact meta-type match is required, so a variant that could only be converted to R gives
// nullopt.
template <typename R>
std::optional<R> recordOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<R>())
        return std::nullopt;
    return value.value<R>();
}

} // namespace

QVariantMap Records::artistFields(const QVariant &artist) const
{
    const auto a = recordOf<Artist>(artist);
    return a ? toVariantMap(*a) : QVariantMap();
}

QVariantMap Records::categoryFields(const QVariant &category) const
{
    const auto c = recordOf<AlbumCategory>(category);
    return c ? toVariantMap(*c) : QVariantMap();
}

QString Records::imageUrl(const QString &name) const
{
    // The name is not checked, so an empty name gives the image host followed by a slash.
    return QStringLiteral("https://") + GlobalCdnConfig::values().img + QLatin1Char('/') + name;
}

QString Records::randomAssetUrl() const
{
    return QUrl::fromLocalFile(Assets::path(ImageHelper::randomAssetUrl())).toString();
}

QVariant Records::todayArtist() const
{
    return QVariant::fromValue(Artist::forDay(QDate::currentDate()));
}

void Records::shareArtistPage(ShareSheet *sheet, const QVariant &artist) const
{
    const auto a = recordOf<Artist>(artist);
    if (!sheet || !a)
        return;
    sheet->share(artistPageShareRequest(*a));
}

QVariantMap Records::albumFields(const QVariant &album) const
{
    const auto a = recordOf<Album>(album);
    return a ? toVariantMap(*a) : QVariantMap();
}

QString Records::albumShareUrl(const QVariant &album) const
{
    const auto a = recordOf<Album>(album);
    return a ? getAlbumShareUrl(*a) : QString();
}

bool Records::hasSongHtml(QObject *list, int row) const
{
    const auto song = songAt(list, row);
    return song && orvel::hasSongHtml(*song);
}

QString Records::songHtmlUrl(QObject *list, int row) const
{
    const auto song = songAt(list, row);
    return song ? getHtmlUrl(*song) : QString();
}

void Records::openSongHtml(QObject *list, int row) const
{
    const auto song = songAt(list, row);
    // An empty address also stops here, so a song without a text page opens nothing.
    if (!song || getHtmlUrl(*song).isEmpty())
        return;
    // The coroutine is started and not awaited, so a failure is only written to the console and
    // never reaches the caller.
    [](Song s) -> QCoro::Task<> {
        try {
            auto task = navigateHtmlView(std::move(s));
            co_await std::move(task);
        } catch (...) {
            console(describeError(std::current_exception()));
        }
    }(*song);
}

void Records::shareAlbumSong(ShareSheet *sheet, CatalogListModel *list, int row, const QVariant &category) const
{
    const auto song = songAt(list, row);
    if (!sheet || !song)
        return;
    sheet->share(albumSongShareRequest(*song, recordOf<AlbumCategory>(category)));
}

void Records::shareAlbumPage(ShareSheet *sheet, const QVariant &album) const
{
    const auto a = recordOf<Album>(album);
    if (!sheet || !a)
        return;
    sheet->share(albumPageShareRequest(*a));
}

void Records::downloadAlbumSong(Downloads *downloads, CatalogListModel *list, int row, const QVariant &album,
                                const QVariant &category) const
{
    const auto song = songAt(list, row);
    if (!downloads || !song)
        return;
    // The album and category go into the download's context, with no artist.
    downloads->download(listDownload(*song, row, listContext(album, category, {})));
}

void Records::shareArtistSong(ShareSheet *sheet, QObject *list, int row, const QVariant &artist) const
{
    const auto song = songAt(list, row);
    const auto a = recordOf<Artist>(artist);
    // An artist that is missing or of another type does not stop the share; a default Artist is
    // used instead.
    if (!sheet || !song)
        return;
    sheet->share(artistSongShareRequest(*song, a.value_or(Artist{})));
}

void Records::downloadArtistSong(Downloads *downloads, QObject *list, int row, const QVariant &artist) const
{
    const auto song = songAt(list, row);
    if (!downloads || !song)
        return;
    // Same as for an album row, but only the artist goes into the context.
    downloads->download(listDownload(*song, row, listContext({}, {}, artist)));
}

} // namespace orvel
