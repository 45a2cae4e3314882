#include "world/Scene.h"

#include "shell/Numbers.h"
#include "world/Geometry.h"
#include "world/Graphics.h"
#include "world/World.h"

#include <algorithm>
#include <cstring>

namespace veyra {
namespace {

constexpr int ViewColumns = 19;
constexpr int ViewRows = 16;
// At rest the view shows the back buffer from (200, 200); a step's lag moves that corner.
constexpr int ViewLeft = 200;
constexpr int ViewTop = 200;

void Record(Graphics& graphics, int x, int y, int item, int column, int row)
{
    const int at = (y - 1) * MapWidth + (x - 1);
    graphics.DrawnCells.push_back(at);
    DrawnCell& drawn = graphics.Drawn[static_cast<std::size_t>(at)];
    drawn.Column[static_cast<std::size_t>(item)] = static_cast<std::int8_t>(column);
    drawn.Row[static_cast<std::size_t>(item)] = static_cast<std::int8_t>(row);
}

// An item counts as drawn only when both its recorded numbers are nonzero, so items of view column 0
// or row 0 (never inside the visible window) are not redrawn.
bool WasDrawn(const Graphics& graphics, int x, int y, int item, int& column, int& row)
{
    const DrawnCell& drawn = graphics.Drawn[static_cast<std::size_t>((y - 1) * MapWidth + (x - 1))];
    column = drawn.Column[static_cast<std::size_t>(item)];
    row = drawn.Row[static_cast<std::size_t>(item)];
    return column != 0 && row != 0;
}

void RedrawItems(World& world, Graphics& graphics, int x, int y)
{
    MapCell& cell = world.Grid(x, y);
    int column = 0;
    int row = 0;
    if (cell.Layer(5).GrhIndex > 0 && WasDrawn(graphics, x, y, DrawnLayer5, column, row))
        DrawGrh(graphics, world.Grh, graphics.BackBuffer, cell.Layer(5), PixelX(column), PixelY(column, row), true,
                false);
    if (cell.ObjGrh.GrhIndex > 0 && WasDrawn(graphics, x, y, DrawnObject, column, row))
        DrawGrh(graphics, world.Grh, graphics.BackBuffer, cell.ObjGrh, PixelX(column), PixelY(column, row), true,
                false);
    if (const int standing = world.Grid.Walk(x, y).CharIndex;
        standing > 0 && WasDrawn(graphics, x, y, DrawnCharacter, column, row))
        DrawChar(world, graphics, standing, PixelX(column), PixelY(column, row), false);
}

// A layer-4 graphic wider than its cell covers what stands on the cells to its left and on its right
// neighbour, drawn before it; those items are painted again on top. Items of cells later in the drawing
// order are not recorded yet and get drawn over it anyway.
void RedrawOverWide(World& world, Graphics& graphics, int x, int y, float tileWidth)
{
    const int n = static_cast<int>(RoundHalfEven(static_cast<double>(tileWidth) / 2.0));
    const bool odd = (x & 1) != 0;
    // Columns X - k with k >= X lie left of the grid; no need to walk there.
    const int lastK = std::min(n, x);
    int px = x;
    int py = y;
    for (int k = 0; k <= lastK; ++k) {
        for (int j = 1; j <= 2; ++j) {
            if (k == 0) {
                // The right neighbour on the row above or below is visited twice.
                if (j == 1) {
                    px = x + 1;
                    py = odd ? y - 1 : y + 1;
                }
            } else {
                px = x - k;
                py = j == 1 ? y : (odd ? y - 1 : y + 1);
            }
            if (WorldGrid::Contains(px, py) && !(px == x && py == y))
                RedrawItems(world, graphics, px, py);
        }
    }
}

void ShrinkLag(std::int16_t& offset, std::int16_t speed)
{
    if (offset > 0) {
        const int v = offset - speed;
        offset = static_cast<std::int16_t>(v <= 0 ? 0 : v);
    } else if (offset < 0) {
        const int v = offset + speed;
        offset = static_cast<std::int16_t>(v >= 0 ? 0 : v);
    }
}

} // namespace

void RenderScene(World& world, Graphics& graphics, int centreX, int centreY)
{
    Surface& bb = graphics.BackBuffer;
    if (bb.IsEmpty())
        return;
    // Only the cells of the last frame's view hold records: clearing those spares wiping the whole map.
    for (const int at : graphics.DrawnCells)
        graphics.Drawn[static_cast<std::size_t>(at)] = DrawnCell{};
    graphics.DrawnCells.clear();
    // The view shows the window at rest moved back by the scroll lag, which PresentView shrinks before it
    // places the window: anything outside the window stretched over the whole lag cannot be seen this frame.
    const int lagX = world.ViewOffsetX;
    const int lagY = world.ViewOffsetY;
    graphics.Shown = {ViewLeft - std::max(lagX, 0), ViewTop - std::max(lagY, 0),
                      ViewLeft - std::min(lagX, 0) + ViewWidth, ViewTop - std::min(lagY, 0) + ViewHeight};
    const GrhTable& table = world.Grh;
    const bool centreEven = (centreX & 1) == 0;

    auto forEachCell = [&](auto&& visit) {
        for (int r = 0; r < ViewRows; ++r) {
            const int y = centreY - 7 + r;
            if (y < 1 || y > MapHeight)
                continue;
            for (int c = 0; c < ViewColumns; ++c) {
                const int x = centreX - 9 + c;
                if (x < 1 || x > MapWidth)
                    continue;
                const int rowShown = (centreEven && (x & 1) != 0) ? r - 1 : r;
                visit(x, y, c, rowShown, PixelX(c), PixelY(c, rowShown));
            }
        }
    };

    forEachCell([&](int x, int y, int, int, int px, int py) {
        MapCell& cell = world.Grid(x, y);
        CopyGrh(graphics, table, bb, cell.Layer(1), px, py, false, true);
        DrawGrh(graphics, table, bb, cell.Layer(2), px, py, true, true);
        DrawGrh(graphics, table, bb, cell.Layer(3), px, py, true, true);
    });

    forEachCell([&](int x, int y, int c, int rowShown, int px, int py) {
        MapCell& cell = world.Grid(x, y);
        if (cell.Layer(4).GrhIndex > 0) {
            DrawGrh(graphics, table, bb, cell.Layer(4), px, py, true, true);
            // The layer's own entry decides, not its current frame's.
            const GrhEntry* e = table.Find(cell.Layer(4).GrhIndex);
            if (e != nullptr && e->TileWidth > 1.0f)
                RedrawOverWide(world, graphics, x, y, e->TileWidth);
        }
        if (cell.Layer(5).GrhIndex > 0) {
            Record(graphics, x, y, DrawnLayer5, c, rowShown);
            DrawGrh(graphics, table, bb, cell.Layer(5), px, py, true, true);
        }
        if (cell.ObjGrh.GrhIndex > 0) {
            Record(graphics, x, y, DrawnObject, c, rowShown);
            DrawGrh(graphics, table, bb, cell.ObjGrh, px, py, true, true);
        }
        if (const int standing = world.Grid.Walk(x, y).CharIndex; standing > 0) {
            Record(graphics, x, y, DrawnCharacter, c, rowShown);
            DrawChar(world, graphics, standing, px, py, true);
        }
    });

    // The overlay belongs to the view, not to the map: one tile per view cell of the middle, each tile
    // advancing the shared animation once.
    for (int r = 3; r <= 12; ++r) {
        for (int c = 3; c <= 16; ++c) {
            GrhAnim& overlay = (c & 1) == 0 ? world.MapOverlayEven : world.MapOverlayOdd;
            if (overlay.GrhIndex > 0)
                DrawGrh(graphics, table, bb, overlay, PixelX(c), PixelY(c, r), false, true);
        }
    }
    graphics.Shown = PixelRect::Everything();
}

void DrawChar(World& world, Graphics& graphics, int charIndex, int x, int y, bool animate)
{
    if (!CharacterTable::Contains(charIndex))
        return;
    CharacterSlot& s = world.Chars[charIndex];
    if (animate) {
        ShrinkLag(s.MoveOffsetX, s.MoveSpeedX);
        ShrinkLag(s.MoveOffsetY, s.MoveSpeedY);
    }
    HeadingSet* set = s.SetForAction(s.Action);
    if (set == nullptr || !IsHeading(s.Heading))
        return;
    GrhAnim& a = (*set)[s.Heading];
    // The body animates on every draw, redraws included.
    DrawGrh(graphics, world.Grh, graphics.BackBuffer, a, x - s.MoveOffsetX, y - s.MoveOffsetY, true, true);

    const GrhEntry* e = world.Grh.Find(a.GrhIndex);
    const int numFrames = e != nullptr ? e->NumFrames : 0;
    switch (s.Action) {
    case ActionWalk:
        // A step plays the cycle from frame 2; back on frame 1 the figure rests.
        if (s.Moving != 0 && a.Started == 0) {
            a.Started = 1;
            a.FrameCounter = 2;
        }
        if (a.FrameCounter == 1)
            a.Started = 0;
        if (s.MoveOffsetX == 0 && s.MoveOffsetY == 0)
            s.Moving = 0;
        break;
    case ActionDie:
    case ActionSit:
        a.Started = 1;
        if (numFrames == 0 || a.FrameCounter == numFrames)
            a.Started = 0; // holds the last frame until the server changes the action
        break;
    default:
        a.Started = 1;
        // A one-shot without a graphic for this heading has nothing to play: back to walking at once.
        if (numFrames == 0 || a.FrameCounter == numFrames) {
            a.Started = 0;
            a.FrameCounter = 1;
            s.Action = ActionWalk;
        }
        break;
    }
}

void PresentView(World& world, Graphics& graphics)
{
    ShrinkLag(world.ViewOffsetX, world.ViewSpeedX);
    ShrinkLag(world.ViewOffsetY, world.ViewSpeedY);
    if (world.ViewOffsetX == 0 && world.ViewOffsetY == 0)
        world.ViewScrolling = 0;
    const Surface& bb = graphics.BackBuffer;
    if (bb.IsEmpty())
        return;
    graphics.ViewX = std::clamp(ViewLeft - world.ViewOffsetX, 0, std::max(0, bb.Width - ViewWidth));
    graphics.ViewY = std::clamp(ViewTop - world.ViewOffsetY, 0, std::max(0, bb.Height - ViewHeight));
}

void RenderFrame(World& world, Graphics& graphics)
{
    RenderScene(world, graphics, world.UserX, world.UserY);
    PresentView(world, graphics);
    if (world.FramesThisSecond < INT16_MAX)
        ++world.FramesThisSecond;
    const bool slow = world.FramesPerSecond < SlowFramesPerSecond;
    world.WalkStepX = slow ? SlowWalkStepX : NormalWalkStepX;
    world.WalkStepY = slow ? SlowWalkStepY : NormalWalkStepY;
}

void CountFramesPerSecond(World& world)
{
    world.FramesPerSecond = world.FramesThisSecond;
    world.FramesThisSecond = 0;
}

} // namespace veyra
