#pragma once
// Player accounts: what is stored of each character, its password only as a salted, deliberately slow
// hash, and the reader of the accounts text file that earlier versions of this server kept (the database
// imports it once).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/WorldData.h"

namespace veyra::devserver {

struct InventoryItem {
    int obj = 0; // 0: empty slot
    int amount = 0;
    bool equipped = false;
};

struct Account {
    std::string name;
    std::string passwordHash;
    int race = 1; // the creation window's choice 1 to 4
    std::int16_t body = 1;
    std::string colour;
    std::string description;
    int map = 0; // 0: not placed yet, starts at the world's start
    Cell at;
    std::int32_t credits = 0;
    int hp = 0;
    int energy = -1;  // below 0: full, as characters stored before these values were kept
    int stamina = -1;
    int fightingExp = 0;
    std::array<int, 4> quick{};
    std::array<InventoryItem, MaxInventorySlots> inventory{};
};

// crypto_pwhash_str with the interactive limits; empty when hashing failed (out of memory).
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& hash, std::string_view password);

// The accounts of an accounts text file ("VEYRA-ACCOUNTS 1" and one tab-separated line per character).
// Unreadable lines and repeated names are skipped with a log line naming the line.
std::vector<Account> ParseAccountsText(std::string_view text, const std::string& path, const LogFn& log);

} // namespace veyra::devserver
