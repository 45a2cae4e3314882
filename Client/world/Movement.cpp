#include "world/Movement.h"

#include "world/Geometry.h"
#include "world/Player.h"
#include "world/World.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veyra {

Heading PointerHeading(const World& world, const MoveKeyState& keys)
{
    if (!keys.PointerHeld)
        return 0;
    // The cell under the pointer, found as a left click there would find it.
    const auto cell = ClickTileAt(LeftButton, keys.PointerX, keys.PointerY, world.CurrentMap, world.UserX, world.UserY);
    if (!cell)
        return 0;
    // The step whose drawn direction lies nearest to the line from the user's cell to that cell, as the two are
    // drawn: by the numbers alone, the lower diagonal neighbours of an odd column (on the user's own row)
    // would give an upper diagonal, and a pointer far to one side would zigzag.
    const auto drawnY = [](int x, int y) { return double(CellSize) * y - ((x & 1) != 0 ? HalfCell : 0); };
    const double userY = drawnY(world.UserX, world.UserY);
    const double towardX = double(CellSize) * (cell->X - world.UserX);
    const double towardY = drawnY(cell->X, cell->Y) - userY;
    if (towardX == 0 && towardY == 0)
        return 0; // the user's own cell
    Heading best = 0;
    double bestAlong = -1e300;
    for (Heading h = 1; h <= 6; ++h) {
        const WorldPos n = StepPos(h, {world.UserX, world.UserY});
        const double stepX = double(CellSize) * (n.X - world.UserX);
        const double stepY = drawnY(n.X, n.Y) - userY;
        const double along = (stepX * towardX + stepY * towardY) / std::hypot(stepX, stepY);
        if (along > bestAlong + 1e-9) {
            best = h;
            bestAlong = along;
        }
    }
    return best;
}

StepsTaken PollMoveKeys(World& world, const MoveKeyState& keys, std::int16_t& positionRequestCountdown)
{
    StepsTaken steps;
    if (world.UserLocked != 0 || world.ViewScrolling != 0)
        return steps;
    std::array<bool, 6> held = keys.Held;
    if (const Heading pointer = PointerHeading(world, keys); pointer != 0)
        held[static_cast<std::size_t>(pointer - 1)] = true;
    for (std::size_t k = 0; k < held.size(); ++k) {
        if (held[k] && UserStep(world, MoveKeyHeadings[k], positionRequestCountdown))
            steps.Headings[static_cast<std::size_t>(steps.Count++)] = MoveKeyHeadings[k];
    }
    return steps;
}

bool UserStep(World& world, Heading heading, std::int16_t& positionRequestCountdown)
{
    // Before the server has named the user's character there is nobody to move.
    if (!IsHeading(heading) || !CharacterTable::Contains(world.UserCharIndex))
        return false;
    const WorldPos target = StepPos(heading, {world.UserX, world.UserY});
    if (!IsLegalPos(world, target.X, target.Y))
        return false;
    MoveCharStep(world, world.UserCharIndex, heading);
    ScrollView(world, heading);
    positionRequestCountdown = PositionRequestFrames;
    return true;
}

void MoveCharStep(World& world, int charIndex, Heading heading)
{
    if (!CharacterTable::Contains(charIndex) || !IsHeading(heading))
        return;
    CharacterSlot& s = world.Chars[charIndex];
    const WorldPos p = StepPos(heading, s.Pos);
    if (!WorldGrid::Contains(p.X, p.Y))
        return;
    movement_detail::Relocate(world, charIndex, s, p);
    s.Heading = heading;
    movement_detail::SetStepOffsets(world, s, heading);
    s.Moving = 1;
}

void ScrollView(World& world, Heading heading)
{
    if (!IsHeading(heading))
        return;
    const HeadingDelta d = HeadingOffset(heading, world.UserX);
    const int x = world.UserX + d.Dx;
    const int y = world.UserY + d.Dy;
    if (x < LegalMinX || x > LegalMaxX || y < LegalMinY || y > LegalMaxY)
        return;
    world.ViewOffsetX = static_cast<std::int16_t>(CellSize * d.Dx);
    world.ViewSpeedX = world.WalkStepX;
    switch (heading) {
    case HeadingNorth:
        world.ViewOffsetY = -CellSize;
        world.ViewSpeedY = world.WalkStepX;
        break;
    case HeadingNorthEast:
    case HeadingNorthWest:
        world.ViewOffsetY = -HalfCell;
        world.ViewSpeedY = world.WalkStepY;
        break;
    case HeadingSouthEast:
    case HeadingSouthWest:
        world.ViewOffsetY = HalfCell;
        world.ViewSpeedY = world.WalkStepY;
        break;
    default:
        world.ViewOffsetY = CellSize;
        world.ViewSpeedY = world.WalkStepX;
        break;
    }
    world.UserX = static_cast<std::int16_t>(x);
    world.UserY = static_cast<std::int16_t>(y);
    world.ViewScrolling = 1;
}

} // namespace veyra
