#pragma once

#include <string>

namespace orvel::tls {

struct Files {
    std::string caCert;      // PEM of the local CA: what clients trust
    std::string serverCert;  // PEM of the server certificate (127.0.0.1, localhost)
    std::string serverKey;   // PEM of its private key
};

// Makes a local CA and a server certificate signed by it in `dir`, unless the
// three files are already there. Throws std::runtime_error on failure.
Files ensureLocalCertificates(const std::string &dir);

} // namespace orvel::tls
