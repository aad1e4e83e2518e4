/*
 * Builds the network access manager that QML uses to load pictures: it installs the CA file, then
 * adds a disk cache under the user's cache folder.
 */
#include "image_network_factory.h"

#include "platform/network_access.h"

#include <QNetworkDiskCache>
#include <QStandardPaths>

namespace orvel {

QNetworkAccessManager *ImageNetworkFactory::create(QObject *parent)
{
    NetworkAccess::installTrustedCaFile();
    auto *nam = new NetworkAccess(parent);
    auto *cache = new QNetworkDiskCache(nam);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                             QStringLiteral("/images"));
    // 200 × 1024 × 1024 = 209,715,200 bytes; the ll suffix makes the product 64-bit.
    cache->setMaximumCacheSize(200ll * 1024 * 1024);
    nam->setCache(cache);
    return nam;
}

} // namespace orvel
