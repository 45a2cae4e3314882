#pragma once
// The server's one database file: accounts with their possessions and positions, and the objects lying
// on the ground. It runs in write-ahead-log mode with a busy time-out, and every change is one
// transaction, so that a crash at any moment leaves every committed change and nothing half-written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Accounts.h"

struct sqlite3;

namespace veyra::devserver {

// A ground object of the world's own that was taken and comes back at the given time (milliseconds of
// the game's clock, which is the wall clock outside tests).
struct Respawn {
    int map = 0;
    Cell at;
    std::int64_t due = 0;
};

// The file in the server's data folder.
inline constexpr const char* DatabaseFileName = "Server.db";

class Database {
public:
    explicit Database(LogFn log);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file, creating it and its tables when missing. False (with the reason logged) when the
    // file cannot be opened or is not this server's database.
    bool Open(const std::string& path);
    const std::string& Path() const { return path_; }

    // Imports the accounts of an accounts text file of earlier versions of this server, all in one
    // transaction, then renames the file so that it is imported only once (the copy is kept). A name
    // already in the database keeps its stored account. Returns how many accounts were imported, or
    // nothing when the file is missing or the import failed (the file then stays where it is).
    std::optional<int> ImportAccountsText(const std::string& textPath);

    // Names match without regard to letter case.
    std::optional<Account> Find(std::string_view name);
    // False when the name is taken or the write failed.
    bool Insert(const Account& account);
    // Writes the whole account with its inventory.
    bool Save(const Account& account);
    int AccountCount();

    // Ground objects. Seeded tells whether the world's own objects were ever written: until then the
    // table is empty because nothing has been stored, not because everything was taken.
    bool GroundSeeded();
    std::vector<GroundDef> LoadGround();
    // Writes the cell (an object of 0 removes it).
    bool SaveGround(const GroundDef& cell);
    bool MarkGroundSeeded();
    std::vector<Respawn> LoadRespawns();
    bool SaveRespawn(const Respawn& respawn);
    bool DeleteRespawn(int map, Cell at);

    // Groups the writes made until Commit into one transaction; a scope left without Commit rolls them
    // back. Writes outside a scope are each a transaction of their own. A scope inside another is a part of
    // the outer one that can fail alone: left without Commit, its own writes are rolled back and the outer
    // scope's stay (saving every player, one whose save fails leaves the others saved and itself as it
    // was, never half written).
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool Commit();

    private:
        Database& db_;
        bool open_ = false;
    };

private:
    bool Exec(const char* sql);
    bool Fail(const std::string& what);
    bool SaveInside(const Account& account);
    bool Begin();
    bool End(bool commit);

    LogFn log_;
    std::string path_;
    sqlite3* db_ = nullptr;
    int depth_ = 0;
};

} // namespace veyra::devserver
