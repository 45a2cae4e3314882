// The user's steps, the server's moves and the view scroll.
#include "world/Geometry.h"
#include "world/Graphics.h"
#include "world/Movement.h"
#include "world/Player.h"
#include "world/Scene.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace veyra {
namespace {

class Movement : public ::testing::Test {
protected:
    void SetUp() override { PlaceUser(20, 20); }

    void Place(int index, int x, int y)
    {
        CharacterSlot& s = w.Chars[index];
        s.Active = 1;
        s.Action = ActionWalk;
        s.Pos = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
        w.Grid.Walk(x, y).CharIndex = static_cast<std::int16_t>(index);
    }
    void PlaceUser(int x, int y)
    {
        Place(1, x, y);
        w.UserCharIndex = 1;
        w.UserX = static_cast<std::int16_t>(x);
        w.UserY = static_cast<std::int16_t>(y);
    }
    // One turn of the main loop: a frame (no surfaces needed for the scroll), then the keys.
    StepsTaken Turn(const MoveKeyState& keys)
    {
        RenderFrame(w, *graphics);
        return PollMoveKeys(w, keys, countdown);
    }

    std::unique_ptr<World> world = std::make_unique<World>();
    World& w = *world;
    std::unique_ptr<Graphics> graphics = std::make_unique<Graphics>();
    std::int16_t countdown = 0;
};

TEST_F(Movement, HoldingPageUpStepsOncePerFiveFrames)
{
    w.FramesPerSecond = 60;
    MoveKeyState keys;
    keys.Held[1] = true; // Page Up
    std::vector<int> stepFrames;
    for (int frame = 1; frame <= 16; ++frame) {
        const StepsTaken steps = Turn(keys);
        for (int i = 0; i < steps.Count; ++i) {
            EXPECT_EQ(steps.Headings[static_cast<std::size_t>(i)], 2);
            stepFrames.push_back(frame);
        }
    }
    EXPECT_EQ(stepFrames, (std::vector<int>{1, 6, 11, 16}));
    EXPECT_EQ(countdown, 10);
    // (20, 20) -> (21, 20) -> (22, 19) -> (23, 19) -> (24, 18): even columns step straight east.
    EXPECT_EQ(w.UserX, 24);
    EXPECT_EQ(w.UserY, 18);
    EXPECT_EQ(w.Chars[1].Pos, (WorldPos{24, 18}));
    EXPECT_EQ(w.Grid.Walk(24, 18).CharIndex, 1);
    EXPECT_EQ(w.Grid.Walk(20, 20).CharIndex, 0);
}

TEST_F(Movement, BlockedOccupiedAndOutOfBandTargetsGiveNoStep)
{
    const struct {
        const char* what;
        int userX, userY;
        int heading;
    } cases[] = {
        {"blocked", 20, 20, 4},
        {"occupied", 20, 20, 1},
        {"out of the band", 6, 20, 6},
        {"out of the band below", 20, 47, 4},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_unique<World>();
        World& v = *fresh;
        v.Chars[1].Pos = {static_cast<std::int16_t>(c.userX), static_cast<std::int16_t>(c.userY)};
        v.Grid.Walk(c.userX, c.userY).CharIndex = 1;
        v.UserCharIndex = 1;
        v.UserX = static_cast<std::int16_t>(c.userX);
        v.UserY = static_cast<std::int16_t>(c.userY);
        v.Grid.Walk(20, 21).Blocked = 1;
        v.Chars[2].Pos = {20, 19};
        v.Grid.Walk(20, 19).CharIndex = 2;
        std::int16_t count = 3;
        MoveKeyState keys;
        keys.Held[static_cast<std::size_t>(c.heading - 1)] = true;
        EXPECT_EQ(PollMoveKeys(v, keys, count).Count, 0) << c.what;
        EXPECT_EQ(v.UserX, c.userX) << c.what;
        EXPECT_EQ(v.UserY, c.userY) << c.what;
        EXPECT_EQ(v.Chars[1].Moving, 0) << c.what;
        EXPECT_EQ(v.ViewScrolling, 0) << c.what;
        EXPECT_EQ(count, 3) << c.what;
    }
}

// The right button held over the map view walks toward the cell under the pointer, one step per poll as
// a held key would; over the user's own cell, outside the view, or let go, nothing moves.
TEST_F(Movement, AHeldPointerWalksTowardTheCellUnderIt)
{
    struct Case {
        const char* where;
        int viewX, viewY; // inside the map view; the user's cell is drawn around (275, 150)
        bool held;
        Heading heading; // 0: no step
        WorldPos after;
    } cases[] = {
        {"above", 275, 40, true, HeadingNorth, {20, 19}},
        {"below", 275, 300, true, HeadingSouth, {20, 21}},
        {"up and left", 125, 60, true, HeadingNorthWest, {19, 20}},
        {"down and right", 425, 300, true, HeadingSouthEast, {21, 21}},
        {"on the user", 275, 150, true, 0, {20, 20}},
        {"let go", 275, 40, false, 0, {20, 20}},
    };
    w.CurrentMap = 1;
    for (const Case& c : cases) {
        // Back to (20, 20) with the view at rest.
        w.Grid.Walk(w.UserX, w.UserY).CharIndex = 0;
        PlaceUser(20, 20);
        w.ViewScrolling = 0;
        w.ViewOffsetX = w.ViewOffsetY = 0;
        MoveKeyState keys;
        keys.PointerHeld = c.held;
        keys.PointerX = MainViewLeft + c.viewX;
        keys.PointerY = MainViewTop + c.viewY;
        EXPECT_EQ(PointerHeading(w, keys), c.heading) << c.where;
        const StepsTaken steps = Turn(keys);
        ASSERT_EQ(steps.Count, c.heading != 0 ? 1 : 0) << c.where;
        if (c.heading != 0)
            EXPECT_EQ(steps.Headings[0], c.heading) << c.where;
        EXPECT_EQ((WorldPos{w.UserX, w.UserY}), c.after) << c.where;
    }
    // Outside the view the pointer is no cell at all.
    MoveKeyState outside;
    outside.PointerHeld = true;
    outside.PointerX = MainViewLeft - 5;
    outside.PointerY = MainViewTop + 40;
    EXPECT_EQ(PointerHeading(w, outside), 0);
}

// The pointer held over one of the six neighbours steps into that neighbour, from a column of either parity:
// in an odd column the lower diagonal neighbours lie on the user's own row number, yet are drawn lower. A cell
// farther away on the user's row, in a column of the other parity, is drawn lower (from an odd column) or
// higher (from an even one), and the step follows the drawing.
TEST_F(Movement, AHeldPointerOverANeighbourStepsIntoIt)
{
    w.CurrentMap = 1;
    for (int userX : {20, 21}) {
        for (int heading = 1; heading <= 7; ++heading) {
            w.Grid.Walk(w.UserX, w.UserY).CharIndex = 0;
            PlaceUser(userX, 20);
            w.ViewScrolling = 0;
            w.ViewOffsetX = w.ViewOffsetY = 0;
            // 7: three columns to the east on the user's row, in a column of the other parity.
            const WorldPos target = heading <= 6 ? StepPos(heading, {w.UserX, w.UserY})
                                                 : WorldPos{static_cast<std::int16_t>(userX + 3), 20};
            const Heading expected = heading <= 6 ? heading : userX % 2 == 1 ? HeadingSouthEast : HeadingNorthEast;
            // The middle of the target's box in the view.
            const int viewX = CellSize * (target.X - userX + 5) + HalfCell;
            const int viewY = CellSize * (target.Y - 20 + 3) - HalfCell * ((target.X & 1) != 0) -
                              HalfCell * ((userX & 1) == 0) + HalfCell;
            MoveKeyState keys;
            keys.PointerHeld = true;
            keys.PointerX = MainViewLeft + viewX;
            keys.PointerY = MainViewTop + viewY;
            SCOPED_TRACE("column " + std::to_string(userX) + ", target " + std::to_string(heading));
            ASSERT_EQ(ClickTileAt(LeftButton, keys.PointerX, keys.PointerY, 1, userX, 20),
                      (TileClick{target.X, target.Y}));
            EXPECT_EQ(PointerHeading(w, keys), expected);
            Turn(keys);
            EXPECT_EQ((WorldPos{w.UserX, w.UserY}), StepPos(expected, {static_cast<std::int16_t>(userX), 20}));
        }
    }
}

TEST_F(Movement, ALockedUserOrAScrollingViewIgnoresTheKeys)
{
    MoveKeyState keys;
    keys.Held.fill(true);
    w.UserLocked = 1;
    EXPECT_EQ(PollMoveKeys(w, keys, countdown).Count, 0);
    w.UserLocked = 0;
    w.ViewScrolling = 1;
    EXPECT_EQ(PollMoveKeys(w, keys, countdown).Count, 0);
    EXPECT_EQ(w.UserX, 20);
    EXPECT_EQ(w.UserY, 20);
    EXPECT_EQ(countdown, 0);
    // Keys held while locked are not kept for later.
    w.ViewScrolling = 0;
    w.UserLocked = 1;
    for (int i = 0; i < 5; ++i)
        PollMoveKeys(w, keys, countdown);
    w.UserLocked = 0;
    keys.Held.fill(false);
    EXPECT_EQ(PollMoveKeys(w, keys, countdown).Count, 0);
}

TEST_F(Movement, AStepSouthMovesUserViewAndCountdown)
{
    EXPECT_TRUE(UserStep(w, 4, countdown));
    EXPECT_EQ(w.Chars[1].Pos, (WorldPos{20, 21}));
    EXPECT_EQ(w.UserX, 20);
    EXPECT_EQ(w.UserY, 21);
    EXPECT_EQ(w.ViewOffsetY, 50);
    EXPECT_EQ(w.ViewSpeedY, 10);
    EXPECT_EQ(w.ViewOffsetX, 0);
    EXPECT_EQ(w.ViewScrolling, 1);
    EXPECT_EQ(countdown, 10);
    EXPECT_EQ(w.Chars[1].MoveOffsetY, 50);
    EXPECT_EQ(w.Chars[1].Moving, 1);
    EXPECT_EQ(w.Grid.Walk(20, 21).CharIndex, 1);
    EXPECT_EQ(w.Grid.Walk(20, 20).CharIndex, 0);
}

TEST_F(Movement, StepOffsetsAndViewScrollByHeading)
{
    const struct {
        int heading;
        int offX, speedX, offY, speedY; // the character's
        int viewX, viewY, viewSpeedY;
    } cases[] = {
        {1, 7, 3, -50, 10, 0, -50, 10},  {2, 50, 10, -25, 5, 50, -25, 5}, {3, 50, 10, 25, 5, 50, 25, 5},
        {4, 7, 3, 50, 10, 0, 50, 10},    {5, -50, 10, 25, 5, -50, 25, 5}, {6, -50, 10, -25, 5, -50, -25, 5},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_unique<World>();
        World& v = *fresh;
        v.Chars[1].Pos = {21, 20};
        v.Grid.Walk(21, 20).CharIndex = 1;
        v.UserCharIndex = 1;
        v.UserX = 21;
        v.UserY = 20;
        // North and south steps leave the horizontal slide as it was.
        v.Chars[1].MoveOffsetX = 7;
        v.Chars[1].MoveSpeedX = 3;
        std::int16_t count = 0;
        ASSERT_TRUE(UserStep(v, static_cast<Heading>(c.heading), count)) << c.heading;
        const CharacterSlot& s = v.Chars[1];
        EXPECT_EQ(s.MoveOffsetX, c.offX) << c.heading;
        EXPECT_EQ(s.MoveSpeedX, c.speedX) << c.heading;
        EXPECT_EQ(s.MoveOffsetY, c.offY) << c.heading;
        EXPECT_EQ(s.MoveSpeedY, c.speedY) << c.heading;
        EXPECT_EQ(s.Heading, c.heading);
        EXPECT_EQ(v.ViewOffsetX, c.viewX) << c.heading;
        EXPECT_EQ(v.ViewSpeedX, 10) << c.heading;
        EXPECT_EQ(v.ViewOffsetY, c.viewY) << c.heading;
        EXPECT_EQ(v.ViewSpeedY, c.viewSpeedY) << c.heading;
        EXPECT_EQ(s.Pos, (WorldPos{v.UserX, v.UserY}));
    }
}

TEST_F(Movement, ANorthEastSlideTakesFiveFramesOrThreeWhenSlow)
{
    for (bool slow : {false, true}) {
        auto fresh = std::make_unique<World>();
        World& v = *fresh;
        v.WalkStepX = slow ? 20 : 10;
        v.WalkStepY = slow ? 10 : 5;
        v.Chars[3].Pos = {10, 10};
        v.Grid.Walk(10, 10).CharIndex = 3;
        v.Chars[3].Action = ActionWalk;
        v.Chars[3].Heading = 2;
        MoveCharStep(v, 3, 2);
        EXPECT_EQ(v.Chars[3].Pos, (WorldPos{11, 10}));
        // It starts 50 pixels left of and 25 below its new cell.
        EXPECT_EQ(v.Chars[3].MoveOffsetX, 50);
        EXPECT_EQ(v.Chars[3].MoveOffsetY, -25);
        std::vector<int> lag;
        for (int frame = 0; frame < 6 && v.Chars[3].Moving != 0; ++frame) {
            DrawChar(v, *graphics, 3, 0, 0, true);
            lag.push_back(v.Chars[3].MoveOffsetX * 1000 - v.Chars[3].MoveOffsetY);
        }
        if (slow)
            EXPECT_EQ(lag, (std::vector<int>{30015, 10005, 0}));
        else
            EXPECT_EQ(lag, (std::vector<int>{40020, 30015, 20010, 10005, 0}));
    }
}

TEST_F(Movement, ServerMovesHeadByTheSignsAndIgnoreCellsThatCannotBeEntered)
{
    Place(5, 11, 10);
    MoveCharTo(w, 5, 12, 10); // the south-east neighbour, yet the heading is north-east
    EXPECT_EQ(w.Chars[5].Heading, 2);
    EXPECT_EQ(w.Chars[5].MoveOffsetX, 50);
    EXPECT_EQ(w.Chars[5].MoveOffsetY, -25);
    EXPECT_EQ(w.Chars[5].Pos, (WorldPos{12, 10}));
    EXPECT_EQ(w.Grid.Walk(11, 10).CharIndex, 0);
    EXPECT_EQ(w.Grid.Walk(12, 10).CharIndex, 5);
    EXPECT_EQ(w.Chars[5].Moving, 1);

    Place(6, 10, 12);
    MoveCharTo(w, 6, 11, 12); // the north-east neighbour
    EXPECT_EQ(w.Chars[6].Heading, 2);
    EXPECT_EQ(w.Chars[6].MoveOffsetX, 50);
    EXPECT_EQ(w.Chars[6].MoveOffsetY, -25);

    // Toward a cell where someone stands, a blocked one, or one outside the band: nothing at all.
    w.Grid.Walk(13, 14).Blocked = 1;
    for (auto [x, y] : {std::pair{12, 10}, {13, 14}, {5, 10}, {20, 48}, {-1, 0}, {60, 60}}) {
        MoveCharTo(w, 6, x, y);
        EXPECT_EQ(w.Chars[6].Pos, (WorldPos{11, 12})) << x << "," << y;
        EXPECT_EQ(w.Grid.Walk(11, 12).CharIndex, 6);
    }
    EXPECT_EQ(w.Grid.Walk(12, 10).CharIndex, 5);

    // A far target is reached in one slide.
    MoveCharTo(w, 6, 30, 30);
    EXPECT_EQ(w.Chars[6].Pos, (WorldPos{30, 30}));
    EXPECT_EQ(w.Chars[6].Heading, 3);
}

TEST_F(Movement, BadIndexesAndHeadingsMoveNothing)
{
    MoveCharStep(w, 0, 2);
    MoveCharStep(w, 10001, 2);
    MoveCharTo(w, -4, 20, 20);
    MoveCharStep(w, 1, 7);
    EXPECT_EQ(w.Chars[1].Moving, 0);
    // A character at the grid's edge stepping off it stays.
    Place(9, 50, 51);
    MoveCharStep(w, 9, 4);
    EXPECT_EQ(w.Chars[9].Pos, (WorldPos{50, 51}));
    // Before the server names the user's character, the keys do nothing.
    w.UserCharIndex = 0;
    EXPECT_FALSE(UserStep(w, 4, countdown));
    EXPECT_EQ(w.UserY, 20);
    // The view does not leave the band.
    w.UserX = 45;
    ScrollView(w, 3);
    EXPECT_EQ(w.UserX, 45);
    EXPECT_EQ(w.ViewScrolling, 0);
}

} // namespace
} // namespace veyra
