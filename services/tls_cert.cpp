/*
 * Creates a local certificate authority and a server certificate that it signs, and writes them as
 * PEM files into a directory, unless all three files are already there. ensureLocalCertificates
 * makes two P-256 keys through makeKey. It builds the self-signed CA and then the server
 * certificate through makeCert, which adds its extensions through addExt. It writes the results
 * with writeKey and writeCert. OpenSSL objects live in unique_ptr with Deleter, so they are freed
 * when check throws std::runtime_error partway through. The CA's private key is never written, so
 * any rerun replaces all three files together.
 */
#include "tls_cert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace orvel::tls {

namespace {

// Adapts an OpenSSL free function to a unique_ptr deleter, so keys and certificates are released
// on every exit path.
template <typename T, void (*F)(T *)>
struct Deleter {
    void operator()(T *p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

KeyPtr makeKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

void addExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer and subject are set so that the "hash" and "keyid" values can be computed; with
    // no config database, values cannot refer to config sections.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores its own copy, so the extension is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr makeCert(EVP_PKEY *key, const char *cn, long serial, X509 *issuer, EVP_PKEY *issuerKey, bool ca)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    // Version value 2 means X.509 v3, which the extensions below need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // notBefore is one hour back, so a clock that runs slightly behind still accepts the
    // certificate; notAfter is 60*60*24*825 = 71,280,000 seconds (825 days) ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    // With no issuer, the certificate names itself as issuer and is signed with its own key below,
    // which makes it self-signed.
    X509 *issuerCert = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));
    if (ca) {
        addExt(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExt(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The CA's subject key identifier is what "keyid" on the server certificate copies, so the
        // CA must be complete before the server certificate is made.
        addExt(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
    } else {
        addExt(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExt(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExt(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
        addExt(cert.get(), issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExt(cert.get(), issuerCert, NID_authority_key_identifier, "keyid");
    }
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return cert;
}

void writeCert(const std::string &path, X509 *cert)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "open certificate file");
    // The file is closed before check runs, so a failed write does not leave the handle open.
    const bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    check(ok, "write certificate");
}

void writeKey(const std::string &path, EVP_PKEY *key)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "open key file");
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    // Restricts the key file to owner read and write once it has been written.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    check(ok, "write key");
}

} // namespace

Files ensureLocalCertificates(const std::string &dir)
{
    std::filesystem::create_directories(dir);
    Files files{dir + "/ca.pem", dir + "/server.pem", dir + "/server-key.pem"};
    // Only existence is checked; the contents of existing files are not validated.
    if (std::filesystem::exists(files.caCert) && std::filesystem::exists(files.serverCert) &&
        std::filesystem::exists(files.serverKey))
        return files;

    KeyPtr caKey = makeKey();
    CertPtr ca = makeCert(caKey.get(), "Orvel local CA", 1, nullptr, nullptr, true);
    KeyPtr serverKey = makeKey();
    CertPtr server = makeCert(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false);
    // If a write throws partway, a later call finds a file missing and regenerates all three.
    writeKey(files.serverKey, serverKey.get());
    writeCert(files.serverCert, server.get());
    writeCert(files.caCert, ca.get());
    return files;
}

} // namespace orvel::tls
