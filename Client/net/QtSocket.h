#pragma once
// The socket over Qt's QTcpSocket, with TLS (TlsSession) over it when the trust settings ask for it. Its
// signals arrive on the user-interface thread while the main loop delivers events, which is the
// notification model the protocol expects.
#include "net/Connection.h"

#include <memory>
#include <string>

class QTcpSocket;
class QTimer;

namespace veyra {

class ServerTrust;
class TlsSession;

class QtSocket : public SocketPort {
public:
    // trust: nullptr, or off, connects in plain TCP.
    explicit QtSocket(SocketListener& listener, ServerTrust* trust = nullptr);
    ~QtSocket() override;
    QtSocket(const QtSocket&) = delete;
    QtSocket& operator=(const QtSocket&) = delete;

    // With TLS, the connected notification comes only once the handshake has finished and the server's
    // certificate was accepted; nothing written before then can have left.
    void Connect(const std::string& host, int port) override;
    void Abort() override;
    void Write(std::string_view bytes) override;
    std::string Encryption() const override;

    // How long the TLS handshake may take once TCP is connected (a plain server never answers it).
    void SetHandshakeTimeout(int milliseconds) { handshakeTimeoutMs_ = milliseconds; }

private:
    void ReadArrivals();
    // A read found the connection closed by the peer or broken.
    void EndConnection();
    // Bytes as they go on the wire, encrypted or not, in order.
    void SendRaw(std::string_view bytes);
    void StartHandshake();
    // Takes what arrived over TLS: the handshake, then the game's bytes once the server was accepted.
    void ReceiveTls(char* buffer, std::size_t count);
    // The handshake is done: the server is accepted, refused, or put to the player.
    void JudgeServer(TlsSession& session);
    void AcceptServer();
    void SendTlsOutgoing(TlsSession& session);
    // Ends the attempt with the message, after Qt's own handler has returned.
    void Refuse(const std::string& message);
    void AskThePlayer(const std::string& fingerprint);

    SocketListener& listener_;
    ServerTrust* trust_;
    std::unique_ptr<QTcpSocket> socket_;
    bool secure_ = false; // this attempt is over TLS
    // The TLS of the open connection; shared so that a new attempt made while its bytes are being
    // handled leaves the old one alive until that handling ends.
    std::shared_ptr<TlsSession> tls_;
    std::string unsentBeforeAccepted_; // the game's bytes written before the server was accepted
    std::unique_ptr<QTimer> handshakeTimer_;
    int handshakeTimeoutMs_ = 15000;
    bool connected_ = false;
    bool refused_ = false; // this attempt is over; Qt's own reports of it are not passed on
    // Counts the attempts: what was left for later by one that has been replaced or given up is dropped.
    unsigned attempt_ = 0;
    std::string host_;
    int port_ = 0;
    std::string pin_; // normalised; empty when none is pinned
    std::unique_ptr<char[]> readBuffer_;
    bool reading_ = false;              // ReadArrivals is handing an arrival to the listener
    bool notifiedWhileReading_ = false; // and Qt announced more meanwhile
};

} // namespace veyra
