#pragma once
// Every complete server message goes through DispatchServerMessage, which recognises it by its leading
// code using one ordered table: the first row that matches handles the message.
#include "net/Protocol.h"

#include <span>
#include <string_view>

namespace veyra {

enum class MatchRule {
    Prefix,                   // the message starts with the code (letter case matters)
    WholeMessage,             // the message is exactly the code
    PrefixWhileNotChangingMap // as Prefix, but matches nothing while a map change is under way
};

// body: the message after its code (empty for WholeMessage rows).
using MessageHandler = void (*)(ProtocolContext& context, std::string_view body);

struct DispatchRow {
    std::string_view code;
    MatchRule rule;
    MessageHandler handler;
};

std::span<const DispatchRow> DispatchTable();

// The row that handles the message, or nullptr when it is to be ignored.
const DispatchRow* FindDispatchRow(std::string_view message, bool changingMap);

void DispatchServerMessage(ProtocolContext& context, std::string_view message);

} // namespace veyra
