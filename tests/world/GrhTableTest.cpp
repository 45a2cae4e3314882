// Reading the Grh index and stepping animations.
#include "world/GrhTable.h"

#include "WorldFixtures.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

using test::GrhDat;

// Every failed load reports this text followed by the Grh number where parsing stopped. A missing
// file or a short header reports 0.
const std::string Error = "Error while loading the Grh.dat! Stopped at GRH number: ";

// A file holding only a header and the terminating 0 still gives LastGrh empty entries (NumFrames
// 0) for Grhs 1..LastGrh. Find returns null below 1 and above LastGrh.
TEST(GrhIndex, HeaderAndTerminatorAloneGiveAnEmptyTable)
{
    GrhTable table;
    // The third argument becomes the table's LastGrh, which bounds both the entries created and
    // the Grh and frame numbers the records may name.
    const GrhLoadResult r = ParseGrhData(table, GrhDat().Bytes(), 20);
    EXPECT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(table.LastGrh(), 20);
    for (int g = 1; g <= 20; ++g)
        EXPECT_EQ(table.Find(g)->NumFrames, 0);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(21), nullptr);
}

TEST(GrhIndex, StillAndAnimatedEntries)
{
    GrhTable table;
    // Still takes number, file, left, top, width and height. Anim takes number, frame list and
    // speed.
    const auto bytes = GrhDat().Still(1, 3, 10, 20, 75, 100).Still(2, 3, 0, 0, 70, 50).Anim(5, {1, 2, 1}, 4).Bytes();
    ASSERT_TRUE(ParseGrhData(table, bytes, 10).Ok);
    const GrhEntry& still = *table.Find(1);
    EXPECT_EQ(still.FileNum, 3);
    EXPECT_EQ(still.SrcX, 10);
    EXPECT_EQ(still.SrcY, 20);
    EXPECT_EQ(still.NumFrames, 1);
    EXPECT_EQ(still.Frames[0], 1);
    // Tile sizes are the pixel sizes over 50: 75 / 50 = 1.5 and 100 / 50 = 2.0.
    EXPECT_EQ(still.TileWidth, 1.5f);
    EXPECT_EQ(still.TileHeight, 2.0f);
    // 70 / 50 is compared exactly, since the table's division and the literal give the same
    // rounded float.
    EXPECT_EQ(table.Find(2)->TileWidth, 1.4f); // the float nearest to 1.4
    const GrhEntry& anim = *table.Find(5);
    EXPECT_EQ(anim.NumFrames, 3);
    EXPECT_EQ(anim.Speed, 4);
    // An animation has no file of its own. Its pixel and tile sizes are copied from Grh 1, its
    // first frame, so every frame it names must already be loaded.
    EXPECT_EQ(anim.FileNum, 0);
    EXPECT_EQ(anim.PixelWidth, 75); // from its first frame
    EXPECT_EQ(anim.PixelHeight, 100);
    EXPECT_EQ(anim.TileWidth, 1.5f);
    EXPECT_EQ(anim.Frames[2], 1);
}

// Each case is one kind of bad input, paired with the Grh number the message must name. The
// 17-frame case shows that 16 frames is the most a list may hold. A negative record number is
// reported as read, here -3.
TEST(GrhIndex, BadRecordsStopTheLoadNamingTheGrh)
{
    const struct {
        const char* what;
        std::string bytes;
        int stoppedAt;
    } cases[] = {
        {"animation before its first frame", GrhDat().Anim(4, {6, 6}, 1).Still(6, 1, 0, 0, 50, 50).Bytes(), 4},
        {"frame above LastGrh", GrhDat().Still(1, 1, 0, 0, 50, 50).Anim(3, {1, 11}, 1).Bytes(), 3},
        {"frame 0", GrhDat().Still(1, 1, 0, 0, 50, 50).Anim(3, {1, 0}, 1).Bytes(), 3},
        {"17 frames",
         GrhDat().Still(1, 1, 0, 0, 50, 50).Anim(7, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1).Bytes(), 7},
        {"no frames", GrhDat().Raw({2, 0}).Bytes(), 2},
        {"speed 0", GrhDat().Still(1, 1, 0, 0, 50, 50).Anim(3, {1, 1}, 0).Bytes(), 3},
        {"file 0", GrhDat().Still(9, 0, 0, 0, 50, 50).Bytes(), 9},
        {"negative left", GrhDat().Still(9, 1, -1, 0, 50, 50).Bytes(), 9},
        {"negative top", GrhDat().Still(9, 1, 0, -1, 50, 50).Bytes(), 9},
        {"width 0", GrhDat().Still(9, 1, 0, 0, 0, 50).Bytes(), 9},
        {"height 0", GrhDat().Still(9, 1, 0, 0, 50, 0).Bytes(), 9},
        {"number above LastGrh", GrhDat().Still(11, 1, 0, 0, 50, 50).Bytes(), 11},
        {"negative number", GrhDat().Still(-3, 1, 0, 0, 50, 50).Bytes(), -3},
        {"cut inside a record", GrhDat().Still(1, 1, 0, 0, 50, 50).Bytes().substr(0, 10 + 8), 1},
        {"cut inside a frame list", GrhDat().Still(1, 1, 0, 0, 50, 50).Anim(2, {1, 1, 1}, 2).Bytes().substr(0, 10 + 14 + 6), 2},
        {"no terminating 0", GrhDat().Still(1, 1, 0, 0, 50, 50).Still(2, 1, 0, 0, 50, 50).Bytes(false), 2},
        {"cut header", std::string(7, '\0'), 0},
        {"empty file", std::string(), 0},
    };
    // Each case gets a fresh table with LastGrh 10, so "frame above LastGrh" (11) and "number
    // above LastGrh" (11) both fall just outside it.
    for (const auto& c : cases) {
        GrhTable table;
        const GrhLoadResult r = ParseGrhData(table, c.bytes, 10);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_EQ(r.Message, Error + std::to_string(c.stoppedAt)) << c.what;
    }
}

// A failed load does not clear what came before it: Grh 1 stays filled, and the bad Grh 2 stays
// empty.
TEST(GrhIndex, EntriesBeforeABadRecordStayFilled)
{
    GrhTable table;
    ASSERT_FALSE(ParseGrhData(table, GrhDat().Still(1, 1, 0, 0, 50, 50).Still(2, 0, 0, 0, 50, 50).Bytes(), 5).Ok);
    EXPECT_EQ(table.Find(1)->NumFrames, 1);
    EXPECT_EQ(table.Find(2)->NumFrames, 0);
}

// Parsing ends at the terminating 0, so anything appended after it is never read.
TEST(GrhIndex, BytesAfterTheTerminatorAreIgnored)
{
    GrhTable table;
    EXPECT_TRUE(ParseGrhData(table, GrhDat().Still(1, 1, 0, 0, 50, 50).Bytes() + "junk", 5).Ok);
}

// LoadGrhTable takes LastGrh from Grh.ini and the records from Grh.dat in the given folder; the
// path is joined with no separator added. Either file missing gives the Grh 0 message.
TEST(GrhIndex, MissingFilesFailWithTheMessage)
{
    test::TempFolder dir;
    GrhTable table;
    GrhLoadResult r = LoadGrhTable(table, dir.Path());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, Error + "0");

    test::WriteBytes(dir.Path() + "Grh.ini", "[INIT]\nLastGrh=4\n");
    r = LoadGrhTable(table, dir.Path());
    EXPECT_FALSE(r.Ok); // Grh.dat missing
    EXPECT_EQ(r.Message, Error + "0");

    test::WriteBytes(dir.Path() + "Grh.dat", GrhDat().Still(3, 1, 0, 0, 50, 50).Bytes());
    r = LoadGrhTable(table, dir.Path());
    EXPECT_TRUE(r.Ok) << r.Message;
    // LastGrh comes from the ini (4), not from the highest record in the data (3).
    EXPECT_EQ(table.LastGrh(), 4);
    EXPECT_EQ(table.Find(3)->PixelWidth, 50);
}

// Grhs 1..3 are three side-by-side stills in file 1. Grh 4 cycles them at speed 2, and Grh 5
// cycles four frames at speed 7.
class GrhAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ParseGrhData(table, GrhDat()
                                            .Still(1, 1, 0, 0, 50, 50)
                                            .Still(2, 1, 50, 0, 50, 50)
                                            .Still(3, 1, 100, 0, 50, 50)
                                            .Anim(4, {1, 2, 3}, 2)
                                            .Anim(5, {1, 2, 3, 1}, 7)
                                            .Bytes(),
                                 10)
                        .Ok);
    }
    GrhTable table;
};

// The last argument picks the start mode: 2 starts only animations (Grh 5 starts, still Grh 2 does
// not), 1 always starts, and 0 never does. An animation's SpeedCounter is set to its Speed even
// when it is not started.
TEST_F(GrhAnimation, StartModes)
{
    GrhAnim a;
    InitGrhAnim(a, table, 5, ColourCodeText("01020304"), 2);
    EXPECT_EQ(a.Started, 1);
    EXPECT_EQ(a.FrameCounter, 1);
    EXPECT_EQ(a.SpeedCounter, 7);
    EXPECT_EQ(a.ColourCode.Text(), "01020304");
    InitGrhAnim(a, table, 2, ColourCodeText(), 2);
    EXPECT_EQ(a.Started, 0);
    EXPECT_EQ(a.SpeedCounter, 0);
    InitGrhAnim(a, table, 2, ColourCodeText(), 1);
    EXPECT_EQ(a.Started, 1);
    InitGrhAnim(a, table, 5, ColourCodeText(), 0);
    EXPECT_EQ(a.Started, 0);
    EXPECT_EQ(a.SpeedCounter, 7);
}

// With speed 2, frame 1 shows for the first draw only. After that each frame shows for two draws,
// and the cycle wraps from frame 3 back to frame 1.
TEST_F(GrhAnimation, SpeedTwoShowsEachFrameForTwoDraws)
{
    GrhAnim a;
    InitGrhAnim(a, table, 4, ColourCodeText(), 1);
    std::vector<int> shown;
    for (int i = 0; i < 8; ++i) {
        AdvanceGrhAnim(a, table);
        shown.push_back(CurrentFrameGrh(a, table));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 2, 3, 3, 1, 1, 2}));
}

// Advancing changes nothing while Started is 0, or while SpeedCounter is already 0.
TEST_F(GrhAnimation, NotStartedStillsAndZeroCountersStandStill)
{
    GrhAnim a;
    InitGrhAnim(a, table, 4, ColourCodeText(), 0);
    AdvanceGrhAnim(a, table);
    AdvanceGrhAnim(a, table);
    EXPECT_EQ(a.FrameCounter, 1);

    InitGrhAnim(a, table, 4, ColourCodeText(), 1);
    a.SpeedCounter = 0;
    AdvanceGrhAnim(a, table);
    EXPECT_EQ(a.FrameCounter, 1);

    // A still Grh is its own frame whatever the counter says.
    InitGrhAnim(a, table, 3, ColourCodeText(), 1);
    // For a still Grh, CurrentFrameGrh ignores the counter and returns the Grh's own number.
    a.FrameCounter = 2;
    EXPECT_EQ(CurrentFrameGrh(a, table), 3);
}

// CurrentFrameGrh returns 0 for a frame counter outside 1..NumFrames, and for any Grh that is not
// a loaded one. Here 9 is empty, 11 and 30000 are above LastGrh, and 0 and -1 are below 1.
TEST_F(GrhAnimation, UnknownGrhsAndFramesOutsideTheListGiveNothing)
{
    GrhAnim a;
    a.GrhIndex = 4;
    a.FrameCounter = 0; // set by hand, never set up
    EXPECT_EQ(CurrentFrameGrh(a, table), 0);
    a.FrameCounter = 4;
    EXPECT_EQ(CurrentFrameGrh(a, table), 0);
    a.FrameCounter = 3;
    EXPECT_EQ(CurrentFrameGrh(a, table), 3);
    for (int g : {0, -1, 9, 11, 30000}) {
        GrhAnim b;
        InitGrhAnim(b, table, static_cast<std::int16_t>(g), ColourCodeText(), 1);
        AdvanceGrhAnim(b, table);
        EXPECT_EQ(CurrentFrameGrh(b, table), 0) << g;
    }
}

} // namespace
} // namespace veyra
