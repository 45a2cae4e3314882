#include "net/PlayerMessages.h"

// Reached by the dispatcher but not handled yet: these need the inventory, statistics, merchant and
// arena state, and are written with it.

namespace veyra {

void HandleInventorySlot(ProtocolContext&, std::string_view) {}
void HandleRefreshEquipment(ProtocolContext&, std::string_view) {}
void HandleQuickUseChoices(ProtocolContext&, std::string_view) {}
void HandleOpenArena(ProtocolContext&, std::string_view) {}
void HandleArenaName(ProtocolContext&, std::string_view) {}
void HandleOpenMerchant(ProtocolContext&, std::string_view) {}
void HandleMerchantGoods(ProtocolContext&, std::string_view) {}
void HandleVitals(ProtocolContext&, std::string_view) {}
void HandleLevels(ProtocolContext&, std::string_view) {}
void HandleAttributes(ProtocolContext&, std::string_view) {}
void HandleLock(ProtocolContext&, std::string_view) {}

} // namespace veyra
