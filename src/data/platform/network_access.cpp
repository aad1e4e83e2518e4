/*
 * Sets up the shared network access manager. Every instance refuses cookies and follows only
 * redirects that keep the security level. Before the singleton is built, an optional extra CA file
 * is added once to the process-wide TLS defaults.
 */
#include "network_access.h"

#include "console.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <mutex>

namespace orvel {

namespace {

class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // The jar rejects every cookie and offers none, so no session state persists between requests.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
};

void configure(QNetworkAccessManager &nam)
{
    nam.setCookieJar(new NoCookies(&nam));
    // Redirects are followed, but never from https down to http.
    nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

} // namespace

NetworkAccess::NetworkAccess(QObject *parent) : QNetworkAccessManager(parent)
{
    configure(*this);
}

NetworkAccess &NetworkAccess::instance()
{
    static NetworkAccess *nam = [] {
        installTrustedCaFile();
        return new NetworkAccess;
    }();
    return *nam;
}

bool NetworkAccess::installTrustedCaFile()
{
    // Called by whichever thread first reaches the network (a worker, the
    // pictures' loader): one installs, the others wait for it.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // -1 means not tried yet, 0 a bad file, 1 installed or none named. The result is cached, so
    // later callers get the same answer without reading the file again or logging twice.
    static int done = -1;
    if (done >= 0)
        return done == 1;
    const QString file = qEnvironmentVariable("ORVEL_CA_FILE");
    if (file.isEmpty()) {
        done = 1;
        return true;
    }
    const auto certs = QSslCertificate::fromPath(file, QSsl::Pem);
    // A missing or non-PEM file yields no certificates; the TLS defaults are then left unchanged.
    if (certs.isEmpty()) {
        console(QStringLiteral("trusted CA file has no certificate: ") + file);
        console(QStringLiteral("continuing without the extra trusted CA file"));
        done = 0;
        return false;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(certs);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration::setDefaultConfiguration(conf);
    done = 1;
    return true;
}

} // namespace orvel
