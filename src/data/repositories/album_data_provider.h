#pragma once

#include "models/album.h"

#include <QByteArray>
#include <vector>

#include <QCoroTask>

namespace orvel {

// Album list text → albums in element order; throws JsonError on any bad element.
[[nodiscard]] std::vector<Album> parseAlbum(const QByteArray &text);

// Reads the album lists. Stateless: the only shared state is the two
// process-wide caches of the remote lists, filled by the first non-empty reply
// and never refreshed. Shipped lists are parsed on the background worker.
class AlbumDataProvider {
public:
    // Remote "albums_dlm_otg.json" on the album-JSON base; cachedDlmAlbums.
    QCoro::Task<std::vector<Album>> fetchDlmAlbumsRemote();
    // Remote "albums_qy_otg.json" on the album-JSON base; cachedQyotgAlbums.
    QCoro::Task<std::vector<Album>> fetchQyotgAlbumsRemote();

    QCoro::Task<std::vector<Album>> fetchKeshAlbums();
    QCoro::Task<std::vector<Album>> fetchOtherAlbums();
    QCoro::Task<std::vector<Album>> fetchBibleDlmAlbums();
    QCoro::Task<std::vector<Album>> fetchBibleEsvAlbums();
    QCoro::Task<std::vector<Album>> fetchBibleXijuAlbums();

    // Test use only: empties both remote caches.
    static void resetCachesForTesting();
};

} // namespace orvel
