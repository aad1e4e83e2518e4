#pragma once

#include "config/global_cdn_config.h"
#include "models/artist.h"
#include "models/song.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

#include <QCoroTask>

namespace orvel {

// Reads and decodes song lists, always on the background worker: shipped lists
// against a snapshot of the CDN bases taken when the request starts, remote
// lists against the bases held when the reply arrives.
// Nothing is cached: every request reads and decodes its file again.
class SongDataProvider {
public:
    // Shipped files, whole, in file order.
    QCoro::Task<std::vector<Song>> fetchSongs();              // assets/dlm_otg_songs.json
    QCoro::Task<std::vector<Song>> fetchQyotgSongs();         // assets/qy_otg_songs.json
    QCoro::Task<std::vector<Song>> fetchKeshSongs();          // assets/kesh_songs.json
    QCoro::Task<std::vector<Song>> fetchDpSongsFromAssets();  // assets/dp_all_songs.json
    QCoro::Task<std::vector<Song>> fetchBibleDlmSongs();      // assets/bible_delmar_songs.json
    QCoro::Task<std::vector<Song>> fetchBibleEsvSongs();      // assets/bible_esv_songs.json
    QCoro::Task<std::vector<Song>> fetchBibleXijuSongs();     // assets/bible_xiju_songs.json

    // albumJson + "/" + id + ".json", in file order.
    QCoro::Task<std::vector<Song>> fetchAlbumSongsRemote(qint64 albumId);

    // An artist's songs: 1000 the live-stream item, 49 the shipped "dp" list,
    // above 2000 json + "/all_<id>_songs.json" (sermon-feed form, file order),
    // others json + "/all_<shortName>_songs.json" (catalogue form, reverse file order).
    QCoro::Task<std::vector<Song>> fetchSongsRemote(qint64 artistId, QString shortName);
    QCoro::Task<std::vector<Song>> fetchSongsRemote(const Artist &artist);

    // Decodes a JSON array of catalogue song objects, in array order.
    [[nodiscard]] static std::vector<Song> parseSong(const QByteArray &text, const CdnBases &bases,
                                                     const QDateTime &now);
    [[nodiscard]] static std::vector<Song> parseSong(const QByteArray &text); // current bases, now

    // A remote song list: no bytes, null, an empty array, object or text is an
    // empty list; anything else must be an array of song objects in `form`.
    enum class SongForm { Catalogue, SermonFeed };
    [[nodiscard]] static std::vector<Song> decodeRemoteSongs(const QByteArray &body, SongForm form,
                                                             const CdnBases &bases, const QDateTime &now);

    // The one item of the live channel (artist 1000).
    [[nodiscard]] static Song liveStreamSong();

    // Name of the remote per-artist list (without the base).
    [[nodiscard]] static QString artistSongsPath(qint64 artistId, const QString &shortName);

private:
    static QCoro::Task<std::vector<Song>> fetchShipped(QString name);
};

} // namespace orvel
