#pragma once
// Hex geometry. Odd columns sit half a cell higher than even ones, so a step depends on the parity of the
// column it starts from; parity is tested with (x & 1), which is right for negative columns too.
#include "world/Types.h"

namespace veyra {

struct World;

struct HeadingDelta {
    int Dx = 0;
    int Dy = 0;
    bool operator==(const HeadingDelta&) const = default;
};

// The cell one step away; (0, 0) for a heading outside 1..6. No bounds check.
WorldPos StepPos(int heading, WorldPos pos);
// Column and row change of one step from column x; (0, 0) for a heading outside 1..6.
HeadingDelta HeadingOffset(int heading, int x);
// The heading of a step from one position toward another: only the signs of the differences count, so a
// target east or west on the same row gives north-east or north-west. 0 for equal positions.
Heading HeadingToward(WorldPos from, WorldPos to);
// Inside the legal band, not blocked (only 1 blocks) and nobody standing there.
bool IsLegalPos(const World& world, int x, int y);

// Top-left of a cell's 50 x 50 box in the back buffer, for view column c and view row r.
inline constexpr int PixelX(int viewColumn) { return 50 * viewColumn; }
inline constexpr int PixelY(int viewColumn, int viewRow) { return 50 * viewRow - ((viewColumn & 1) != 0 ? 25 : 0); }

} // namespace veyra
