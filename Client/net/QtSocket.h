#pragma once
// The socket over Qt's QTcpSocket, or its QSslSocket when the trust settings ask for TLS. Its signals
// arrive on the user-interface thread while the main loop delivers events, which is the notification
// model the protocol expects.
#include "net/Connection.h"

#include <memory>
#include <string>

class QSslSocket;
class QTcpSocket;
class QTimer;
class QSslError;
template <typename T> class QList;

namespace veyra {

class ServerTrust;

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
    void Write(std::string_view bytes) override;
    std::string Encryption() const override;

    // How long the TLS handshake may take once TCP is connected (a plain server never answers it).
    void SetHandshakeTimeout(int milliseconds) { handshakeTimeoutMs_ = milliseconds; }

private:
    void MakeSocket(bool secure);
    void ReadAll();
    // The buffer kept from the last read, or a new one while that is still being handled.
    std::unique_ptr<char[]> TakeReadBuffer();
    void OnSslErrors(const QList<QSslError>& errors);
    // Ends the attempt with the message, after Qt's own handler has returned.
    void Refuse(const std::string& message);
    void AskThePlayer(const std::string& fingerprint);

    SocketListener& listener_;
    ServerTrust* trust_;
    std::unique_ptr<QTcpSocket> socket_;
    QSslSocket* ssl_ = nullptr; // socket_ when it is the TLS one
    std::unique_ptr<QTimer> handshakeTimer_;
    int handshakeTimeoutMs_ = 15000;
    bool connected_ = false;
    bool refused_ = false; // this attempt is over; Qt's own reports of it are not passed on
    std::string host_;
    int port_ = 0;
    std::string pin_; // normalised; empty when none is pinned
    std::unique_ptr<char[]> spareReadBuffer_;
};

} // namespace veyra
