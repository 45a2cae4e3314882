#pragma once
// An OpenSSL server context serving one certificate and key (PEM), for tests and benchmarks that play
// the server's side of TLS themselves.
#include "devserver/Certificate.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <memory>

namespace veyra::test {

struct FreeServerContext {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using ServerContext = std::unique_ptr<SSL_CTX, FreeServerContext>;

// Nothing when the certificate or key cannot be read or do not belong together.
inline ServerContext MakeServerContext(const devserver::CertificateAndKey& pair)
{
    ServerContext context(SSL_CTX_new(TLS_server_method()));
    if (!context)
        return {};
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    BIO* certBio = BIO_new_mem_buf(pair.certificate.data(), static_cast<int>(pair.certificate.size()));
    BIO* keyBio = BIO_new_mem_buf(pair.key.data(), static_cast<int>(pair.key.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(context.get(), cert) == 1 &&
                    SSL_CTX_use_PrivateKey(context.get(), key) == 1 && SSL_CTX_check_private_key(context.get()) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    return ok ? std::move(context) : ServerContext{};
}

} // namespace veyra::test
