#pragma once
// Hex geometry. Odd columns sit half a cell higher than even ones, so a step depends on the parity of the
// column it starts from; parity is tested with (x & 1), which is right for negative columns too.
#include "world/Types.h"

namespace veyra {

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
// Looked up rather than branched on: a server's moves come in every direction in no order.
inline Heading HeadingToward(WorldPos from, WorldPos to)
{
    // By the signs of the column and row differences (from minus to), each shifted up by one.
    static constexpr Heading BySigns[3][3] = {
        {HeadingSouthEast, HeadingNorthEast, HeadingNorthEast}, // the target lies east
        {HeadingSouth, 0, HeadingNorth},                        // the same column
        {HeadingSouthWest, HeadingNorthWest, HeadingNorthWest}, // the target lies west
    };
    const int dx = (from.X > to.X) - (from.X < to.X);
    const int dy = (from.Y > to.Y) - (from.Y < to.Y);
    return BySigns[dx + 1][dy + 1];
}

// Top-left of a cell's box in the back buffer, for view column c and view row r.
inline constexpr int PixelX(int viewColumn) { return CellSize * viewColumn; }
inline constexpr int PixelY(int viewColumn, int viewRow)
{
    return CellSize * viewRow - ((viewColumn & 1) != 0 ? HalfCell : 0);
}

} // namespace veyra
