#pragma once
// The one TCP connection to the game server, seen through a small socket interface so that the
// protocol can be driven by a real socket or by a test double.
#include "net/Framing.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace veyra {

// Why a connection attempt failed. The first three are told as "the server seems to be down"; any other
// is told by its own description.
enum class SocketErrorKind { ConnectionRefused, HostNotFound, NetworkUnreachable, Other };

inline constexpr const char* InvalidPortMessage = "The port must be a number from 1 to 65535.";

// Notifications of the socket, delivered on the user-interface thread, each run to completion.
class SocketListener {
public:
    virtual ~SocketListener() = default;
    virtual void OnSocketConnected() = 0;
    virtual void OnSocketError(SocketErrorKind kind, const std::string& description) = 0;
    // Every byte that arrived since the last notification, one character per byte.
    virtual void OnSocketData(std::string_view bytes) = 0;
    // The peer closed the connection (only after OnSocketConnected).
    virtual void OnSocketClosed() = 0;
};

class SocketPort {
public:
    virtual ~SocketPort() = default;
    // Returns at once; the outcome arrives later as OnSocketConnected or OnSocketError. A port outside
    // 1 to 65535 is reported as an error of kind Other.
    virtual void Connect(const std::string& host, int port) = 0;
    // Gives up an attempt under way, without a word to the listener; an open connection stays open.
    virtual void Abort() {}
    // Queues the bytes; they are sent in order.
    virtual void Write(std::string_view bytes) = 0;
    // The encryption of the open connection ("TLS 1.3"); empty for plain TCP.
    virtual std::string Encryption() const { return {}; }
};

struct Connection {
    SocketPort* Socket = nullptr;
    bool Connected = false;
    ReceiveBuffer Receive;
};

// Appends the terminator and writes the message, unless it would then exceed 300 characters, in which
// case nothing is sent. The connection state is not consulted.
void SendData(Connection& connection, std::string_view message);

} // namespace veyra
