#pragma once
// Ties the socket's notifications to the protocol: the handshake on connect, errors, the receive path
// into the dispatcher, and the end of the client when the server closes the connection.
#include "net/Protocol.h"

#include <deque>
#include <string>

namespace veyra {

class ProtocolSession : public SocketListener {
public:
    explicit ProtocolSession(ProtocolContext& context) : context_(context) {}

    void OnSocketConnected() override;
    void OnSocketError(SocketErrorKind kind, const std::string& description) override;
    void OnSocketData(std::string_view bytes) override;
    void OnSocketClosed() override;

private:
    ProtocolContext& context_;
    // Messages cut but not yet handled. A handler that opens a modal box lets further data arrive before
    // it returns; those messages queue up here and are handled after it, in order.
    std::deque<std::string> pending_;
    bool dispatching_ = false;
};

} // namespace veyra
