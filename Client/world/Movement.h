#pragma once
// Walking: the user's own steps from the six movement keys, the server's moves of characters, and the
// view scroll that follows the user.
#include "shell/Inline.h"
#include "world/Geometry.h"
#include "world/Types.h"
#include "world/World.h"

#include <array>
#include <cstdint>

namespace veyra {

// The movement keys in the order they are polled: Home, Page Up, Page Down, End, Delete, Insert.
inline constexpr std::array<int, 6> MoveKeyCodes = {36, 33, 34, 35, 46, 45}; // virtual-key codes
inline constexpr std::array<Heading, 6> MoveKeyHeadings = {1, 2, 3, 4, 5, 6};

// Whether each movement key is held, in the order above; the main window keeps it up to date from its
// key press and release events.
struct MoveKeyState {
    std::array<bool, 6> Held{};
    // While the right mouse button is held over the map view: the pointer's place in the main window's
    // client area. Each poll it holds the key of the heading from the user's cell toward the cell under it.
    bool PointerHeld = false;
    int PointerX = 0;
    int PointerY = 0;
};

// The heading the held pointer walks in now: 0 when it is not held, outside the view, or over the user's
// own cell.
Heading PointerHeading(const World& world, const MoveKeyState& keys);

// Frames from the user's last step until the position request "RPU".
inline constexpr std::int16_t PositionRequestFrames = 10;

// The user's steps taken by one poll, in order: the caller sends "MOV" and the heading digit for each.
struct StepsTaken {
    int Count = 0;
    std::array<Heading, 6> Headings{};
};

// Nothing while the user is locked or the view still scrolls after the last step; otherwise a step for
// each held key (the pointer's heading counting as one), each from where the one before led. A step sets
// positionRequestCountdown to 10.
StepsTaken PollMoveKeys(World& world, const MoveKeyState& keys, std::int16_t& positionRequestCountdown);

// The user's attempt to step; true when taken (then "MOV<heading>" is to be sent).
bool UserStep(World& world, Heading heading, std::int16_t& positionRequestCountdown);

// Moves a character one step from its own cell, sliding; no legality test (the server decided).
void MoveCharStep(World& world, int charIndex, Heading heading);
// Moves the view centre one step, unless that leaves the legal band; the picture glides after it.
void ScrollView(World& world, Heading heading);

namespace movement_detail {

// The figure is drawn at its new cell minus the offsets, so it starts where the old cell was. North and
// south steps leave the horizontal slide alone. Looked up by heading rather than branched on, as steps
// come in every direction in no order.
struct StepShape {
    bool slides = false; // the step has a vertical part (every heading 1..6)
    bool slidesSideways = false;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    bool straight = false; // north or south: the vertical slide goes at the horizontal step's speed
};

inline constexpr std::array<StepShape, 8> StepShapes{{
    {},                                        // no heading
    {true, false, 0, -CellSize, true},         // north
    {true, true, CellSize, -HalfCell, false},  // north-east
    {true, true, CellSize, HalfCell, false},   // south-east
    {true, false, 0, CellSize, true},          // south
    {true, true, -CellSize, HalfCell, false},  // south-west
    {true, true, -CellSize, -HalfCell, false}, // north-west
    {},
}};

VEYRA_ALWAYS_INLINE void SetStepOffsets(const World& world, CharacterSlot& s, Heading heading)
{
    const StepShape& shape = StepShapes[heading < StepShapes.size() ? heading : 0];
    const auto stepX = static_cast<std::int16_t>(world.WalkStepX);
    const auto stepY = static_cast<std::int16_t>(world.WalkStepY);
    s.MoveOffsetX = shape.slidesSideways ? shape.offsetX : s.MoveOffsetX;
    s.MoveSpeedX = shape.slidesSideways ? stepX : s.MoveSpeedX;
    s.MoveOffsetY = shape.slides ? shape.offsetY : s.MoveOffsetY;
    s.MoveSpeedY = shape.slides ? (shape.straight ? stepX : stepY) : s.MoveSpeedY;
}

// Moves the character's mark on the grid from its recorded cell to p.
VEYRA_ALWAYS_INLINE void Relocate(World& world, int charIndex, CharacterSlot& s, WorldPos p)
{
    TakeCharOffCell(world, charIndex);
    world.Grid.Walk(p.X, p.Y).CharIndex = static_cast<std::int16_t>(charIndex);
    s.Pos = p;
}

} // namespace movement_detail

// Moves a character to a cell it may enter, sliding one step's length in the direction of the signs;
// a target it may not enter (blocked, occupied, outside the band) is ignored. Inline: every server move of
// a character ends here, and in the handler's body its checks meet the handler's own.
VEYRA_ALWAYS_INLINE void MoveCharTo(World& world, int charIndex, int x, int y)
{
    if (!CharacterTable::Contains(charIndex) || !IsLegalPos(world, x, y))
        return;
    CharacterSlot& s = world.Chars[charIndex];
    const WorldPos target{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    const Heading heading = HeadingToward(s.Pos, target);
    s.Heading = heading;
    movement_detail::Relocate(world, charIndex, s, target);
    movement_detail::SetStepOffsets(world, s, heading);
    s.Moving = 1;
}

} // namespace veyra
