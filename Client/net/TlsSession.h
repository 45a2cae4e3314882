#pragma once
// The client's side of a TLS connection, with the network left to the caller: bytes received from the
// server go in, the bytes to send come out, and the game's bytes are encrypted and decrypted in between.
// Keeping the socket outside lets the connection send and read exactly as it does in plain TCP, with no
// second socket layer and no detour through the event queue for every message.
//
// The server's certificate is checked during the handshake but never refused there: every problem found
// is kept, and the caller judges them once the handshake is done. Nothing of the game's leaves before
// that, because Send is refused until the caller has accepted the server.
#include <string>
#include <string_view>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;
struct x509_store_ctx_st;

namespace veyra {

// One problem the verification found: OpenSSL's X509_V_ERR_ code, and where in the chain (0 is the
// server's own certificate).
struct CertificateProblem {
    int code = 0;
    int depth = 0;
};

class TlsSession {
public:
    enum class State { Handshaking, Handshaken, Accepted, Failed };

    // host: the name or address connected to, which the certificate must name. authoritiesDer: more
    // certificates (DER) trusted as authorities beside the system's own.
    TlsSession(const std::string& host, const std::vector<std::string>& authoritiesDer);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    State Current() const { return state_; }
    // Why the session failed, in words.
    const std::string& Error() const { return error_; }

    // Starts the handshake; the first bytes to send are then in Outgoing().
    void Start();
    // Takes bytes received from the server and carries the handshake on; once it is done the state is
    // Handshaken and the certificate may be judged.
    void Receive(std::string_view bytes);
    // The server was judged trustworthy: the game's bytes may now flow.
    void Accept();
    // Decrypts into buffer what has arrived; 0 when nothing is ready (or the server said it closes).
    // Only once accepted.
    std::size_t Read(char* buffer, std::size_t size);
    // Encrypts the game's bytes into Outgoing(). Only once accepted; false when the session failed.
    bool Send(std::string_view bytes);
    // Bytes to send to the server, in order; the caller sends and clears them.
    std::string& Outgoing() { return outgoing_; }

    const std::vector<CertificateProblem>& Problems() const { return problems_; }
    // The server's certificate (DER); empty before the handshake or when it sent none.
    std::string PeerCertificate() const;
    // "TLS 1.3" or "TLS 1.2".
    std::string Protocol() const;

private:
    static int OnVerify(int preverifyOk, x509_store_ctx_st* store);
    void Step();
    void Fail(const std::string& what);
    void Drain();

    ssl_ctx_st* context_ = nullptr;
    ssl_st* ssl_ = nullptr;
    bio_st* incoming_ = nullptr; // owned by ssl_: what the server sent, not yet taken by OpenSSL
    bio_st* sending_ = nullptr;  // owned by ssl_: what OpenSSL wrote, moved into outgoing_
    State state_ = State::Handshaking;
    std::string error_;
    std::string outgoing_;
    std::vector<CertificateProblem> problems_;
};

} // namespace veyra
