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
    std::vector<std::string> messages;
    SplitArrival(context_.connection->Receive, bytes, messages);
    for (std::string& message : messages)
        pending_.push_back(std::move(message));
    if (dispatching_)
        return;

    dispatching_ = true;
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
