#pragma once
// Server messages that keep the client's mirror of the player: inventory, equipment, quick-use choices,
// vitals, levels, attributes and the movement lock; and the merchant and arena windows.
#include "net/Protocol.h"

#include <string_view>

namespace veyra {

void HandleInventorySlot(ProtocolContext& context, std::string_view body);   // "SIS"
void HandleRefreshEquipment(ProtocolContext& context, std::string_view body); // "REB"
void HandleQuickUseChoices(ProtocolContext& context, std::string_view body); // "SQO"
void HandleOpenArena(ProtocolContext& context, std::string_view body);       // "LAS"
void HandleArenaName(ProtocolContext& context, std::string_view body);       // "SAS"
void HandleOpenMerchant(ProtocolContext& context, std::string_view body);    // "LMS"
void HandleMerchantGoods(ProtocolContext& context, std::string_view body);   // "SBS"
void HandleVitals(ProtocolContext& context, std::string_view body);          // "SMS"
void HandleLevels(ProtocolContext& context, std::string_view body);          // "SLS"
void HandleAttributes(ProtocolContext& context, std::string_view body);      // "SGS"
void HandleLock(ProtocolContext& context, std::string_view body);            // "SLK"

} // namespace veyra
