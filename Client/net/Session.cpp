/*
 * Passes socket events to the protocol: on connect the login goes out, errors go to the shared
 * handler, data is cut into messages and dispatched, and a close marks the connection and the
 * client as stopped. Data that arrives while a dispatch is under way is only queued, so handlers
 * never run nested and messages keep their arrival order.
 */
#include "net/Session.h"

#include "net/Dispatcher.h"
#include "net/Handshake.h"

#include <vector>

namespace veyra {

void ProtocolSession::OnSocketConnected()
{
    SendLoginMessage(context_);
    OnConnected(context_);
}

void ProtocolSession::OnSocketError(SocketErrorKind kind, const std::string& description)
{
    HandleSocketError(context_, kind, description);
}

void ProtocolSession::OnSocketData(std::string_view bytes)
{
    // This is a nested arrival: its messages are copied, since its bytes need not outlive this
    // call, and the outer loop below handles them.
    if (dispatching_) {
        std::vector<std::string> messages;
        SplitArrival(context_.connection->Receive, bytes, messages);
        for (std::string& message : messages)
            pending_.push_back(std::move(message));
        return;
    }

    // The bytes stay valid until this returns, also while a handler lets a nested arrival in, so the
    // arrival's own messages are handled in place.
    dispatching_ = true;
    const ArrivalInPlace cut = CutArrivalInPlace(context_.connection->Receive, bytes, joined_);
    if (cut.first)
        DispatchServerMessage(context_, *cut.first);
    ForEachMessage(cut.rest, [this](std::string_view message) { DispatchServerMessage(context_, message); });
    while (!pending_.empty()) {
        const std::string message = std::move(pending_.front());
        pending_.pop_front();
        DispatchServerMessage(context_, message);
    }
    dispatching_ = false;
}

void ProtocolSession::OnSocketClosed()
{
    context_.connection->Connected = false;
    if (context_.clientRunning != nullptr)
        *context_.clientRunning = false;
}

} // namespace veyra
