// World records, hex geometry and the simple world changes.
#include "world/Geometry.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace veyra {
namespace {

// One expected step: from cell `from`, heading `heading` must reach `to`, whether through StepPos
// or through the start plus HeadingOffset.
struct StepCase {
    int heading;
    WorldPos from;
    WorldPos to;
};

// The column's parity picks the row change. Heading 2 from odd column 5 climbs a row, (5,10) to
// (6,9), but from even column 6 it stays on row 10, reaching (7,10).
TEST(HexGeometry, StepsDependOnTheParityOfTheStartingColumn)
{
    const StepCase cases[] = {
        {2, {5, 10}, {6, 9}},   {2, {6, 10}, {7, 10}},  {5, {5, 10}, {4, 10}},  {5, {6, 10}, {5, 11}},
        {1, {5, 10}, {5, 9}},   {4, {6, 10}, {6, 11}},  {3, {5, 10}, {6, 10}},  {3, {6, 10}, {7, 11}},
        {6, {5, 10}, {4, 9}},   {6, {6, 10}, {5, 10}},
        // Negative columns keep their parity: -3 is odd, -4 even.
        {2, {-3, 0}, {-2, -1}}, {2, {-4, 0}, {-3, 0}},  {5, {-3, 0}, {-4, 0}},  {5, {-4, 0}, {-5, 1}},
        // No heading: (0, 0).
        {0, {5, 10}, {0, 0}},   {7, {5, 10}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepPos(c.heading, c.from), c.to) << "heading " << c.heading << " from " << c.from.X << "," << c.from.Y;
        // HeadingOffset takes only the column, because parity is all it needs. For heading 3 from
        // (6,10) it must give (1,1), the difference between (7,11) and (6,10).
        const HeadingDelta d = HeadingOffset(c.heading, c.from.X);
        if (IsHeading(c.heading))
            EXPECT_EQ((HeadingDelta{c.to.X - c.from.X, c.to.Y - c.from.Y}), d);
        else
            EXPECT_EQ((HeadingDelta{0, 0}), d);
    }
}

TEST(HexGeometry, OppositeStepsLeadBackAndNeighboursAreMutual)
{
    for (int x = -6; x <= 6; ++x) {
        for (int y = -3; y <= 3; ++y) {
            const WorldPos p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
            for (int h = 1; h <= 6; ++h) {
                // This maps 1↔4, 2↔5 and 3↔6. For example, h=5 gives (5+2)%6+1 = 2.
                const int opposite = (h + 2) % 6 + 1;
                const WorldPos q = StepPos(h, p);
                EXPECT_EQ(StepPos(opposite, q), p) << x << "," << y << " heading " << h;
                // Each neighbour lies in a different cell and one column away at most.
                EXPECT_LE(std::abs(q.X - p.X), 1);
                // Comparing each heading with every later one shows that the six neighbours of p
                // are pairwise distinct.
                for (int g = h + 1; g <= 6; ++g)
                    EXPECT_NE(StepPos(g, p), q);
            }
        }
    }
}

TEST(HexGeometry, HeadingTowardUsesOnlyTheSigns)
{
    // Only the signs of dx and dy choose the heading, and the start column's parity plays no part.
    // (11,10)→(12,10) gives 2, just as (10,10)→(11,10) does. The same cell gives 0.
    const struct {
        WorldPos from, to;
        int heading;
    } cases[] = {
        {{10, 10}, {11, 9}, 2},  {{10, 10}, {11, 10}, 2}, {{10, 10}, {9, 10}, 6},  {{10, 10}, {10, 10}, 0},
        {{10, 10}, {9, 9}, 6},   {{10, 10}, {9, 11}, 5},  {{10, 10}, {11, 11}, 3}, {{10, 10}, {10, 11}, 4},
        {{10, 10}, {10, 9}, 1},  {{10, 10}, {30, 40}, 3}, {{11, 10}, {12, 10}, 2},
        // Far targets: only the signs count, however long the way.
        {{20, 20}, {20, 25}, 4}, {{20, 20}, {30, 20}, 2}, {{20, 20}, {10, 20}, 6}, {{20, 20}, {19, 40}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadingToward(c.from, c.to), c.heading) << c.to.X << "," << c.to.Y;
}

TEST(HexGeometry, LegalPositionsLieInTheBandOnFreeOpenCells)
{
    auto world = std::make_unique<World>();
    world->Grid.Walk(20, 20).Blocked = 1;
    world->Grid.Walk(21, 20).Blocked = 2; // only 1 blocks
    // A positive CharIndex makes the cell taken.
    world->Grid.Walk(22, 20).CharIndex = 7;
    world->Grid.Walk(23, 20).CharIndex = -1; // not a character
    // (5,20) is open and empty yet illegal, so column 5 lies outside the band. The cases put its
    // edges at columns 6 and 45 and rows 4 and 47.
    world->Grid.Walk(5, 20).Blocked = 0;
    const struct {
        int x, y;
        bool legal;
    } cases[] = {
        {20, 20, false}, {21, 20, true}, {22, 20, false}, {23, 20, true}, {5, 20, false}, {6, 20, true},
        {45, 47, true},  {46, 47, false}, {45, 48, false}, {6, 4, true},  {6, 3, false},  {-1000, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLegalPos(*world, c.x, c.y), c.legal) << c.x << "," << c.y;
}

TEST(WorldModel, StateStaysUnderEightMegabytes)
{
    auto world = std::make_unique<World>();
    // An index the size of the demo data set's (5355 Grhs), with room to spare.
    world->Grh.Reset(5400);
    const std::size_t bytes = world->StateBytes();
    std::printf("world state: %zu bytes (grid %zu, characters %zu, Grh index %zu)\n", bytes, sizeof(WorldGrid),
                sizeof(CharacterTable), world->Grh.Bytes());
    EXPECT_LT(bytes, 8'000'000u);
}

TEST(WorldModel, ColourCodesAreEightCharactersOrNone)
{
    // Recolours holds for exactly eight characters of any kind, and for no other length.
    EXPECT_TRUE(ColourCodeText("01020304").Recolours());
    EXPECT_EQ(ColourCodeText("01020304").Text(), "01020304");
    EXPECT_EQ(ColourCodeText("ab!?cd  ").Text(), "ab!?cd  ");
    for (const char* other : {"", "0102030", "010203040", "1"})
        EXPECT_FALSE(ColourCodeText(other).Recolours()) << other;
    // Part(n) reads the nth two-character pair as its leading number: "05" gives 5 and "11" gives
    // 11.
    const ColourCodeText code("05110a 7");
    EXPECT_EQ(code.Part(1), 5);
    EXPECT_EQ(code.Part(2), 11);
    EXPECT_EQ(code.Part(3), 0); // "0a": leading number 0
    EXPECT_EQ(code.Part(4), 7); // " 7"
    EXPECT_EQ(ColourCodeText("nothing").Part(1), 0);
}

TEST(WorldModel, SetCharActionEraseCharAndClearMap)
{
    auto world = std::make_unique<World>();
    World& w = *world;
    // Slot 3 stands on (10,12) and that cell names it, so the grid and the table agree.
    CharacterSlot& a = w.Chars[3];
    a.Pos = {10, 12};
    a.Active = 1;
    a.Heading = 4;
    w.Grid.Walk(10, 12).CharIndex = 3;
    SetCharAction(w, 3, 7);
    EXPECT_EQ(a.Action, 7);

    // A character recorded on another cell than the one naming it: ClearMap empties both.
    CharacterSlot& b = w.Chars[10000];
    b.Pos = {40, 40};
    b.Active = 1;
    w.Grid.Walk(40, 40).CharIndex = 10000;
    w.Grid.Walk(41, 41).CharIndex = 10000;

    // Cells run from 1 to MapWidth and 1 to MapHeight. Walk holds Blocked and CharIndex, while the
    // cell itself holds the object and the five layers.
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            MapCell& cell = w.Grid(x, y);
            w.Grid.Walk(x, y).Blocked = 1;
            cell.ObjGrh.GrhIndex = 5;
            cell.ObjGrh.ColourCode = "01020304";
            for (int l = 1; l <= 5; ++l) {
                cell.Layer(l).GrhIndex = static_cast<std::int16_t>(l);
                cell.Layer(l).FrameCounter = 2;
            }
        }
    // These are set to show that ClearMap leaves the map's identity alone.
    w.MapVersion = 9;
    w.CurrentMap = 4;
    ClearMap(w);
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            const MapCell& cell = w.Grid(x, y);
            ASSERT_EQ(w.Grid.Walk(x, y).Blocked, 0);
            ASSERT_EQ(cell.ObjGrh.GrhIndex, 0);
            ASSERT_FALSE(cell.ObjGrh.ColourCode.Recolours());
            ASSERT_EQ(w.Grid.Walk(x, y).CharIndex, 0);
            for (int l = 1; l <= 5; ++l) {
                ASSERT_EQ(cell.Layer(l).GrhIndex, 0);
                ASSERT_EQ(cell.Layer(l).FrameCounter, 2); // other fields stay
            }
        }
    // ClearMap deactivates every slot but keeps the rest of its record, such as the heading.
    EXPECT_EQ(a.Active, 0);
    EXPECT_EQ(b.Active, 0);
    EXPECT_EQ(a.Heading, 4);
    EXPECT_EQ(w.MapVersion, 9);
    EXPECT_EQ(w.CurrentMap, 4);

    // Erasing a slot that never stood anywhere, or an index outside the table, touches no cell.
    w.Grid.Walk(1, 1).CharIndex = 99;
    EraseChar(w, 42);
    EraseChar(w, 0);
    EraseChar(w, 10001);
    SetCharAction(w, -5, 1);
    EXPECT_EQ(w.Grid.Walk(1, 1).CharIndex, 99);
}

} // namespace
} // namespace veyra
