#pragma once
// Ties the socket's notifications to the protocol: the handshake on connect, errors, the receive path
// into the dispatcher, and the end of the client when the server closes the connection.
#include "net/Protocol.h"

#include <deque>
#include <string>
#include <string_view>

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
    // it returns; those messages are copied here and handled after the rest of the outer arrival, in order.
    std::deque<std::string> pending_;
    bool dispatching_ = false;
    // The outer arrival's first message when it began in an earlier arrival.
    std::string joined_;
};

} // namespace veyra
