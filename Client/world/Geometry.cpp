#include "world/Geometry.h"

#include "world/World.h"

namespace veyra {

HeadingDelta HeadingOffset(int heading, int x)
{
    const bool odd = (x & 1) != 0;
    switch (heading) {
    case HeadingNorth: return {0, -1};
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

Heading HeadingToward(WorldPos from, WorldPos to)
{
    const int dx = (from.X > to.X) - (from.X < to.X);
    const int dy = (from.Y > to.Y) - (from.Y < to.Y);
    if (dx == 0)
        return dy > 0 ? HeadingNorth : dy < 0 ? HeadingSouth : 0;
    if (dx < 0)
        return dy < 0 ? HeadingSouthEast : HeadingNorthEast;
    return dy < 0 ? HeadingSouthWest : HeadingNorthWest;
}

bool IsLegalPos(const World& world, int x, int y)
{
    if (x < LegalMinX || x > LegalMaxX || y < LegalMinY || y > LegalMaxY)
        return false;
    const MapCell& cell = world.Grid(x, y);
    return cell.Blocked != 1 && cell.CharIndex <= 0;
}

} // namespace veyra
