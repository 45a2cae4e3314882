/*
 * Drives a client TLS session through two memory buffers and leaves the socket to the caller.
 * Receive feeds the server's bytes to OpenSSL and advances the handshake, and each call that may
 * produce output is followed by Drain, which moves that output into outgoing_. Verification never
 * stops the handshake: OnVerify records every failure in problems_, and the state waits at
 * Handshaken until Accept lets Read and Send work. A fatal OpenSSL error sets Failed and keeps the
 * queued error text.
 */
#include "net/TlsSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <algorithm>
#include <climits>

namespace veyra {
namespace {

// Builds "what" followed by every queued OpenSSL error, emptying the queue: two errors r1 and r2
// give "what: r1; r2".
std::string OpenSslError(const std::string& what)
{
    std::string text = what;
    for (unsigned long e; (e = ERR_get_error()) != 0;) {
        char reason[256];
        ERR_error_string_n(e, reason, sizeof reason);
        text += text == what ? ": " : "; ";
        text += reason;
    }
    return text;
}

// True for a literal IPv4 or IPv6 address; the 16-byte buffer holds either form.
bool IsAddress(const std::string& host)
{
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

} // namespace

TlsSession::TlsSession(const std::string& host, const std::vector<std::string>& authoritiesDer)
{
    // Errors left by earlier calls would otherwise be appended to this session's failure text.
    ERR_clear_error();
    context_ = SSL_CTX_new(TLS_client_method());
    if (context_ == nullptr) {
        Fail("TLS could not be set up");
        return;
    }
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    // The system's authorities, and the ones the application adds.
    SSL_CTX_set_default_verify_paths(context_);
    X509_STORE* store = SSL_CTX_get_cert_store(context_);
    for (const std::string& der : authoritiesDer) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
        // An entry that does not parse is skipped. X509_free accepts null, and the store keeps its
        // own reference, so the local one is released either way.
        X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        if (certificate != nullptr)
            X509_STORE_add_cert(store, certificate); // a certificate already there is no problem
        X509_free(certificate);
    }
    // Errors from loading the authorities are not fatal; they are dropped so they do not show in a
    // later failure text.
    ERR_clear_error();

    ssl_ = SSL_new(context_);
    incoming_ = BIO_new(BIO_s_mem());
    sending_ = BIO_new(BIO_s_mem());
    // Without ssl_, the buffers are not attached yet and are freed here; a non-null ssl_ is freed
    // by the destructor.
    if (ssl_ == nullptr || incoming_ == nullptr || sending_ == nullptr) {
        BIO_free(incoming_);
        BIO_free(sending_);
        incoming_ = sending_ = nullptr;
        Fail("TLS could not be set up");
        return;
    }
    // The memory buffers return "retry" when empty rather than end of file: more may arrive.
    BIO_set_mem_eof_return(incoming_, -1);
    SSL_set_bio(ssl_, incoming_, sending_);
    SSL_set_connect_state(ssl_);
    SSL_set_app_data(ssl_, this);
    // Every problem is kept for the caller (OnVerify goes on past each); the host must be named by the
    // certificate, as an address or as a name (which is also sent, for servers with several names).
    SSL_set_verify(ssl_, SSL_VERIFY_PEER, &TlsSession::OnVerify);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    // An address is checked against the certificate's IP entries and gets no SNI, which carries
    // only names. A name gets a DNS check without partial wildcards such as "w*.example.com".
    if (IsAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(ssl_, host.c_str());
        SSL_set_tlsext_host_name(ssl_, host.c_str());
    }
}

TlsSession::~TlsSession()
{
    SSL_free(ssl_); // frees both buffers
    SSL_CTX_free(context_);
}

int TlsSession::OnVerify(int preverifyOk, x509_store_ctx_st* store)
{
    // Returning 1 for a failure too keeps the handshake going, so each reported error is recorded
    // with its code and depth instead of ending the connection.
    if (preverifyOk == 1)
        return 1;
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* session = static_cast<TlsSession*>(SSL_get_app_data(ssl));
    session->problems_.push_back({X509_STORE_CTX_get_error(store), X509_STORE_CTX_get_error_depth(store)});
    return 1;
}

void TlsSession::Fail(const std::string& what)
{
    state_ = State::Failed;
    error_ = OpenSslError(what);
}

void TlsSession::Drain()
{
    // Appends everything OpenSSL queued to outgoing_; a failed read shrinks the buffer back, so no
    // stray bytes are sent.
    const std::size_t waiting = BIO_ctrl_pending(sending_);
    if (waiting == 0)
        return;
    const std::size_t at = outgoing_.size();
    outgoing_.resize(at + waiting);
    const int n = BIO_read(sending_, outgoing_.data() + at, static_cast<int>(waiting));
    outgoing_.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
}

void TlsSession::Step()
{
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl_);
    // Drained before the result is judged, so bytes written in this call are sent even when the
    // handshake ends or fails here.
    Drain();
    if (result == 1) {
        state_ = State::Handshaken;
        return;
    }
    const int error = SSL_get_error(ssl_, result);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        Fail("The encrypted connection could not be made");
}

void TlsSession::Start()
{
    if (state_ == State::Handshaking)
        Step();
}

void TlsSession::Receive(std::string_view bytes)
{
    if (state_ == State::Failed)
        return;
    // Input beyond INT_MAX is fed in chunks; a write that takes nothing fails the session.
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int n = BIO_write(incoming_, bytes.data(), chunk);
        if (n <= 0) {
            Fail("TLS ran out of memory");
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (state_ == State::Handshaking)
        Step();
}

void TlsSession::Accept()
{
    if (state_ == State::Handshaken)
        state_ = State::Accepted;
}

std::size_t TlsSession::Read(char* buffer, std::size_t size)
{
    // Before Accept nothing is decrypted, so no game data is read from a server that has not yet
    // been judged.
    if (state_ != State::Accepted || size == 0)
        return 0;
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    // Reading may answer the server (a key update), which must leave too.
    Drain();
    if (n > 0)
        return static_cast<std::size_t>(n);
    const int error = SSL_get_error(ssl_, n);
    // "No data yet" and the server's close notify both just give 0; only other errors fail the
    // session.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_ZERO_RETURN)
        Fail("The encrypted connection failed");
    return 0;
}

bool TlsSession::Send(std::string_view bytes)
{
    if (state_ != State::Accepted)
        return false;
    ERR_clear_error();
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int n = SSL_write(ssl_, bytes.data(), chunk);
        if (n <= 0) {
            Fail("The encrypted connection failed");
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    Drain();
    return true;
}

std::string TlsSession::PeerCertificate() const
{
    if (ssl_ == nullptr)
        return {};
    X509* certificate = SSL_get1_peer_certificate(ssl_);
    if (certificate == nullptr)
        return {};
    std::string der;
    const int size = i2d_X509(certificate, nullptr);
    if (size > 0) {
        der.resize(static_cast<std::size_t>(size));
        unsigned char* p = reinterpret_cast<unsigned char*>(der.data());
        i2d_X509(certificate, &p);
    }
    X509_free(certificate);
    return der;
}

std::string TlsSession::Protocol() const
{
    if (ssl_ == nullptr)
        return {};
    switch (SSL_version(ssl_)) {
    case TLS1_3_VERSION:
        return "TLS 1.3";
    case TLS1_2_VERSION:
        return "TLS 1.2";
    default:
        return "TLS";
    }
}

} // namespace veyra
