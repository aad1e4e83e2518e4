#pragma once

#include <QNetworkAccessManager>

namespace orvel {

// The one network access manager of the UI thread: no cookies, redirects only
// to equally safe schemes, TLS always verified (plus the extra trusted CA file
// named by ORVEL_CA_FILE, for the stand-in services and tests).
class NetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit NetworkAccess(QObject *parent = nullptr);

    // Shared instance, created on first use on the calling (UI) thread.
    static NetworkAccess &instance();

    // Adds the extra CA file (if any) to the process-wide TLS defaults, once,
    // before the first network access (any thread); returns false (and writes a
    // console line) when the file is bad.
    static bool installTrustedCaFile();
};

} // namespace orvel
