#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace orvel {

// QML pictures go through a manager configured like the app's own (TLS
// verified, no cookies) with a disk cache in the user's cache folder, so a
// picture seen once loads from disk afterwards, also after a restart.
class ImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace orvel
