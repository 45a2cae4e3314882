// The per-frame scene: characters by action, the overlay, the wide layer-4 rule, presenting and the frame
// rate, and one picture of a small world saved for a look.
#include "world/Geometry.h"
#include "world/Graphics.h"
#include "world/GrhTable.h"
#include "world/Scene.h"
#include "world/Body.h"
#include "world/World.h"

#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include <QImage>

namespace veyra {
namespace {

using test::SolidSurface;

constexpr std::uint32_t Ground = 0x00406030;
constexpr std::uint32_t FrameColour[4] = {0, 0x00FF0000, 0x0000FF00, 0x000000FF}; // frames 1..3
constexpr std::uint32_t Wall = 0x00808080;
constexpr std::uint32_t Walker = 0x00FFFF00;

// Sheet 2: Grh 2 ground tile; Grhs 3, 4, 5 small squares (frames); Grh 9 a 150 x 50 wall; Grh 10 a 10 x 10
// figure. Animations: 6 = {3, 4, 5} speed 1, 7 = the same at speed 2, 8 = {3, 4} speed 100.
class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        Surface sheet = SolidSurface(300, 100, 0);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                sheet.Row(y)[x] = Ground;
        for (int f = 1; f <= 3; ++f)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    sheet.Row(y)[50 + 10 * f + x] = FrameColour[f];
        for (int y = 50; y < 100; ++y)
            for (int x = 0; x < 150; ++x)
                sheet.Row(y)[x] = Wall;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                sheet.Row(y)[200 + x] = Walker;
        game.Sheet(2, sheet);
        game.grh.Still(2, 2, 0, 0, 50, 50)
            .Still(3, 2, 60, 0, 10, 10)
            .Still(4, 2, 70, 0, 10, 10)
            .Still(5, 2, 80, 0, 10, 10)
            .Anim(6, {3, 4, 5}, 1)
            .Anim(7, {3, 4, 5}, 2)
            .Anim(8, {3, 4}, 100)
            .Still(9, 2, 0, 50, 150, 50)
            .Still(10, 2, 200, 0, 10, 10);
        game.Write(20);
        engine = std::make_unique<test::Engine>(game);
        ASSERT_TRUE(engine->start.Ok) << engine->start.Message;
    }

    World& W() { return *engine->world; }
    Graphics& G() { return *engine->graphics; }
    GrhAnim Anim(int grh, int startMode = 0)
    {
        GrhAnim a;
        InitGrhAnim(a, W().Grh, static_cast<std::int16_t>(grh), ColourCodeText(), static_cast<std::uint8_t>(startMode));
        return a;
    }
    // A 10 x 10 frame centred on the box at (x, y) lands at (x + 20, y + 40).
    int FrameShownAt(int boxX, int boxY)
    {
        const std::uint32_t c = G().BackBuffer.At(boxX + 20, boxY + 40);
        for (int f = 1; f <= 3; ++f)
            if (c == FrameColour[f])
                return f;
        return 0;
    }
    void ClearBack()
    {
        for (auto& p : G().BackBuffer.Pixels)
            p = 0;
    }

    test::GameFolder game;
    std::unique_ptr<test::Engine> engine;
};

TEST_F(Scene, OneShotActionsPlayOnceAndFallBackToWalking)
{
    CharacterSlot& s = W().Chars[5];
    s.Heading = 3;
    s.Hit[3] = Anim(6);
    s.Walk[3] = Anim(10);
    s.Action = ActionHit;
    std::vector<int> shown;
    std::vector<int> actions;
    for (int i = 0; i < 3; ++i) {
        ClearBack();
        DrawChar(W(), G(), 5, 100, 100, true);
        shown.push_back(FrameShownAt(100, 100));
        actions.push_back(s.Action);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(actions, (std::vector<int>{7, 7, 1})); // back to walking the frame the last one shows
    EXPECT_EQ(s.Hit[3].FrameCounter, 1);
    EXPECT_EQ(s.Hit[3].Started, 0);
    ClearBack();
    DrawChar(W(), G(), 5, 100, 100, true);
    EXPECT_EQ(G().BackBuffer.At(120, 140), Walker);
}

TEST_F(Scene, DieAndSitHoldTheirLastFrame)
{
    for (int action : {ActionDie, ActionSit}) {
        CharacterSlot& s = W().Chars[6];
        s.Heading = 1;
        s.Die[1] = Anim(6);
        s.Sit[1] = Anim(6);
        s.Action = static_cast<std::uint8_t>(action);
        std::vector<int> shown;
        for (int i = 0; i < 6; ++i) {
            ClearBack();
            DrawChar(W(), G(), 6, 100, 100, true);
            shown.push_back(FrameShownAt(100, 100));
        }
        EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 3, 3, 3})) << action;
        EXPECT_EQ(s.Action, action);
    }
}

TEST_F(Scene, AStepPlaysTheWalkCycleFromFrameTwoAndRestsOnFrameOne)
{
    CharacterSlot& s = W().Chars[7];
    s.Heading = 2;
    s.Walk[2] = Anim(7); // speed 2
    s.Action = ActionWalk;
    s.Moving = 1;
    s.MoveOffsetX = 50;
    s.MoveSpeedX = 10;
    s.MoveOffsetY = -25;
    s.MoveSpeedY = 5;
    std::vector<int> shown;
    std::vector<int> lagX;
    for (int i = 0; i < 7; ++i) {
        ClearBack();
        DrawChar(W(), G(), 7, 100, 100, true);
        lagX.push_back(s.MoveOffsetX);
        // Drawn at its box minus the lag, which shrinks before the draw.
        shown.push_back(FrameShownAt(100 - s.MoveOffsetX, 100 - s.MoveOffsetY));
    }
    EXPECT_EQ(lagX, (std::vector<int>{40, 30, 20, 10, 0, 0, 0}));
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 3, 1, 1, 1}));
    EXPECT_EQ(s.Moving, 0);
    EXPECT_EQ(s.Walk[2].Started, 0);
    EXPECT_EQ(s.MoveOffsetY, 0);
}

TEST_F(Scene, ActionsWithoutAGraphicOrOutsideTheTableDrawNothingAndOneShotsEndAtOnce)
{
    CharacterSlot& s = W().Chars[8];
    s.Heading = 4;
    s.Action = ActionPickup; // no Pickup graphic for heading 4
    ClearBack();
    DrawChar(W(), G(), 8, 100, 100, true);
    EXPECT_EQ(s.Action, ActionWalk);
    for (int action : {0, 11, 255}) {
        s.Action = static_cast<std::uint8_t>(action);
        s.Walk[4] = Anim(10);
        DrawChar(W(), G(), 8, 100, 100, true);
    }
    s.Action = ActionWalk;
    s.Heading = 9; // no heading: nothing is drawn
    DrawChar(W(), G(), 8, 100, 100, true);
    // Indexes outside the table draw nothing either, even where a slot would have a figure.
    s.Heading = 4;
    W().Chars[1].Heading = 4;
    W().Chars[1].Walk[4] = Anim(10);
    DrawChar(W(), G(), 0, 100, 100, true);
    DrawChar(W(), G(), 10001, 100, 100, true);
    EXPECT_EQ(test::CountColour(G().BackBuffer, Walker), 0);
    EXPECT_EQ(s.Walk[4].SpeedCounter, Anim(10).SpeedCounter);
}

TEST_F(Scene, ACharacterMadeAgainElsewhereIsDrawnOnceAndAdvancesOnce)
{
    ASSERT_TRUE(MakeChar(W(), 20, 19, 5, 1, ColourCodeText(), ActionStand, 4));
    ASSERT_TRUE(MakeChar(W(), 22, 21, 5, 1, ColourCodeText(), ActionStand, 4));
    CharacterSlot& s = W().Chars[5];
    s.Stand[4] = Anim(8); // a slow animation: its counter shows every advance
    s.Stand[4].Started = 1;
    ClearBack();
    RenderScene(W(), G(), 20, 20);
    EXPECT_EQ(test::CountColour(G().BackBuffer, FrameColour[1]), 100) << "one 10 x 10 figure";
    EXPECT_EQ(W().Grid.Walk(20, 19).CharIndex, 0);
    EXPECT_EQ(s.Stand[4].SpeedCounter, 99);
}

// Where a cell's 50 x 50 box lands in the back buffer, found from the drawn pixels, around an even and an
// odd centre column: odd columns sit half a cell higher, and the whole picture shifts with the centre's
// parity so that the user's own cell is always at (450, 325).
TEST_F(Scene, CellBoxesFollowTheColumnParityOfTheCellAndOfTheCentre)
{
    struct Case {
        int userX, x;
        int left, top;
    };
    for (const Case& c : {Case{10, 10, 450, 325}, Case{10, 11, 500, 300}, Case{11, 11, 450, 325},
                          Case{11, 12, 500, 350}, Case{10, 9, 400, 300}, Case{11, 10, 400, 350}}) {
        ClearMap(W());
        W().Grid(c.x, 20).Layer(1) = Anim(2);
        ClearBack();
        RenderScene(W(), G(), c.userX, 20);
        const Surface& bb = G().BackBuffer;
        int minX = bb.Width, minY = bb.Height, maxX = -1, maxY = -1;
        for (int y = 0; y < bb.Height; ++y)
            for (int x = 0; x < bb.Width; ++x)
                if (bb.At(x, y) == Ground) {
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxX = std::max(maxX, x);
                    maxY = std::max(maxY, y);
                }
        EXPECT_EQ(minX, c.left) << "cell " << c.x << " around " << c.userX;
        EXPECT_EQ(minY, c.top) << "cell " << c.x << " around " << c.userX;
        EXPECT_EQ(maxX, c.left + 49) << "cell " << c.x << " around " << c.userX;
        EXPECT_EQ(maxY, c.top + 49) << "cell " << c.x << " around " << c.userX;
    }
}

TEST_F(Scene, TheOverlayAdvancesOncePerTileItIsDrawnOn)
{
    W().UserX = 20;
    W().UserY = 20;
    W().MapOverlayEven = Anim(8, 1);
    W().MapOverlayOdd = Anim(8, 1);
    RenderScene(W(), G(), 20, 20);
    // 7 even and 7 odd view columns by 10 rows: 70 steps each, from a counter of 100.
    EXPECT_EQ(W().MapOverlayEven.SpeedCounter, 30);
    EXPECT_EQ(W().MapOverlayOdd.SpeedCounter, 30);
    EXPECT_EQ(G().BackBuffer.At(PixelX(4) + 0, PixelY(4, 5) + 0), FrameColour[1]); // not centred
}

// Only draws that reach the part of the back buffer the view can show copy pixels: the window at (200,
// 200), stretched over the scroll lag; a draw that reaches it is copied whole. Around an even centre the
// even view columns' boxes start on multiples of 50, the odd ones 25 higher.
TEST_F(Scene, OnlyWhatTheViewCanShowIsPaintedAndAGraphicThatReachesItIsPaintedWhole)
{
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x)
            W().Grid(x, y).Layer(1) = Anim(2);
    struct Probe {
        int x, y;
        bool atRest, lagLeft, lagRight, lagUp;
    };
    const Probe probes[] = {
        {175, 300, false, true, false, false},  // view column 3, left of the window
        {225, 300, true, true, true, true},     // inside
        {775, 300, false, false, true, false},  // view column 15, right of the window
        {210, 180, false, false, false, true},  // an even column's box above the window
        {260, 180, true, true, true, true},     // an odd column's box across the window's top edge
        {210, 560, false, false, false, false}, // an even column's box below the window
        {260, 560, true, true, true, true},     // an odd column's box across its bottom edge
    };
    struct Lag {
        int x, y;
    };
    const Lag lags[] = {{0, 0}, {50, 0}, {-50, 0}, {0, 50}};
    for (int l = 0; l < 4; ++l) {
        const std::uint32_t old = 0x00ABCDEF;
        std::fill(G().BackBuffer.Pixels.begin(), G().BackBuffer.Pixels.end(), old);
        W().ViewOffsetX = static_cast<std::int16_t>(lags[l].x);
        W().ViewOffsetY = static_cast<std::int16_t>(lags[l].y);
        RenderScene(W(), G(), 20, 20);
        for (const Probe& p : probes) {
            const bool painted = l == 0 ? p.atRest : l == 1 ? p.lagLeft : l == 2 ? p.lagRight : p.lagUp;
            EXPECT_EQ(G().BackBuffer.At(p.x, p.y), painted ? Ground : old)
                << "(" << p.x << ", " << p.y << ") with the lag " << lags[l].x << ", " << lags[l].y;
        }
    }
}

TEST_F(Scene, TheWideRedrawAdvancesACharacterButNotALayer)
{
    for (bool wide : {true, false}) {
        ClearMap(W());
        MapCell& left = W().Grid(19, 20);
        left.Layer(5) = Anim(8, 1);
        CharacterSlot& s = W().Chars[12];
        s.Pos = {19, 20};
        s.Heading = 1;
        s.Action = ActionStand;
        s.Stand[1] = Anim(8);
        s.Stand[1].Started = 1;
        W().Grid.Walk(19, 20).CharIndex = 12;
        W().Grid(20, 20).Layer(4) = Anim(wide ? 9 : 2);
        RenderScene(W(), G(), 20, 20);
        EXPECT_EQ(s.Stand[1].SpeedCounter, wide ? 98 : 99) << "wide " << wide;
        EXPECT_EQ(left.Layer(5).SpeedCounter, 99) << "wide " << wide;
        // The figure stands on top of the wall that was drawn after it: cell (19, 20) around (20, 20) has
        // its box at (400, 300), the figure's 10 x 10 lands at (420, 340), the wall covers x 400..549.
        if (wide) {
            EXPECT_EQ(G().BackBuffer.At(425, 345), FrameColour[1]);
        }
    }
}

TEST_F(Scene, CellsAreDrawnAtTheirBoxesAndOutsideTheGridNothingIsTouched)
{
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x)
            W().Grid(x, y).Layer(1) = Anim(2);
    const std::uint32_t old = 0x00ABCDEF;
    for (auto& p : G().BackBuffer.Pixels)
        p = old;
    // Around (2, 2) the columns and rows left of and above the grid stay as they were.
    RenderScene(W(), G(), 2, 2);
    EXPECT_EQ(G().BackBuffer.At(PixelX(9) + 25, PixelY(9, 7) + 25), Ground); // the centre cell
    EXPECT_EQ(G().BackBuffer.At(PixelX(6) + 25, 300), old);                   // column -1
    EXPECT_EQ(G().BackBuffer.At(PixelX(12) + 25, 50), old);                   // row -3
}

TEST_F(Scene, PresentingShrinksTheScrollLagBeforePlacingTheWindow)
{
    W().ViewScrolling = 1;
    W().ViewOffsetX = 50;
    W().ViewSpeedX = 20;
    W().ViewOffsetY = -25;
    W().ViewSpeedY = 10;
    std::vector<std::pair<int, int>> corner;
    std::vector<int> scrolling;
    for (int i = 0; i < 4; ++i) {
        PresentView(W(), G());
        corner.emplace_back(G().ViewX, G().ViewY);
        scrolling.push_back(W().ViewScrolling);
    }
    EXPECT_EQ(corner, (std::vector<std::pair<int, int>>{{170, 215}, {190, 205}, {200, 200}, {200, 200}}));
    EXPECT_EQ(scrolling, (std::vector<int>{1, 1, 0, 0}));

    // A lag larger than the margin around the window still leaves the window inside the back buffer.
    for (const auto& [offset, x, y] : {std::tuple{300, 0, 0}, std::tuple{-300, 400, 400}}) {
        W().ViewOffsetX = static_cast<std::int16_t>(offset);
        W().ViewOffsetY = static_cast<std::int16_t>(offset);
        W().ViewSpeedX = W().ViewSpeedY = 1;
        PresentView(W(), G());
        EXPECT_EQ(std::pair(G().ViewX, G().ViewY), std::pair(x, y)) << offset;
    }
}

TEST_F(Scene, WalkingStepsDoubleBelowFifteenFramesPerSecond)
{
    RenderFrame(W(), G());
    EXPECT_EQ(W().FramesThisSecond, 1);
    EXPECT_EQ(W().WalkStepX, 20); // the first second walks at the doubled step
    EXPECT_EQ(W().WalkStepY, 10);
    for (int i = 0; i < 14; ++i)
        RenderFrame(W(), G());
    CountFramesPerSecond(W());
    EXPECT_EQ(W().FramesPerSecond, 15);
    EXPECT_EQ(W().FramesThisSecond, 0);
    RenderFrame(W(), G());
    EXPECT_EQ(W().WalkStepX, 10);
    EXPECT_EQ(W().WalkStepY, 5);
    CountFramesPerSecond(W());
    EXPECT_EQ(W().FramesPerSecond, 1);
    RenderFrame(W(), G());
    EXPECT_EQ(W().WalkStepX, 20);
}

} // namespace
} // namespace veyra
