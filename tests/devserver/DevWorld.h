#pragma once
// A small demo world written into a fresh temporary data folder, and a harness that drives the game
// without sockets: each connection's messages are collected per connection.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devserver/Accounts.h"
#include "devserver/Database.h"
#include "devserver/Game.h"
#include "devserver/WorldData.h"

namespace veyra::devserver::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The test world:
//   map 1 "Town" (version 3): ground layer Grh 100 everywhere, layer 3 Grh 7 on (5,5); blocked cells
//     (20,20) and (25,26); a passage at (30,30) to map 2 (20,20); the start at (25,25).
//   map 2 "Arena" (version 5), the arena; its cell (20,20) is blocked, so arrivals land next to it.
//   objects: 1 Rifle (weapon, 100), 2 Vest (armour, 40), 3 Medkit (kind 5, 10, colour 01020304), 4 Ration
//     (2, restores 30 stamina), 5 Energy Cell (3, restores 20 energy), 6 Stim (8, restores 20 health).
//   wandering NPC 1 "Drifter" on map 1 at (40,40); merchant "Trader Bo" on map 1 at (25,22) selling
//   Rifle (2) and Medkit (50); on the ground of map 1: 5 Medkits at (26,25), a Rifle at (27,25).
std::string TestWorldIni();
MapFileData TestMap(int number);
void WriteTestWorld(const std::string& folder);

// Deterministic random numbers: cycles through the given values.
RandomSource FixedRandom(std::vector<double> values);

// The game on a fresh database in a temporary folder, on a clock of its own that only Advance moves
// (unless the options bring a clock). Each connection comes from an address of its own unless one is
// given, and every password check is finished before Say returns.
class Harness {
public:
    explicit Harness(RandomSource random = FixedRandom({0.0}), GameOptions options = {});
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    ConnId Connect(const std::string& address = {});
    void Disconnect(ConnId conn);
    void Say(ConnId conn, const std::string& message);
    void Tick();
    void Advance(std::int64_t ms) { now_ += ms; }
    // A new game on the same data folder and database, as after the server was stopped and started
    // (every connection is gone).
    void Restart();
    std::int64_t Now() const { return now_; }

    // New character (body 1, default appearance) that has loaded its map from disk and stands in the world.
    ConnId Create(const std::string& name, const std::string& password = "secret");
    // Existing character logging in and loading its map.
    ConnId Login(const std::string& name, const std::string& password = "secret");
    // An account stored directly (password "secret"), to be changed and added before logging it in.
    static Account MakeAccount(const std::string& name, int map, Cell at);
    ConnId LoginAccount(const Account& account);
    // Answers the map change that the last messages began ("SCM" followed by "DLM").
    void FinishMapChange(ConnId conn);

    // Everything sent to the connection since the last call, oldest first.
    std::vector<std::string> Take(ConnId conn);
    bool Closed(ConnId conn) const;

    Game& game() { return *game_; }
    Database& db() { return *db_; }
    const std::string& Folder() const { return folderPath_; }
    std::vector<std::string> LogLines() const { return *log_; }

private:
    void Collect();

    TempFolder folder_;
    std::string folderPath_;
    std::shared_ptr<std::vector<std::string>> log_;
    std::unique_ptr<Database> db_;
    std::int64_t now_ = 1'000'000'000'000;
    RandomSource random_;
    GameOptions options_;
    std::unique_ptr<Game> game_;
    std::map<ConnId, std::vector<std::string>> inbox_;
    std::map<ConnId, bool> closed_;
    ConnId next_ = 1;
};

// The first message beginning with the prefix, or the empty text.
std::string FindMessage(const std::vector<std::string>& messages, const std::string& prefix);
int CountMessages(const std::vector<std::string>& messages, const std::string& prefix);

} // namespace veyra::devserver::test
