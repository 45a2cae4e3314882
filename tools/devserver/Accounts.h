#pragma once
// Player accounts: one file in the data folder, one line per character. Passwords are kept only as
// salted, deliberately slow hashes; the file is rewritten whole through a temporary file and a rename.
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
    int fightingExp = 0;
    std::array<int, 4> quick{};
    std::array<InventoryItem, MaxInventorySlots> inventory{};
};

// crypto_pwhash_str with the interactive limits; empty when hashing failed (out of memory).
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& hash, std::string_view password);

class AccountStore {
public:
    AccountStore(std::string path, LogFn log);

    // A missing file is an empty store; unreadable lines are skipped with a log line.
    void Load();
    bool Save() const;

    // Names match without regard to letter case.
    Account* Find(std::string_view name);
    Account& Add(Account account);
    const std::vector<Account>& All() const { return accounts_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    LogFn log_;
    std::vector<Account> accounts_;
};

} // namespace veyra::devserver
