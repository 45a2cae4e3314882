#pragma once
// The login and new-character handshake: checking the connect dialog's fields, asking the socket to
// connect, and what the client sends and shows once the connection is made or fails.
#include "net/Protocol.h"

#include <optional>
#include <string>
#include <string_view>

namespace veyra {

inline constexpr const char* ServerDownMessage =
    "The Veyra server seems to be down or unreachable. Please try again.";

// Backspace, and the printable codes 32 to 126 except * " / : < > ? \ |.
bool IsAllowedNameChar(int code);

// The first failing check's message, in the dialog's order; nothing when every check passes.
std::optional<std::string> ValidateConnectFields(std::string_view serverHost, std::string_view portText,
                                                 std::string_view password, std::string_view name);

// The port box's number: its leading numeric part rounded half to even; empty, or beyond 65535, gives 0
// (which the socket then refuses).
std::int32_t PortFromText(std::string_view portText);

// Gives the socket the host and port of the settings, records which message the connection is for,
// and asks the socket to connect.
void RequestConnect(ProtocolContext& context, bool creatingCharacter);

// The login message, or the new-character message followed by the description.
void SendLoginMessage(ProtocolContext& context);

// After the login message: connected, the dialogs give way to the main window and the message of the day.
void OnConnected(ProtocolContext& context);

void HandleSocketError(ProtocolContext& context, SocketErrorKind kind, const std::string& description);

} // namespace veyra
