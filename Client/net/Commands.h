#pragma once
// Every message the client sends, one builder each. The result is the exact text handed to SendData
// (which adds the terminator). Numbers are plain decimal: no leading blank, no leading zeros.
#include <string>
#include <string_view>

namespace veyra {

// Handshake
std::string LoginCommand(std::string_view name, std::string_view password, int major, int minor, int revision);
std::string NewCharacterCommand(std::string_view name, std::string_view password, int bodyNumber,
                                std::string_view appearanceCode, int major, int minor, int revision);
// The description travels alone, behind this code.
inline constexpr std::string_view DescriptionCode = "\\DESC ";
std::string DescriptionCommand(std::string_view description);

// Map and position
std::string MoveCommand(int heading);
std::string PositionRequestCommand();
std::string MapLoadedCommand();
std::string MapRequestCommand(std::string_view mapNumberAsSent); // the map text exactly as "SCM" gave it
std::string MapCellReceivedCommand();
std::string LeftClickCommand(int column, int row);

// Actions
std::string GetCommand();
std::string AttackCommand();
std::string SitCommand();
std::string TurnLeftCommand();
std::string TurnRightCommand();

// Inventory
std::string UseCommand(int slot);
std::string DropCommand(int slot, int amount);
// A typed amount, written in its shortest decimal form (2.5 stays 2.5, 3.0 becomes 3).
std::string DropCommand(int slot, double amount);
std::string MoveItemUpCommand(int slot);
std::string MoveItemDownCommand(int slot);
std::string ViewObjectCommand(int objectNumber);
std::string QuickUseCommand(int quick1, int quick2, int quick3, int quick4);

// Statistics, menus and chat
std::string RequestStatsCommand();
std::string StatsCommand();
std::string WhoCommand();

// The local command "\FPS" (any letter case, nothing before or after it) is answered by the client.
bool IsLocalFpsCommand(std::string_view line);
// What Enter sends for a typed line: unchanged when it starts with one of \ ' - / : (the server gives
// those their meaning), otherwise ";" and the line as talk. Not for empty lines or the local command.
std::string ChatLineCommand(std::string_view line);

// Trade and duels
std::string BuyCommand(int goodsAmount, int entry, int amount);
std::string SellCommand(int entry, int amount);
std::string ViewMerchantObjectCommand(int objectNumber);
std::string MerchantUseCommand(int entry);
std::string ChallengeCommand(int position);

} // namespace veyra
