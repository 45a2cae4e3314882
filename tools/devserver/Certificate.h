#pragma once
// TLS certificates for the demo server, made and checked with OpenSSL's library: the self-signed
// certificate a server makes on first start, and (for tests) authorities and the certificates they sign.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::devserver {

// PEM texts: a certificate (or a chain, the server's own first) and its private key.
struct CertificateAndKey {
    std::string certificate;
    std::string key;
};

struct CertificateRequest {
    std::string commonName = "localhost";
    std::vector<std::string> dnsNames = {"localhost"};
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    // Validity, in seconds from now (negative: in the past).
    std::int64_t validFrom = -3600;
    std::int64_t validUntil = 10LL * 365 * 24 * 3600;
    bool authority = false;                   // may sign other certificates
    const CertificateAndKey* issuer = nullptr; // nullptr: self-signed
};

// A new P-256 key and a certificate for it; nothing, with the reason in error, when OpenSSL fails.
std::optional<CertificateAndKey> MakeCertificate(const CertificateRequest& request, std::string& error);

// The SHA-256 fingerprint of the first certificate in the PEM text, in 64 lowercase hex digits.
std::optional<std::string> CertificateFingerprint(std::string_view pem);

// True when both parse and the key belongs to the first certificate; otherwise the reason in error.
bool CheckCertificateAndKey(const CertificateAndKey& pair, std::string& error);

// The server's certificate: the given files when both paths are set, otherwise the pair in the data
// folder, made there on first start (the key file readable by its owner alone).
std::optional<CertificateAndKey> LoadServerCertificate(const std::string& dataFolder, const std::string& certFile,
                                                       const std::string& keyFile,
                                                       const std::function<void(const std::string&)>& log,
                                                       std::string& error);

inline constexpr const char* CertificateFileName = "tls-cert.pem";
inline constexpr const char* KeyFileName = "tls-key.pem";

} // namespace veyra::devserver
