#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QUrl>

namespace orvel {

// QML pictures go through a manager configured like the app's own (TLS
// verified, no cookies) with a disk cache in the user's cache folder, so a
// picture seen once loads from disk afterwards, also after a restart.
class ImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;

    // Drops what the disk cache holds for the address. A reply that said 200
    // but was no picture (a broken host) would otherwise stand in for the
    // picture for the 30 days a picture is kept.
    static void forget(const QUrl &url);
    [[nodiscard]] static QString cacheDirectory();
};

} // namespace orvel
