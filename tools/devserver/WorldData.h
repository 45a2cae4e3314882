#pragma once
// The demo world as the data folder describes it: World.ini and the map files in Maps/. Everything read
// here is outside input: a record with a bad value is dropped with a log line, a missing key gets a
// default, and only a world without a single usable map is refused.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Protocol.h"

namespace veyra::devserver {

using LogFn = std::function<void(const std::string&)>;

inline constexpr std::size_t MapFileSize = 10 + 2550 * 11;
inline constexpr int MaxInventorySlots = 20;
inline constexpr int MaxMerchantGoods = 20;

struct MapCellData {
    std::uint8_t blocked = 0;
    std::array<std::int16_t, 5> layers{};
};

struct MapFileData {
    std::int16_t overlayEven = 0;
    std::int16_t overlayOdd = 0;
    std::int16_t version = 0;
    std::vector<MapCellData> cells; // row by row, 50 cells per row

    const MapCellData& At(Cell c) const { return cells[static_cast<std::size_t>((c.y - 1) * MapWidth + c.x - 1)]; }
    // Only the value 1 blocks; the client treats every other value as open and so must the server.
    bool Blocked(Cell c) const { return At(c).blocked == 1; }
};

// Exactly MapFileSize bytes in the client's map file layout; anything else is refused.
std::optional<MapFileData> ParseMapFile(std::string_view bytes);
std::string SerializeMapFile(const MapFileData& map);

struct ExitDef {
    Cell at;
    int toMap = 0;
    Cell to;
};

struct MapDef {
    int number = 0;
    std::string name;
    MapFileData file;
    std::uint8_t musicMode = 0;
    std::array<std::int16_t, 3> music{};
    std::int16_t ambientChance = 0;
    std::array<std::int16_t, 3> ambient{};
    std::vector<ExitDef> exits;
};

struct ObjectDef {
    int number = 0;
    std::string name;
    std::int16_t grh = 0;
    std::string colour;
    std::uint8_t kind = 0;
    std::int32_t value = 0;
    // Using one restores this much (rations: stamina, stims: health, energy cells: energy).
    int restoreHp = 0;
    int restoreEnergy = 0;
    int restoreStamina = 0;
};

inline bool IsConsumable(const ObjectDef& obj)
{
    return obj.restoreHp > 0 || obj.restoreEnergy > 0 || obj.restoreStamina > 0;
}

struct NpcDef {
    std::string name;
    std::int16_t body = 0;
    std::string colour;
    int map = 0;
    Cell at;
    bool wander = false;
};

struct GoodsDef {
    int obj = 0;
    int amount = 0;
};

struct MerchantDef {
    std::string name;
    std::int16_t body = 0;
    std::string colour;
    int map = 0;
    Cell at;
    std::vector<GoodsDef> goods;
};

struct GroundDef {
    int map = 0;
    Cell at;
    int obj = 0;
    int amount = 0;
};

struct WorldDef {
    int startMap = 1;
    Cell start{25, 25};
    // Body numbers for the creation window's four choices: Terran male, Terran female, Trrl male, Trrl female.
    std::array<std::int16_t, 4> bodies{1, 2, 3, 4};
    std::int16_t sndStep = 0;
    std::int16_t sndHit = 0;
    std::int16_t sndPickUp = 0;
    std::int16_t sndDrop = 0;
    std::int16_t sndBuy = 0;
    std::map<int, MapDef> maps;
    std::map<int, ObjectDef> objects;
    std::vector<NpcDef> npcs;
    std::vector<MerchantDef> merchants;
    std::vector<GroundDef> ground;
    int arenaMap = 0; // 0: no arena
    int respawnMinutes = 10; // a picked-up object of the world's own comes back after this long
    std::vector<std::string> motd;

    const ObjectDef* Object(int number) const;
    const MapDef* Map(int number) const;
};

// Reads World.ini, Maps/Map<N>.map and the optional Motd.txt from the folder. Returns nothing (with the
// reason in error) only when no map can be used.
std::optional<WorldDef> LoadWorld(const std::string& folder, const LogFn& log, std::string& error);

} // namespace veyra::devserver
