// Character bodies from Body.dat and the colour code editor.
#include "world/Body.h"
#include "world/World.h"

#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace veyra {
namespace {

// Each test gets a fresh World whose Grh table holds stills 1 and 2 and animation 20 (frames 1 and
// 2, speed 3). Its Body.dat path lies in the test's own temporary folder.
class Bodies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ParseGrhData(world->Grh,
                                 test::GrhDat()
                                     .Still(1, 1, 0, 0, 50, 50)
                                     .Still(2, 1, 0, 0, 50, 50)
                                     .Anim(20, {1, 2}, 3)
                                     .Bytes(),
                                 100)
                        .Ok);
        path = dir.Path() + "Body.dat";
        // The file need not exist yet: every test writes it through WriteBodies before the first
        // body lookup.
        world->Bodies.SetFile(path);
    }
    void WriteBodies(const std::string& text)
    {
        test::WriteBytes(path, text);
        // Make sure the file's time moves even on a coarse clock.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++ticks));
    }

    test::TempFolder dir;
    std::string path;
    // Each write sets the file time one more second past now, so successive writes always get
    // strictly later times.
    int ticks = 0;
    std::unique_ptr<World> world = std::make_unique<World>();
};

TEST_F(Bodies, MakeCharFillsTheSetsAndPlacesTheCharacter)
{
    // Walk1 and Walk2 both name animation 20 and the other keys name stills. Keys left out, such
    // as Hit1 and Die4, are expected to stay 0.
    WriteBodies("[BODY7]\r\nWalk1=20\r\nWalk2=20\r\nWalk3=1\r\nWalk4=1\r\nWalk5=1\r\nWalk6=2\r\nHit3=2\r\nPSI6=1\r\n");
    CharacterSlot& s = world->Chars[500];
    s.Moving = 1;
    s.MoveOffsetX = 30;
    // The expectations tie the last two arguments to Action 1 and Heading 3. The slot's movement
    // fields are preset to show that MakeChar leaves them alone.
    ASSERT_TRUE(MakeChar(*world, 12, 30, 500, 7, ColourCodeText("05020304"), 1, 3));
    EXPECT_EQ(s.Active, 1);
    EXPECT_EQ(s.Heading, 3);
    EXPECT_EQ(s.Action, 1);
    EXPECT_EQ(s.Pos, (WorldPos{12, 30}));
    EXPECT_EQ(world->Grid.Walk(12, 30).CharIndex, 500);
    EXPECT_EQ(s.Moving, 1); // untouched
    EXPECT_EQ(s.MoveOffsetX, 30);
    EXPECT_EQ(s.Walk[1].GrhIndex, 20);
    EXPECT_EQ(s.Walk[1].Started, 0);      // bodies are set up not started
    // The 3 is animation 20's speed, loaded into the record although it is not started.
    EXPECT_EQ(s.Walk[1].SpeedCounter, 3); // even so the counter is loaded
    EXPECT_EQ(s.Walk[1].ColourCode.Text(), "05020304");
    EXPECT_EQ(s.Walk[6].GrhIndex, 2);
    EXPECT_EQ(s.Hit[3].GrhIndex, 2);
    EXPECT_EQ(s.PSI[6].GrhIndex, 1);
    EXPECT_EQ(s.Hit[1].GrhIndex, 0);
    EXPECT_EQ(s.Die[4].GrhIndex, 0);

    // The same Grh under two keys gives two records with their own state.
    s.Walk[1].FrameCounter = 2;
    // Walk[1] goes to 2 while Walk[2] stays at 1, so the records share no state.
    EXPECT_EQ(s.Walk[2].FrameCounter, 1);
}

TEST_F(Bodies, KeysTheNewBodyDoesNotGiveKeepTheOldGraphics)
{
    // Body 2 gives Die1=0, Sit1=-4 and an unreadable Stand1. The zero and the negative keep body
    // 1's records, while Stand1, which body 1 never set, stays 0.
    WriteBodies("[BODY1]\nWalk1=1\nDie1=1\nSit1=1\n[BODY2]\nWalk1=2\nDie1=0\nSit1=-4\nStand1=abc\n");
    SetCharBody(*world, 9, 1, ColourCodeText());
    world->Chars[9].Die[1].FrameCounter = 2;
    // The new colour code reaches only the records body 2 replaces. Die1 keeps its old,
    // non-recolouring code.
    SetCharBody(*world, 9, 2, ColourCodeText("11111111"));
    const CharacterSlot& s = world->Chars[9];
    EXPECT_EQ(s.Walk[1].GrhIndex, 2);
    EXPECT_EQ(s.Walk[1].ColourCode.Text(), "11111111");
    EXPECT_EQ(s.Die[1].GrhIndex, 1);        // 0 keeps the old record
    EXPECT_EQ(s.Die[1].FrameCounter, 2);    // untouched, frame state included
    EXPECT_FALSE(s.Die[1].ColourCode.Recolours());
    EXPECT_EQ(s.Sit[1].GrhIndex, 1);        // negative keeps it too
    EXPECT_EQ(s.Stand[1].GrhIndex, 0);
}

TEST_F(Bodies, ChangesToBodyDatAreSeenAndAMissingFileGivesNothing)
{
    WriteBodies("[BODY3]\nWalk1=1\n");
    SetCharBody(*world, 1, 3, ColourCodeText());
    EXPECT_EQ(world->Chars[1].Walk[1].GrhIndex, 1);
    WriteBodies("[BODY3]\nWalk1=2\n");
    // Waiting past FileCheckInterval lets the next lookup notice the changed file time and reread
    // Body.dat. After removal, the next lookup finds no body and leaves the graphic at 0.
    std::this_thread::sleep_for(BodyDefinitions::FileCheckInterval + std::chrono::milliseconds(20));
    SetCharBody(*world, 2, 3, ColourCodeText());
    EXPECT_EQ(world->Chars[2].Walk[1].GrhIndex, 2);
    std::filesystem::remove(path);
    std::this_thread::sleep_for(BodyDefinitions::FileCheckInterval + std::chrono::milliseconds(20));
    SetCharBody(*world, 3, 3, ColourCodeText());
    EXPECT_EQ(world->Chars[3].Walk[1].GrhIndex, 0);
}

TEST_F(Bodies, OutsideTheTablesNothingIsWritten)
{
    WriteBodies("[BODY3]\nWalk1=1\n");
    // X 0, y 52, character 0 and character 10001 are each refused, and the checks below show none
    // of them wrote the slot or the grid.
    EXPECT_FALSE(MakeChar(*world, 0, 10, 5, 3, ColourCodeText(), 1, 1));
    EXPECT_FALSE(MakeChar(*world, 10, 52, 5, 3, ColourCodeText(), 1, 1));
    EXPECT_FALSE(MakeChar(*world, 10, 10, 0, 3, ColourCodeText(), 1, 1));
    EXPECT_FALSE(MakeChar(*world, 10, 10, 10001, 3, ColourCodeText(), 1, 1));
    EXPECT_EQ(world->Chars[5].Active, 0);
    EXPECT_EQ(world->Grid.Walk(10, 10).CharIndex, 0);
    SetCharBody(*world, -1, 3, ColourCodeText()); // no effect, no crash
}

TEST(ColourCode, SetColourCodePart)
{
    const struct {
        const char* code;
        int part;
        int value;
        const char* result;
    } cases[] = {
        {"01020304", 2, 7, "01070304"},   {"01020304", 4, 11, "01020311"},  {"01020304", 1, 5, "05020304"},
        {"01020304", 3, 10, "01021004"},  {"00000000", 1, 0, "00000000"},   {"01020304", 2, 100, "011000304"},
        {"01020304", 5, 9, "01020304"},   {"01020304", 0, 9, "01020304"},   {"", 1, 3, "03"},
        {"0102", 4, 6, "010206"},
    };
    // Codes are handled as two-character parts 1 to 4. For example, part 2 set to 7 turns
    // "01020304" into "01070304". A value of 100 writes three digits and gives nine characters.
    // Parts 0 and 5 change nothing, and parts past a short code's end are appended, as with "0102"
    // and part 4 giving "010206".
    for (const auto& c : cases)
        EXPECT_EQ(SetColourCodePart(c.code, c.part, static_cast<std::int16_t>(c.value)), c.result)
            << c.code << " part " << c.part << " value " << c.value;
    // A code that grew to nine characters is drawn with the graphic's own colours.
    EXPECT_FALSE(ColourCodeText(SetColourCodePart("01020304", 2, 100)).Recolours());
}

} // namespace
} // namespace veyra
