/*
 * Turns a hex heading into a column and row change, picking one of two offsets by the parity of
 * the start column, and adds it to a position. Any heading outside the six gives no move.
 */
#include "world/Geometry.h"

namespace veyra {

HeadingDelta HeadingOffset(int heading, int x)
{
    const bool odd = (x & 1) != 0;
    switch (heading) {
    case HeadingNorth: return {0, -1};
    // From even column 4 north-east lands in column 5 on the same row; from odd column 5 it lands
    // in column 6 one row up.
    case HeadingNorthEast: return odd ? HeadingDelta{1, -1} : HeadingDelta{1, 0};
    case HeadingSouthEast: return odd ? HeadingDelta{1, 0} : HeadingDelta{1, 1};
    case HeadingSouth: return {0, 1};
    case HeadingSouthWest: return odd ? HeadingDelta{-1, 0} : HeadingDelta{-1, 1};
    case HeadingNorthWest: return odd ? HeadingDelta{-1, -1} : HeadingDelta{-1, 0};
    default: return {0, 0};
    }
}

WorldPos StepPos(int heading, WorldPos pos)
{
    if (!IsHeading(heading))
        return {0, 0};
    const HeadingDelta d = HeadingOffset(heading, pos.X);
    return {static_cast<std::int16_t>(pos.X + d.Dx), static_cast<std::int16_t>(pos.Y + d.Dy)};
}

} // namespace veyra
