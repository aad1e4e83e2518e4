#include "image_network_factory.h"

#include "platform/http.h"
#include "platform/network_access.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace orvel {

namespace {

// Pictures at an address do not change, and the picture hosts send no cache
// headers: a picture without an expiry is kept as fresh for 30 days, so it
// comes from disk without asking the network again.
class ImageDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override
    {
        // Only a picture is kept; an error page (a 404) gets no file.
        const int status = metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200)
            return nullptr;
        QNetworkCacheMetaData kept(metaData);
        if (!kept.expirationDate().isValid())
            kept.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
        QIODevice *device = QNetworkDiskCache::prepare(kept);
        if (device)
            m_preparing.insert(device, kept.url());
        return device;
    }

    void insert(QIODevice *device) override
    {
        m_preparing.remove(device);
        QNetworkDiskCache::insert(device);
    }

    bool remove(const QUrl &url) override
    {
        forgetPreparing(url);
        return QNetworkDiskCache::remove(url);
    }

    // A reply that ends without its picture (aborted when its page closed,
    // cut) leaves the file prepared for it open: the manager never hands it
    // back. Drops that file only, never a picture already stored.
    void dropPreparing(const QUrl &url)
    {
        if (forgetPreparing(url))
            QNetworkDiskCache::remove(url); // finds the prepared entry first
    }

private:
    bool forgetPreparing(const QUrl &url)
    {
        for (auto it = m_preparing.begin(); it != m_preparing.end(); ++it) {
            if (it.value() == url) {
                m_preparing.erase(it);
                return true;
            }
        }
        return false;
    }

    QHash<QIODevice *, QUrl> m_preparing;
};

} // namespace

QNetworkAccessManager *ImageNetworkFactory::create(QObject *parent)
{
    NetworkAccess::installTrustedCaFile();
    auto *nam = new NetworkAccess(parent);
    auto *cache = new ImageDiskCache(nam);
    cache->setCacheDirectory(cacheDirectory());
    cache->setMaximumCacheSize(200ll * 1024 * 1024);
    nam->setCache(cache);
    QObject::connect(nam, &QNetworkAccessManager::finished, cache, [cache](QNetworkReply *reply) {
        if (reply->error() != QNetworkReply::NoError)
            cache->dropPreparing(reply->url());
    });
    // A host that stops answering must not hold a picture (and one of the few
    // connections to that host) for ever: the picture fails and shows again on
    // its next visit.
    nam->setTransferTimeout(int(kTransferTimeout.count()));
    return nam;
}

QString ImageNetworkFactory::cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

void ImageNetworkFactory::forget(const QUrl &url)
{
    // The pictures' managers live on Qt's image reader thread; the entry is a
    // file of its own in the shared folder, so a cache over the folder removes it.
    QNetworkDiskCache cache;
    cache.setCacheDirectory(cacheDirectory());
    cache.remove(url);
}

} // namespace orvel
