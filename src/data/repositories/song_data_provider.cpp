/*
 * Turns shipped asset files and fetched host replies into Song lists, with all decoding done on
 * the background worker. Shipped lists go through fetchShipped, which copies the CDN bases and the
 * clock before reading the file. Remote lists go through decodeOnWorker, which copies them once
 * the reply is in hand. The artist id picks both the remote URL and the decoder: catalogue or
 * sermon-feed. Artists 1000 and 49 never touch the network.
 */
#include "song_data_provider.h"

#include "repositories/list_source.h"

#include "config/host_config.h"
#include "platform/assets.h"
#include "platform/http.h"
#include "platform/json_reader.h"
#include "platform/worker.h"

#include <algorithm>

namespace orvel {

namespace {

// A remote body that holds no list: no bytes, null, an empty array, object or text.
bool isEmptyBody(const JsonDocument &doc)
{
    const auto root = doc.root();
    switch (root.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
        return true;
    case simdjson::dom::element_type::ARRAY:
        // An empty object or string is counted as "no list" here, so it never reaches the array()
        // call below, which would reject it.
        return simdjson::dom::array(root).size() == 0;
    case simdjson::dom::element_type::OBJECT:
        return simdjson::dom::object(root).size() == 0;
    case simdjson::dom::element_type::STRING:
        return std::string_view(root).empty();
    default:
        return false;
    }
}

} // namespace

std::vector<Song> SongDataProvider::decodeRemoteSongs(const QByteArray &body, SongForm form, const CdnBases &bases,
                                                      const QDateTime &now)
{
    // A blank or whitespace-only reply gives an empty list before anything reaches the JSON
    // parser.
    if (body.trimmed().isEmpty())
        return {};
    const auto doc = JsonDocument::parse(std::string_view(body.constData(), size_t(body.size())));
    if (isEmptyBody(*doc))
        return {};
    std::vector<Song> out;
    const auto items = doc->array().objects(); // a non-empty body that is not an array fails here
    // One slot per element up front, so the pushes below never reallocate a large list.
    out.reserve(items.size());
    // Every element gets the same bases and time, so one list is decoded against a single
    // snapshot. SermonFeed uses the official-feed decoder; Catalogue uses the plain one.
    for (const auto &item : items)
        out.push_back(form == SongForm::SermonFeed ? Song::fromJsonQYOfficial(item, bases, now)
                                                   : Song::fromJson(item, bases, now));
    return out;
}

// Takes the bases and time as arguments so it can run on the worker without reading global
// configuration.
std::vector<Song> SongDataProvider::parseSong(const QByteArray &text, const CdnBases &bases, const QDateTime &now)
{
    return decodeObjectList<Song>(std::string_view(text.constData(), size_t(text.size())),
                                  [&](const JsonObject &o) { return Song::fromJson(o, bases, now); });
}

std::vector<Song> SongDataProvider::parseSong(const QByteArray &text)
{
    // Reads the global bases and clock on the calling thread, so this overload is for callers that
    // are not on the worker.
    return parseSong(text, GlobalCdnConfig::values(), QDateTime::currentDateTime());
}

Song SongDataProvider::liveStreamSong()
{
    Song s;
    s.time = QString(QLatin1String(""));
    s.title = QStringLiteral("Lumetra");
    s.artistId = 1000;
    s.artistName = QStringLiteral("Lumetra");
    // The address is read from the current host configuration each time this is called.
    s.path = HostConfig::current().liveStreamAddress;
    s.id = 99999999;
    return s;
}

QString SongDataProvider::artistSongsPath(qint64 artistId, const QString &shortName)
{
    // Example: artist 2500 gives "/all_2500_songs.json"; artist 12 with short name "ab" gives
    // "/all_ab_songs.json". fetchSongsRemote uses the same 2000 threshold to choose the
    // sermon-feed decoder.
    const QString key = artistId > 2000 ? QString::number(artistId) : shortName;
    return QStringLiteral("/all_") + key + QStringLiteral("_songs.json");
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchShipped(QString name)
{
    // The worker shares nothing with the UI thread: it gets the text and a
    // snapshot of the bases (and the date) as they are when the request starts.
    const CdnBases bases = GlobalCdnConfig::snapshot();
    const QDateTime now = QDateTime::currentDateTime();
    // Captures by value, so the worker reads the copies and never the live configuration.
    auto parse = [bases, now](const QByteArray &text) { return parseSong(text, bases, now); };
    auto task = readShippedListWith<Song>(std::move(name), std::move(parse));
    std::vector<Song> songs = co_await std::move(task);
    co_return songs;
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchSongs()
{
    return fetchShipped(QStringLiteral("assets/dlm_otg_songs.json"));
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchQyotgSongs()
{
    return fetchShipped(QStringLiteral("assets/qy_otg_songs.json"));
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchKeshSongs()
{
    return fetchShipped(QStringLiteral("assets/kesh_songs.json"));
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchDpSongsFromAssets()
{
    return fetchShipped(QStringLiteral("assets/dp_all_songs.json"));
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchBibleDlmSongs()
{
    return fetchShipped(QStringLiteral("assets/bible_delmar_songs.json"));
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchBibleEsvSongs()
{
    return fetchShipped(QStringLiteral("assets/bible_esv_songs.json"));
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchBibleXijuSongs()
{
    return fetchShipped(QStringLiteral("assets/bible_xiju_songs.json"));
}

namespace {

// Decodes a fetched song list on the worker, against the bases held when the
// reply arrived, so the UI thread never parses a large list.
QCoro::Task<std::vector<Song>> decodeOnWorker(QByteArray body, SongDataProvider::SongForm form)
{
    // The bases are copied here, and the callers reach this point only after their request has
    // completed.
    auto work = [body = std::move(body), form, bases = CdnBases(GlobalCdnConfig::values()),
                 now = QDateTime::currentDateTime()]() {
        return SongDataProvider::decodeRemoteSongs(body, form, bases, now);
    };
    auto decoding = runOnWorker(std::move(work));
    std::vector<Song> songs = co_await std::move(decoding);
    co_return songs;
}

} // namespace

QCoro::Task<std::vector<Song>> SongDataProvider::fetchAlbumSongsRemote(qint64 albumId)
{
    const QUrl url = Http::https(GlobalCdnConfig::values().albumJson,
                                 QStringLiteral("/") + QString::number(albumId) + QStringLiteral(".json"));
    auto request = Http::get(url);
    const HttpReply reply = co_await std::move(request);
    auto decoding = decodeOnWorker(reply.body, SongForm::Catalogue);
    std::vector<Song> songs = co_await std::move(decoding);
    co_return songs;
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchSongsRemote(qint64 artistId, QString shortName)
{
    // The live channel is a fixed single item and needs no request.
    if (artistId == 1000)
        co_return std::vector<Song>{liveStreamSong()};
    // Artist 49 is served from the shipped file rather than the host.
    if (artistId == 49) {
        auto shipped = fetchDpSongsFromAssets();
        std::vector<Song> songs = co_await std::move(shipped);
        co_return songs;
    }
    const QUrl url = Http::https(GlobalCdnConfig::values().json, artistSongsPath(artistId, shortName));
    auto request = Http::get(url);
    const HttpReply reply = co_await std::move(request);
    // The test "above 2000" matches artistSongsPath, so the URL and the decoder change together.
    auto decoding = decodeOnWorker(reply.body, artistId > 2000 ? SongForm::SermonFeed : SongForm::Catalogue);
    std::vector<Song> songs = co_await std::move(decoding);
    if (artistId > 2000)
        co_return songs;
    // Catalogue lists come back reversed, with the last entry in the file first. Sermon-feed lists
    // returned above keep file order.
    std::reverse(songs.begin(), songs.end());
    co_return songs;
}

QCoro::Task<std::vector<Song>> SongDataProvider::fetchSongsRemote(const Artist &artist)
{
    return fetchSongsRemote(artist.id, artist.shortName);
}

} // namespace orvel
