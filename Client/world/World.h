#pragma once
// The client's copy of the world: the grid of the current map, the character table, the user's place,
// the map header, the Grh index and the view state of the renderer. One struct, allocated once:
//     auto world = std::make_unique<World>();
#include "world/Body.h"
#include "world/GrhTable.h"
#include "world/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace veyra {

// Every cell's record in two tables of the same layout, row by row: what it shows, and who stands on it and
// whether it blocks. Each value lives in exactly one of them.
struct WorldGrid {
    std::array<MapCell, MapWidth * MapHeight> Cells;
    std::array<CellWalk, MapWidth * MapHeight> Walks;

    static constexpr bool Contains(int x, int y) { return x >= 1 && x <= MapWidth && y >= 1 && y <= MapHeight; }
    MapCell& operator()(int x, int y) { return Cells[Index(x, y)]; }
    const MapCell& operator()(int x, int y) const { return Cells[Index(x, y)]; }
    CellWalk& Walk(int x, int y) { return Walks[Index(x, y)]; }
    const CellWalk& Walk(int x, int y) const { return Walks[Index(x, y)]; }

private:
    static constexpr std::size_t Index(int x, int y) { return static_cast<std::size_t>((y - 1) * MapWidth + (x - 1)); }
};

struct CharacterTable {
    std::array<CharacterSlot, MaxChars> Slots; // slot n is Slots[n - 1]

    static constexpr bool Contains(int index) { return index >= 1 && index <= MaxChars; }
    CharacterSlot& operator[](int index) { return Slots[static_cast<std::size_t>(index - 1)]; }
    const CharacterSlot& operator[](int index) const { return Slots[static_cast<std::size_t>(index - 1)]; }
};

struct World {
    WorldGrid Grid;
    CharacterTable Chars;

    // The user: its character and its cell, which is also the centre of the view.
    std::int16_t UserCharIndex = 0;
    std::int16_t UserX = 0;
    std::int16_t UserY = 0;
    std::uint8_t UserLocked = 0; // nonzero: the movement keys do nothing

    // Map header values, kept beside the grid.
    std::int16_t CurrentMap = 0;
    std::int16_t MapVersion = 0;
    GrhAnim MapOverlayEven; // tiled over the even view columns
    GrhAnim MapOverlayOdd;

    GrhTable Grh;
    BodyDefinitions Bodies;

    // View scroll after the user's own step; the lag shrinks by the speed on every present.
    std::uint8_t ViewScrolling = 0;
    std::int16_t ViewOffsetX = 0;
    std::int16_t ViewOffsetY = 0;
    std::int16_t ViewSpeedX = 0;
    std::int16_t ViewSpeedY = 0;
    // Pixels per frame of new steps: doubled below 15 frames per second.
    std::uint8_t WalkStepX = NormalWalkStepX;
    std::uint8_t WalkStepY = NormalWalkStepY;
    std::int16_t FramesThisSecond = 0;
    std::int16_t FramesPerSecond = 0;

    // Bytes held by the world: the struct and the Grh index.
    std::size_t StateBytes() const { return sizeof(World) + Grh.Bytes(); }
};

// Inside the legal band, not blocked (only 1 blocks) and nobody standing there.
inline bool IsLegalPos(const World& world, int x, int y)
{
    if (x < LegalMinX || x > LegalMaxX || y < LegalMinY || y > LegalMaxY)
        return false;
    const CellWalk& cell = world.Grid.Walk(x, y);
    return cell.Blocked != 1 && cell.CharIndex <= 0;
}

inline void SetCharAction(World& world, int charIndex, std::uint8_t action)
{
    if (CharacterTable::Contains(charIndex))
        world.Chars[charIndex].Action = action;
}
// Takes the character's mark off the cell its slot records, but only when that cell still holds this index:
// a cell another character has taken since is left alone. The slot itself is not changed. Inline: every
// move goes through it.
inline void TakeCharOffCell(World& world, int charIndex)
{
    if (!CharacterTable::Contains(charIndex))
        return;
    const WorldPos pos = world.Chars[charIndex].Pos;
    // A slot that was never placed has no cell to clear.
    if (!WorldGrid::Contains(pos.X, pos.Y))
        return;
    CellWalk& cell = world.Grid.Walk(pos.X, pos.Y);
    if (cell.CharIndex == charIndex)
        cell.CharIndex = 0;
}
// Frees the slot and takes it off the cell it stands on.
void EraseChar(World& world, int charIndex);
// Empties every cell: no block, no layer, no object, no character (those standing here are erased).
void ClearMap(World& world);

} // namespace veyra
