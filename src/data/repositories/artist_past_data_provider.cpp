#include "artist_past_data_provider.h"

#include "config/global_cdn_config.h"
#include "repositories/list_source.h"

namespace orvel {

QCoro::Task<std::vector<ArtistPast>> ArtistPastDataProvider::fetchArtistPastsRemote(QString shortName)
{
    // The name becomes one path segment, so it cannot reach another document.
    const QString path = QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(shortName)) +
                         QStringLiteral("_albums.json");
    return fetchRemoteList<ArtistPast>(GlobalCdnConfig::values().albumJson, path, &ArtistPast::fromJson);
}

} // namespace orvel
