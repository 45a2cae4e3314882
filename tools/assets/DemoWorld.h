#pragma once
// The demo world: two maps joined by a passage, and everything World.ini says about them (start,
// bodies, sounds, objects, characters, the merchant, objects on the ground, the arena).
#include "GrhNumbers.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veyra::assets {

inline constexpr int MapWidth = 50;
inline constexpr int MapHeight = 51;
inline constexpr int MapFileSize = 10 + MapWidth * MapHeight * 11;
// The band a character may stand in: the view around it then stays inside the grid.
inline constexpr int LegalMinX = 6, LegalMaxX = 45, LegalMinY = 4, LegalMaxY = 47;

struct MapFileCell {
    std::uint8_t Blocked = 0;
    std::array<std::int16_t, 5> Layers{}; // layers 1..5
};

struct Exit {
    int X, Y, ToMap, ToX, ToY;
};

struct GameMap {
    int Number = 0;
    int Version = 1;
    std::string Name;
    std::int16_t OverlayEven = 0, OverlayOdd = 0;
    std::vector<MapFileCell> Cells = std::vector<MapFileCell>(MapWidth * MapHeight);
    int MusicMode = 1;
    std::array<int, 3> Music{1, 1, 1};
    int AmbientChance = 0;
    std::array<int, 3> Ambient{0, 0, 0};
    std::vector<Exit> Exits;
    // What the cells are made of, for the border tiles; not part of the map file.
    std::vector<Ground> Grounds = std::vector<Ground>(MapWidth * MapHeight, Ground::Grass);

    Ground GroundAt(int x, int y) const { return Grounds[static_cast<std::size_t>((y - 1) * MapWidth + (x - 1))]; }
    MapFileCell& At(int x, int y) { return Cells[static_cast<std::size_t>((y - 1) * MapWidth + (x - 1))]; }
    const MapFileCell& At(int x, int y) const { return Cells[static_cast<std::size_t>((y - 1) * MapWidth + (x - 1))]; }
};

struct WorldObject {
    std::string Name;
    int Grh = 0;
    std::string Colour;
    int Kind = 0; // 1 weapon, 2 armour, 3 shield, 4 helmet, 0 anything not worn
    int Value = 0;
    // What using one restores; 0 for objects that are not used up.
    int Health = 0;
    int Energy = 0;
    int Stamina = 0;
};

struct Character {
    std::string Name;
    int Body = 1;
    std::string Colour;
    int Map = 1, X = 0, Y = 0;
    bool Wander = false;
    std::vector<int> Goods, Amounts; // merchants only
};

struct GroundItem {
    int Map, X, Y, Obj, Amount;
};

struct DemoWorld {
    int StartMap = 1, StartX = 0, StartY = 0;
    std::array<int, 4> Bodies{1, 2, 3, 4}; // Terran male, Terran female, Trrl male, Trrl female
    int SndStep = 0, SndHit = 0, SndPickUp = 0, SndDrop = 0, SndBuy = 0;
    std::vector<GameMap> Maps;
    std::vector<WorldObject> Objects;
    std::vector<Character> Npcs;
    std::vector<Character> Merchants;
    std::vector<GroundItem> Ground;
    int ArenaMap = 0;
};

// The sound numbers (SndN.wav) of the data set.
namespace snd {
inline constexpr int Step = 1, Hit = 2, PickUp = 3, Drop = 4, Buy = 5, Bird = 6, Warble = 7, Wind = 8, Rain = 9,
                     Thunder = 10, Stream = 11;
inline constexpr int Count = 11;
} // namespace snd

inline constexpr int MusicCount = 3;

// The world, checked with CheckWorld.
DemoWorld BuildDemoWorld();
// The world as composed, before any check.
DemoWorld ComposeDemoWorld();

// Each map's version from its content (1..32000), so that a client holding an older copy of a changed map
// downloads it again instead of keeping the stale one. Call once the cells are final.
void StampMapVersions(DemoWorld& world);

// The map file: the header (two overlay Grhs, the version, two reserved zeros) and the cells row by
// row, all little-endian.
std::string MapFileBytes(const GameMap& map);
std::string WorldIniText(const DemoWorld& world);

// Every reference of the world checked: positions on open, reachable cells inside the band, passages
// landing on open cells, goods naming existing objects. Throws with a description of the first fault.
void CheckWorld(const DemoWorld& world);

// Hex neighbours: odd columns sit half a cell higher than even ones.
std::array<std::pair<int, int>, 6> Neighbours(int x, int y);
bool InBand(int x, int y);

} // namespace veyra::assets
