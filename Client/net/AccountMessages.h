#pragma once
// Server messages about the account and what the player is told: the update notice, chat lines, the
// message of the day, message boxes and the user number.
#include "net/Protocol.h"

#include <string_view>

namespace veyra {

void HandleUpdateNotice(ProtocolContext& context, std::string_view body); // "UPD"
void HandleChatLine(ProtocolContext& context, std::string_view body);     // "@"
void HandleMotdLine(ProtocolContext& context, std::string_view body);     // "%"
void HandleMessageBox(ProtocolContext& context, std::string_view body);   // "!!" and "!"
void HandleUserNumber(ProtocolContext& context, std::string_view body);   // "SUI"

// The updater's hand-over file takes server text as values: control characters are removed so that a
// value stays on its own line and cannot add keys.
std::string WithoutControlCharacters(std::string_view text);

} // namespace veyra
