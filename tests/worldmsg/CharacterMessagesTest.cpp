// The messages that place the user, make, change and remove characters and objects, and choose the
// place's music and sounds, driven through the dispatcher.
#include "WorldMsgFixture.h"

#include "audio/Wave.h"
#include "world/Movement.h"

namespace veyra {
namespace {

using test::WorldClient;
using test::WorldTables;

struct WorldMsgCharacters : ::testing::Test {
    test::SentMessages sent;
    WorldClient client{&sent};
    World& world = *client.world;

    void SetUp() override
    {
        // Body 1 gives every heading of walking and of sitting; body 2 only walking north.
        std::string bodies = "[BODY1]\r\n";
        for (int h = 1; h <= 6; ++h)
            bodies += "Walk" + std::to_string(h) + "=" + std::to_string(100 + h) + "\r\nSit" + std::to_string(h) +
                      "=" + std::to_string(200 + h) + "\r\n";
        bodies += "[BODY2]\r\nWalk1=301\r\n";
        test::WriteFile(client.app.Path() / "Body.dat", bodies);
        world.Bodies.SetFile(client.app.Folder() + "Body.dat");
    }
};

TEST_F(WorldMsgCharacters, MakeCharacterFillsTheSlotAndTheCell)
{
    client.Dispatch("MAC12,20,7,1,01020304,2.5");
    const CharacterSlot& slot = world.Chars[7];
    EXPECT_EQ(slot.Active, 1);
    EXPECT_EQ(slot.Pos, (WorldPos{12, 20}));
    EXPECT_EQ(slot.Heading, 2) << "the heading is a number field: 2.5 rounds to the even 2";
    EXPECT_EQ(slot.Action, ActionWalk);
    EXPECT_EQ(slot.Walk[3].GrhIndex, 103);
    EXPECT_EQ(slot.Walk[3].ColourCode.Text(), "01020304");
    EXPECT_EQ(world.Grid.Walk(12, 20).CharIndex, 7);
}

TEST_F(WorldMsgCharacters, UserCharacterPositionAndPlacement)
{
    client.Dispatch("MAC20,20,7,1,,4");
    client.Dispatch("SUC7");
    EXPECT_EQ(world.UserCharIndex, 7);
    EXPECT_EQ(world.UserX, 20);
    EXPECT_EQ(world.UserY, 20);

    // "SSP" moves only the view centre.
    client.Dispatch("SSP22,23");
    EXPECT_EQ(world.UserX, 22);
    EXPECT_EQ(world.UserY, 23);
    EXPECT_EQ(world.Chars[7].Pos, (WorldPos{20, 20}));
    EXPECT_EQ(world.Grid.Walk(20, 20).CharIndex, 7);

    // "SUP" puts the user there at once: the cell the user was recorded on is emptied, no slide starts.
    client.Dispatch("SSP20,20");
    client.Dispatch("SUP21,20");
    EXPECT_EQ(world.Grid.Walk(20, 20).CharIndex, 0);
    EXPECT_EQ(world.Grid.Walk(21, 20).CharIndex, 7);
    EXPECT_EQ(world.Chars[7].Pos, (WorldPos{21, 20}));
    EXPECT_EQ(world.UserX, 21);
    EXPECT_EQ(world.UserY, 20);
    EXPECT_EQ(world.Chars[7].Moving, 0);
    EXPECT_EQ(world.Chars[7].MoveOffsetX, 0);
    EXPECT_EQ(world.Chars[7].MoveOffsetY, 0);
    EXPECT_TRUE(sent.messages.empty());
}

TEST_F(WorldMsgCharacters, PlacementBeforeTheUserIsKnownTouchesNoSlot)
{
    // No "SUC" yet and no earlier position: nothing to empty, no slot to place.
    client.Dispatch("SUP10,10");
    EXPECT_EQ(world.UserX, 10);
    EXPECT_EQ(world.UserY, 10);
    EXPECT_EQ(world.Grid.Walk(10, 10).CharIndex, 0);
}

TEST_F(WorldMsgCharacters, ChangeBodyActionAndErase)
{
    client.Dispatch("MAC12,20,7,1,,4");
    client.Dispatch("CHC7,2,99887766,5");
    const CharacterSlot& slot = world.Chars[7];
    EXPECT_EQ(slot.Walk[1].GrhIndex, 301);
    EXPECT_EQ(slot.Walk[1].ColourCode.Text(), "99887766");
    EXPECT_EQ(slot.Walk[2].GrhIndex, 102) << "keys the new body does not give keep the old graphic";
    EXPECT_EQ(slot.Heading, 5);

    client.Dispatch("SCA7,9");
    EXPECT_EQ(slot.Action, ActionSit);

    client.Dispatch("ERC7");
    EXPECT_EQ(slot.Active, 0);
    EXPECT_EQ(world.Grid.Walk(12, 20).CharIndex, 0);
}

// Moves and actions whose fields are all plain numbers are read at once; any other text that means the
// same must do exactly the same, and one that does not hold must be dropped as its plain form is.
TEST_F(WorldMsgCharacters, MovesAndActionsDoTheSameInPlainAndOtherForms)
{
    struct Case {
        std::string plain;
        std::string other;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"MOC7,3,21,20", "MOC7.4,3,21,20", true},     // a lenient index
        {"MOC7,3,21,20", "MOC00007,2.6,21,20", true}, // five digits; a heading rounded
        {"MOC7,3,21,20", "MOC7,3,21,20,", true},      // a fifth, empty field is not looked at
        {"MOC7,300,21,20", "MOC7,299.6,21,20", false}, // no byte either way: dropped
        {"SCA7,9", "SCA00007,9.4", true},
        {"SCA7,256", "SCA7,255.5", false},
    };
    for (const Case& c : cases) {
        WorldClient a{nullptr};
        WorldClient b{nullptr};
        a.Dispatch("MAC20,20,7,1,,4");
        b.Dispatch("MAC20,20,7,1,,4");
        const WorldTables made = WorldTables::Of(*a.world);
        a.Dispatch(c.plain);
        b.Dispatch(c.other);
        EXPECT_TRUE(WorldTables::Of(*a.world) == WorldTables::Of(*b.world)) << c.other << " differs from " << c.plain;
        EXPECT_EQ(!(WorldTables::Of(*a.world) == made), c.changes) << c.plain;
    }
}

// The cells that hold the index: a character stands on exactly one cell, or on none once erased.
std::vector<WorldPos> CellsOf(const World& world, int index)
{
    std::vector<WorldPos> cells;
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x)
            if (world.Grid.Walk(x, y).CharIndex == index)
                cells.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    return cells;
}

TEST_F(WorldMsgCharacters, ACharacterMadeAgainElsewhereLeavesNoCopyBehind)
{
    client.Dispatch("MAC20,20,7,1,,4");
    client.Dispatch("SUC7");
    client.Dispatch("MAC20,19,5,1,,4");
    client.Dispatch("MAC30,30,5,1,,4");
    EXPECT_EQ(CellsOf(world, 5), (std::vector<WorldPos>{{30, 30}}));
    std::int16_t countdown = 0;
    EXPECT_TRUE(UserStep(world, HeadingNorth, countdown)) << "the cell the character left is free again";
    EXPECT_EQ(CellsOf(world, 7), (std::vector<WorldPos>{{20, 19}}));
}

// After each sequence every index stands where the table says, on one cell, or on none once erased. The
// user is 7 on (20, 20), a bystander 5 on (10, 10).
TEST_F(WorldMsgCharacters, PlacingAndErasingClearOnlyTheirOwnCell)
{
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::vector<std::pair<int, std::vector<WorldPos>>> expected;
    };
    const std::vector<Case> cases = {
        {"SUP after SSP moved the view centre", {"SSP22,23", "SUP21,20"}, {{7, {{21, 20}}}, {5, {{10, 10}}}}},
        {"SUP after the user was walked by MOC", {"MOC7,1,20,19", "SUP25,25"}, {{7, {{25, 25}}}, {5, {{10, 10}}}}},
        {"SUP with the view centre on a bystander", {"SSP10,10", "SUP21,20"}, {{7, {{21, 20}}}, {5, {{10, 10}}}}},
        {"ERC of a character whose cell another took", {"MAC10,10,6,1,,4", "ERC5"}, {{5, {}}, {6, {{10, 10}}}}},
    };
    for (const Case& c : cases) {
        WorldClient fresh{&sent};
        World& w = *fresh.world;
        w.Bodies.SetFile(client.app.Folder() + "Body.dat");
        for (const char* m : {"MAC20,20,7,1,,4", "SUC7", "MAC10,10,5,1,,4"})
            fresh.Dispatch(m);
        for (const std::string& m : c.messages)
            fresh.Dispatch(m);
        for (const auto& [index, cells] : c.expected)
            EXPECT_EQ(CellsOf(w, index), cells) << c.name << ": index " << index;
    }
}

TEST_F(WorldMsgCharacters, ObjectsOnTheGround)
{
    client.Dispatch("MOB55,01010101,12,20");
    const GrhAnim& object = world.Grid(12, 20).ObjGrh;
    EXPECT_EQ(object.GrhIndex, 55);
    EXPECT_EQ(object.ColourCode.Text(), "01010101");
    EXPECT_EQ(object.Started, 1);
    EXPECT_EQ(object.FrameCounter, 1);

    client.Dispatch("EOB12,20");
    EXPECT_EQ(object.GrhIndex, 0);
    EXPECT_FALSE(object.ColourCode.Recolours());
}

TEST_F(WorldMsgCharacters, MapNameIsTheWholeBody)
{
    client.Dispatch("SMNCrossing, North-East~Gate,2");
    EXPECT_EQ(client.protocol.MapName, "Crossing, North-East~Gate,2");
    EXPECT_EQ(client.ui.mapNames, (std::vector<std::string>{"Crossing, North-East~Gate,2"}));
}

TEST_F(WorldMsgCharacters, DoneSwitchingMapResumesDrawing)
{
    client.protocol.ChangingMap = true;
    client.Dispatch("DSMx");
    EXPECT_TRUE(client.protocol.ChangingMap) << "only the whole message DSM counts";
    client.Dispatch("DSM");
    EXPECT_FALSE(client.protocol.ChangingMap);
    EXPECT_TRUE(client.inGame);
}

// Each of these names an index, a cell or an integer that does not hold: the message changes nothing.
TEST_F(WorldMsgCharacters, BadFieldsDropTheWholeMessage)
{
    client.Dispatch("MAC20,20,7,1,,4");
    client.Dispatch("SUC7");
    client.Dispatch("MOB55,,12,20");
    const WorldTables before = WorldTables::Of(world);

    const std::vector<std::string> dropped = {
        "SUC0", "SUC10001", "SUC-3", "SUCabc", "SUC40000",
        "SSP0,5", "SSP51,5", "SSP5,0", "SSP5,52", "SSP5", "SSPx,5", "SSP5,5a", "SSP40000,5", "SSP,",
        "SUP0,5", "SUP51,5", "SUP5,52", "SUP5", "SUP5a,5", "SUP-1,5",
        "MAC0,5,8,1,,1", "MAC51,5,8,1,,1", "MAC5,52,8,1,,1", "MAC5,5,0,1,,1", "MAC5,5,10001,1,,1",
        "MAC5,5,8,x,,1", "MAC5,5,8a,1,,1", "MAC5,5,,1,,1", "MAC5,5,8,1,,300", "MAC5 5,5,8,1,,1",
        "ERC0", "ERC10001", "ERC", "ERC-7",
        "MOC0,1,21,20", "MOC10001,1,21,20", "MOC7,1,51,20", "MOC7,1,21,0", "MOC7,1,21x,20", "MOC7,300,21,20",
        "CHC0,1,,1", "CHC10001,1,,1", "CHC7,1,,256",
        "SCA0,9", "SCA10001,9", "SCA7,256",
        "MOB55,,0,5", "MOB55,,51,5", "MOB55,,5,52", "MOB99999,,5,5",
        "EOB0,5", "EOB51,5", "EOB12,52", "EOB12",
    };
    for (const std::string& message : dropped) {
        client.Dispatch(message);
        EXPECT_TRUE(WorldTables::Of(world) == before) << message << " changed the world";
    }
    EXPECT_TRUE(sent.messages.empty());
    client.Dispatch("SSP22,22");
    EXPECT_FALSE(WorldTables::Of(world) == before) << "a good message does show as a change";
}

TEST_F(WorldMsgCharacters, MusicAndAmbientSoundsGoToTheSoundModule)
{
    client.Dispatch("SMG2-5-6-7");
    EXPECT_EQ(client.audio.MusicMode, 2);
    EXPECT_EQ(client.audio.MusicPieces, (std::array<std::int16_t, 3>{5, 6, 7}));

    client.Dispatch("SWG20-3-4-9");
    EXPECT_EQ(client.audio.AmbientChance, 20);
    EXPECT_EQ(client.audio.AmbientSounds, (std::array<std::int16_t, 3>{3, 4, 9}));

    // A piece number beyond 16 bits drops the message.
    client.Dispatch("SMG1-70000-1-1");
    EXPECT_EQ(client.audio.MusicMode, 2);
}

class CountingDevice : public WaveDevice {
public:
    int created = 0;
    std::unique_ptr<SoundBuffer> CreateBuffer(int, const WaveData&) override
    {
        ++created;
        return std::make_unique<SilentBuffer>();
    }
    void SetVolume(int) override {}

private:
    struct SilentBuffer : SoundBuffer {
        void Play() override {}
        bool IsPlaying() const override { return true; }
    };
};

std::string Le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

TEST_F(WorldMsgCharacters, PlayWaveUnlessSoundIsOff)
{
    // 8-bit mono PCM, four samples.
    const std::string fmt = Le16(1) + Le16(1) + Le32(11025) + Le32(11025) + Le16(1) + Le16(8);
    const std::string body = "WAVEfmt " + Le32(16) + fmt + "data" + Le32(4) + std::string(4, '\x80');
    test::WriteFile(client.app.Path() / "Snd4.wav", "RIFF" + Le32(static_cast<unsigned>(body.size())) + body);
    auto device = std::make_unique<CountingDevice>();
    CountingDevice& counting = *device;
    client.audio.Device = std::move(device);

    client.Dispatch("PLW4");
    EXPECT_EQ(counting.created, 1);
    client.settings.NoSound = 1;
    client.Dispatch("PLW4");
    EXPECT_EQ(counting.created, 1);
}

} // namespace
} // namespace veyra
