/*
 * Makes, loads and checks PEM certificate and key pairs with OpenSSL. unique_ptr aliases own the
 * OpenSSL objects, so each early return frees them. MakeCertificate makes a P-256 key and an X.509
 * v3 certificate, signed by itself or by the request's issuer, and returns both as PEM.
 * LoadServerCertificate reads the given files or the data-folder pair, makes a default pair there
 * when neither file exists, and otherwise checks the pair with CheckCertificateAndKey.
 * OpenSslError turns the OpenSSL error queue into the text returned in error.
 */
#include "devserver/Certificate.h"

#include "shell/Ini.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace veyra::devserver {
namespace {

// Carries the OpenSSL free function as a template argument, so each alias below frees its object
// with the matching call.
template <auto Free> struct Deleter {
    template <class T> void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

std::string OpenSslError(const char* what)
{
    // Only the earliest queued error is reported; the rest of the queue is cleared so it cannot
    // surface in a later message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char text[256] = "unknown error";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

Bio ReadBio(std::string_view pem)
{
    // The memory BIO reads pem's bytes in place, so pem must outlive the BIO, as it does in the
    // callers below.
    return Bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

std::string Drain(BIO* bio)
{
    char* data = nullptr;
    // The data points into the BIO's buffer, so it is copied into the string before the BIO is
    // freed.
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

Cert ParseCertificate(std::string_view pem)
{
    Bio bio = ReadBio(pem);
    // Only the first certificate is read, so for a chain this is the server's own certificate.
    return Cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key ParseKey(std::string_view pem)
{
    Bio bio = ReadBio(pem);
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

bool AddExtension(X509* cert, X509V3_CTX& context, int nid, const std::string& value)
{
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr)
        return false;
    // X509_add_ext adds a copy, so the local extension is freed whether or not adding succeeded.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

std::optional<CertificateAndKey> MakeCertificate(const CertificateRequest& request, std::string& error)
{
    Key key(EVP_EC_gen("P-256"));
    if (!key) {
        error = OpenSslError("making a key");
        return std::nullopt;
    }
    Cert issuerCert;
    Key issuerKey;
    // With an issuer, its subject becomes the issuer name and its key signs the new certificate.
    if (request.issuer != nullptr) {
        issuerCert = ParseCertificate(request.issuer->certificate);
        issuerKey = ParseKey(request.issuer->key);
        if (!issuerCert || !issuerKey) {
            error = OpenSslError("reading the issuer");
            return std::nullopt;
        }
    }

    Cert cert(X509_new());
    Bignum serial(BN_new());
    X509_NAME* name = cert ? X509_get_subject_name(cert.get()) : nullptr;
    // Version 2 means X.509 v3. A 127-bit random serial stays positive and below 2^127. The
    // validity values are seconds from now, so the default -3600 starts the certificate an hour
    // ago. The && chain stops at the first failing step.
    bool ok = cert && serial && name && X509_set_version(cert.get(), 2) == 1 &&
              BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(request.validFrom)) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(request.validUntil)) != nullptr &&
              X509_set_pubkey(cert.get(), key.get()) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1,
                                         0) == 1 &&
              X509_set_issuer_name(cert.get(), issuerCert ? X509_get_subject_name(issuerCert.get()) : name) == 1;
    if (ok) {
        X509V3_CTX context;
        // The context names the issuing certificate, or the new one when self-signed, so that
        // "hash" can compute the subject key identifier from the public key set above.
        X509V3_set_ctx(&context, issuerCert ? issuerCert.get() : cert.get(), cert.get(), nullptr, nullptr, 0);
        std::string names;
        for (const std::string& dns : request.dnsNames)
            names += (names.empty() ? "DNS:" : ",DNS:") + dns;
        for (const std::string& ip : request.ipAddresses)
            names += (names.empty() ? "IP:" : ",IP:") + ip;
        // An authority gets CA:TRUE with keyCertSign and cRLSign and no extended usage; any other
        // certificate gets CA:FALSE, digitalSignature and serverAuth.
        ok = AddExtension(cert.get(), context, NID_basic_constraints,
                          request.authority ? "critical,CA:TRUE" : "critical,CA:FALSE") &&
             AddExtension(cert.get(), context, NID_key_usage,
                          request.authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature") &&
             AddExtension(cert.get(), context, NID_subject_key_identifier, "hash") &&
             (names.empty() || AddExtension(cert.get(), context, NID_subject_alt_name, names)) &&
             (request.authority || AddExtension(cert.get(), context, NID_ext_key_usage, "serverAuth"));
    }
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()) <= 0) {
        error = OpenSslError("making the certificate");
        return std::nullopt;
    }

    Bio certOut(BIO_new(BIO_s_mem()));
    Bio keyOut(BIO_new(BIO_s_mem()));
    // The private key is written as unencrypted PEM, with no cipher.
    if (!certOut || !keyOut || PEM_write_bio_X509(certOut.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        error = OpenSslError("writing the certificate");
        return std::nullopt;
    }
    return CertificateAndKey{Drain(certOut.get()), Drain(keyOut.get())};
}

std::optional<std::string> CertificateFingerprint(std::string_view pem)
{
    const Cert cert = ParseCertificate(pem);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!cert || X509_digest(cert.get(), EVP_sha256(), digest, &length) != 1) {
        // Failure is reported only by nullopt, so the queued errors are dropped.
        ERR_clear_error();
        return std::nullopt;
    }
    // Each digest byte becomes two lowercase hex digits, high nibble first, so SHA-256's 32 bytes
    // give 64 digits.
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += Hex[digest[i] >> 4];
        out += Hex[digest[i] & 15];
    }
    return out;
}

bool CheckCertificateAndKey(const CertificateAndKey& pair, std::string& error)
{
    const Cert cert = ParseCertificate(pair.certificate);
    if (!cert) {
        error = OpenSslError("the certificate is not a PEM certificate");
        return false;
    }
    const Key key = ParseKey(pair.key);
    if (!key) {
        error = OpenSslError("the key is not a PEM private key without a pass phrase");
        return false;
    }
    // Compares the certificate's public key with the private key.
    if (X509_check_private_key(cert.get(), key.get()) != 1) {
        error = OpenSslError("the key does not belong to the certificate");
        return false;
    }
    return true;
}

std::optional<CertificateAndKey> LoadServerCertificate(const std::string& dataFolder, const std::string& certFile,
                                                       const std::string& keyFile,
                                                       const std::function<void(const std::string&)>& log,
                                                       std::string& error)
{
    // A non-empty certFile selects both given paths; otherwise both files are looked for in
    // dataFolder.
    const bool given = !certFile.empty();
    const std::string certPath = given ? certFile : dataFolder + "/" + CertificateFileName;
    const std::string keyPath = given ? keyFile : dataFolder + "/" + KeyFileName;
    CertificateAndKey pair;
    const bool haveCert = ReadWholeFile(certPath, pair.certificate);
    const bool haveKey = ReadWholeFile(keyPath, pair.key);
    // Given files must both be readable, and nothing is made for them.
    if (given && (!haveCert || !haveKey)) {
        error = "cannot read " + (haveCert ? keyPath : certPath);
        return std::nullopt;
    }
    if (!haveCert && !haveKey) {
        CertificateRequest request;
        auto made = MakeCertificate(request, error);
        // The key first: a certificate is never left beside a key that does not belong to it.
        if (!made || !WriteFileAtomically(keyPath, made->key, /*ownerOnly=*/true) ||
            !WriteFileAtomically(certPath, made->certificate)) {
            // When MakeCertificate failed, it has already set error.
            if (made)
                error = "cannot write " + keyPath + " and " + certPath;
            return std::nullopt;
        }
        log("made a self-signed TLS certificate for localhost and 127.0.0.1 in " + certPath + " (key in " + keyPath +
            ")");
        return made;
    }
    // With exactly one file present, the server stops instead of making a new pair, so the
    // existing file is not overwritten.
    if (!haveCert || !haveKey) {
        error = "found " + (haveCert ? certPath : keyPath) + " without " + (haveCert ? keyPath : certPath) +
                "; remove it to have a new pair made";
        return std::nullopt;
    }
    if (!CheckCertificateAndKey(pair, error)) {
        error = certPath + " and " + keyPath + ": " + error;
        return std::nullopt;
    }
    return pair;
}

} // namespace veyra::devserver
