#pragma once
// Walking: the user's own steps from the six movement keys, the server's moves of characters, and the
// view scroll that follows the user.
#include "world/Types.h"

#include <array>
#include <cstdint>

namespace veyra {

struct World;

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
// Moves a character to a cell it may enter, sliding one step's length in the direction of the signs;
// a target it may not enter (blocked, occupied, outside the band) is ignored.
void MoveCharTo(World& world, int charIndex, int x, int y);
// Moves the view centre one step, unless that leaves the legal band; the picture glides after it.
void ScrollView(World& world, Heading heading);

} // namespace veyra
