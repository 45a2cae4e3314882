// Map changes and downloads over a real loopback connection: what the client answers, what it stores
// and what it refuses.
#include "WorldMsgFixture.h"

#include "net/MapTransfer.h"
#include "shell/Ini.h"

#include <algorithm>
#include <array>
#include <functional>

namespace veyra {
namespace {

namespace fs = std::filesystem;

std::string Le16(int v)
{
    const auto u = static_cast<std::uint16_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// A whole map as the server sends it cell by cell, and the file the client is to store from it.
struct MapScript {
    int version = 0;
    int overlayEven = 0;
    int overlayOdd = 0;
    std::vector<std::string> cells; // "CMT" bodies
    std::string fileBytes;

    static MapScript Make(int version, int overlayEven, int overlayOdd, int seed)
    {
        MapScript m{version, overlayEven, overlayOdd, {}, {}};
        m.fileBytes = Le16(overlayEven) + Le16(overlayOdd) + Le16(version) + Le16(0) + Le16(0);
        for (int y = 1; y <= MapHeight; ++y) {
            for (int x = 1; x <= MapWidth; ++x) {
                const int blocked = (x + 2 * y + seed) % 3;
                std::array<int, 5> layers{100 + x + seed, 0, 0, 0, 0};
                if ((x * y) % 4 == 0)
                    layers[1] = 200 + y;
                if (x == y)
                    layers[3] = 977;
                if ((x + y) % 7 == 0)
                    layers[4] = 500 + x + y;
                std::string text = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(blocked);
                for (int l = 0; l < 5; ++l)
                    if (layers[static_cast<std::size_t>(l)] != 0)
                        text += "," + std::to_string(l + 1) + std::to_string(layers[static_cast<std::size_t>(l)]);
                m.cells.push_back(text);
                m.fileBytes.push_back(static_cast<char>(blocked));
                for (const int grh : layers)
                    m.fileBytes += Le16(grh);
            }
        }
        return m;
    }
};

std::string ReadFile(const fs::path& path)
{
    std::string bytes;
    ReadWholeFile(path.string(), bytes);
    return bytes;
}

std::vector<fs::path> FilesUnder(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct WorldMsgMapTransfer : ::testing::Test {
    test::LoopbackWorldClient loop;
    test::WorldClient& client = loop.client;
    World& world = *loop.client.world;

    void SetUp() override { ASSERT_TRUE(loop.LogIn()); }

    std::string MapsFolder() const { return client.settings.MapsFolder; }

    // Drives "SCM" and, once the client asks with "RMU", the whole download up to its "DLM".
    void Download(const std::string& mapText, int endMapNum, const MapScript& map)
    {
        const std::size_t before = loop.Sent().size();
        loop.server.Send("SCM" + mapText + "," + std::to_string(map.version));
        ASSERT_TRUE(loop.WaitForSent(before + 1));
        ASSERT_EQ(loop.Sent().back(), "RMU" + mapText);
        loop.server.Send("SMT" + std::to_string(map.version) + "-" + std::to_string(map.overlayEven) + "-" +
                         std::to_string(map.overlayOdd));
        for (const std::string& cell : map.cells)
            loop.server.Send("CMT" + cell);
        loop.server.Send("EMT" + std::to_string(endMapNum));
        ASSERT_TRUE(loop.WaitForSent(before + 1 + map.cells.size() + 1));
        ASSERT_EQ(loop.Sent().back(), "DLM");
    }
};

TEST_F(WorldMsgMapTransfer, FullDownloadIsAnsweredStoredAndLoaded)
{
    const MapScript map = MapScript::Make(7, 11, 12, 0);
    ASSERT_NO_FATAL_FAILURE(Download("5", 5, map));

    std::vector<std::string> expected{"RMU5"};
    expected.insert(expected.end(), 2550, "RNT");
    expected.push_back("DLM");
    EXPECT_EQ(loop.Sent(), expected);

    const std::string stored = ReadFile(fs::path(MapsFolder()) / "Map5.map");
    ASSERT_EQ(stored.size(), 28060u);
    EXPECT_EQ(stored.substr(6, 4), std::string(4, '\0'));
    EXPECT_TRUE(stored == map.fileBytes) << "every cell is stored as it was sent";

    // The stored map is the one now in the grid; the download label is gone and drawing waits for "DSM".
    EXPECT_EQ(world.CurrentMap, 5);
    EXPECT_EQ(world.MapVersion, 7);
    EXPECT_EQ(world.MapOverlayEven.GrhIndex, 11);
    EXPECT_EQ(world.Grid(20, 20).Layer(4).GrhIndex, 977);
    EXPECT_EQ(world.Grid.Walk(7, 7).Blocked, (7 + 14) % 3);
    EXPECT_FALSE(client.ui.downloadLabelVisible);
    ASSERT_FALSE(client.ui.downloadLabelTexts.empty());
    EXPECT_EQ(client.ui.downloadLabelTexts.back(), "Downloading New Map: 100%");
    EXPECT_TRUE(client.protocol.ChangingMap);
    EXPECT_FALSE(client.inGame);

    ASSERT_TRUE(loop.SendAndWait({"DSM"}, [&] { return client.inGame; }));
    EXPECT_FALSE(client.protocol.ChangingMap);
}

TEST_F(WorldMsgMapTransfer, CurrentStoredMapIsLoadedWithoutAsking)
{
    const MapScript map = MapScript::Make(9, 0, 0, 1);
    test::WriteFile(fs::path(MapsFolder()) / "Map4.map", map.fileBytes);
    client.inGame = true;

    loop.server.Send("SCM4,9");
    ASSERT_TRUE(loop.WaitForSent(1));
    EXPECT_EQ(loop.Sent(), (std::vector<std::string>{"DLM"}));
    EXPECT_EQ(world.CurrentMap, 4);
    EXPECT_EQ(world.Grid(3, 2).Layer(1).GrhIndex, 100 + 3 + 1);
    EXPECT_FALSE(client.inGame);
    EXPECT_TRUE(client.protocol.ChangingMap);

    // Another version is asked for; the stored copy stays until a download replaces it.
    loop.server.Send("SCM4,10");
    ASSERT_TRUE(loop.WaitForSent(2));
    EXPECT_EQ(loop.Sent().back(), "RMU4");
    EXPECT_TRUE(ReadFile(fs::path(MapsFolder()) / "Map4.map") == map.fileBytes);
}

TEST_F(WorldMsgMapTransfer, ShortOrMissingCopiesAreAskedFor)
{
    const MapScript map = MapScript::Make(9, 0, 0, 1);
    test::WriteFile(fs::path(MapsFolder()) / "Map4.map", map.fileBytes.substr(0, 28059));
    fs::create_directory(fs::path(MapsFolder()) / "Map6.map");
    for (const char* scm : {"SCM4,9", "SCM6,0", "SCM8,0"})
        loop.server.Send(scm);
    ASSERT_TRUE(loop.WaitForSent(3));
    EXPECT_EQ(loop.Sent(), (std::vector<std::string>{"RMU4", "RMU6", "RMU8"}));
    EXPECT_EQ(world.CurrentMap, 0);
}

TEST_F(WorldMsgMapTransfer, LeadingZerosNameTheMapByItsValue)
{
    // Map 7 is stored and current: "007" checks and loads that same file.
    const MapScript v1 = MapScript::Make(1, 0, 0, 0);
    test::WriteFile(fs::path(MapsFolder()) / "Map7.map", v1.fileBytes);
    loop.server.Send("SCM007,1");
    ASSERT_TRUE(loop.WaitForSent(1));
    EXPECT_EQ(loop.Sent(), (std::vector<std::string>{"DLM"}));
    EXPECT_EQ(world.CurrentMap, 7);

    // Another version is asked for under the text as sent, and stored where the next "007" looks.
    const MapScript v2 = MapScript::Make(2, 0, 0, 1);
    ASSERT_NO_FATAL_FAILURE(Download("007", 7, v2));
    EXPECT_TRUE(ReadFile(fs::path(MapsFolder()) / "Map7.map") == v2.fileBytes);
    EXPECT_FALSE(fs::exists(fs::path(MapsFolder()) / "Map007.map"));
    const std::size_t before = loop.Sent().size();
    loop.server.Send("SCM007,2");
    ASSERT_TRUE(loop.WaitForSent(before + 1));
    EXPECT_EQ(loop.Sent().back(), "DLM");
}

// An installed game reads the maps that came with its data, but the player's downloaded copy of a map comes
// first, current or not, and downloads go to the player's folder only.
TEST_F(WorldMsgMapTransfer, ThePlayersDownloadedMapComesBeforeTheSharedOne)
{
    const test::TempFolder shared;
    client.settings.SharedMapsFolder = shared.Folder();
    const MapScript sharedFour = MapScript::Make(9, 0, 0, 1);
    const MapScript sharedFive = MapScript::Make(3, 0, 0, 2);
    const MapScript ownFive = MapScript::Make(4, 0, 0, 3);
    test::WriteFile(shared.Path() / "Map4.map", sharedFour.fileBytes);
    test::WriteFile(shared.Path() / "Map5.map", sharedFive.fileBytes);
    test::WriteFile(fs::path(MapsFolder()) / "Map5.map", ownFive.fileBytes);
    const std::vector<fs::path> sharedFiles = FilesUnder(shared.Path());

    // Only the shared copy: loaded from there, nothing asked for or written.
    loop.server.Send("SCM4,9");
    ASSERT_TRUE(loop.WaitForSent(1));
    EXPECT_EQ(loop.Sent().back(), "DLM");
    EXPECT_EQ(world.CurrentMap, 4);
    EXPECT_EQ(world.Grid(3, 2).Layer(1).GrhIndex, 100 + 3 + 1);
    EXPECT_FALSE(fs::exists(fs::path(MapsFolder()) / "Map4.map"));

    // Both: the player's copy is the one loaded.
    loop.server.Send("SCM5,4");
    ASSERT_TRUE(loop.WaitForSent(2));
    EXPECT_EQ(loop.Sent().back(), "DLM");
    EXPECT_EQ(world.Grid(3, 2).Layer(1).GrhIndex, 100 + 3 + 3);

    // The player's copy is out of date: it is downloaded again although the shared one is current, and the
    // download replaces the player's copy only.
    const MapScript newFive = MapScript::Make(3, 0, 0, 4);
    ASSERT_NO_FATAL_FAILURE(Download("5", 5, newFive));
    EXPECT_TRUE(ReadFile(fs::path(MapsFolder()) / "Map5.map") == newFive.fileBytes);
    EXPECT_TRUE(ReadFile(shared.Path() / "Map5.map") == sharedFive.fileBytes);
    EXPECT_EQ(FilesUnder(shared.Path()), sharedFiles);
}

// When the downloaded map cannot be written, the grid shows it all the same, set up as a load would, the
// chat says so once, and the next visit asks for it again. Each case gives the maps folder a shape that
// refuses the write even to root.
TEST_F(WorldMsgMapTransfer, AMapThatCannotBeStoredIsStillTheOneShown)
{
    const fs::path maps = MapsFolder();
    const MapScript older = MapScript::Make(3, 0, 0, 1);
    const MapScript map = MapScript::Make(7, 11, 12, 0);
    struct Case {
        const char* name;
        std::function<std::string()> shape; // makes the shape, answers the maps folder to use
    };
    const std::vector<Case> cases = {
        {"a file where the maps folder should be",
         [&] {
             test::WriteFile(maps / "blocked", "not a folder");
             return (maps / "blocked").string() + "/";
         }},
        {"a folder with files in it where the map file should be",
         [&] {
             fs::create_directories(maps / "dir" / "Map5.map" / "inside");
             return (maps / "dir").string() + "/";
         }},
        {"an older copy in a folder so deep that no temporary file fits beside it",
         [&] {
             // The map's own path fits the system's limit of 4096 bytes; the same path with the six-letter
             // suffix of a temporary file does not.
             fs::path deep = maps / "deep";
             const std::size_t length = 4090 - 1 - std::string("Map5.map").size();
             while (deep.string().size() < length) {
                 const std::size_t room = length - deep.string().size() - 1;
                 deep /= std::string(room >= 202 ? 200 : room, 'd');
             }
             fs::create_directories(deep);
             EXPECT_EQ((deep / "Map5.map").string().size(), 4090u);
             test::WriteFile(deep / "Map5.map", older.fileBytes);
             return deep.string() + "/";
         }},
    };
    for (const Case& c : cases) {
        client.settings.MapsFolder = c.shape();
        client.ui.chatLines.clear();
        const std::size_t before = loop.Sent().size();
        ASSERT_NO_FATAL_FAILURE(Download("5", 5, map)) << c.name;
        EXPECT_EQ(world.CurrentMap, 5) << c.name;
        EXPECT_EQ(world.MapVersion, 7) << c.name;
        EXPECT_EQ(world.MapOverlayEven.GrhIndex, 11) << c.name;
        EXPECT_EQ(world.Grid(3, 2).Layer(1).GrhIndex, 100 + 3) << c.name << ": the download, not the older copy";
        EXPECT_EQ(world.Grid(20, 20).Layer(4).GrhIndex, 977) << c.name;
        const std::vector<test::ChatLine> told = client.ui.chatLines;
        ASSERT_EQ(told.size(), 1u) << c.name;
        EXPECT_EQ(told[0].text, MapNotSavedText) << c.name;

        // The next visit cannot find the map and asks for it again.
        loop.server.Send("SCM5,7");
        ASSERT_TRUE(loop.WaitForSent(before + 2 + map.cells.size() + 1)) << c.name;
        EXPECT_EQ(loop.Sent().back(), "RMU5") << c.name;
    }
}

TEST_F(WorldMsgMapTransfer, LastMapOnlyGrows)
{
    client.settings.LastMap = 12;
    const std::string mapDat = client.app.Folder() + "Map.dat";

    ASSERT_NO_FATAL_FAILURE(Download("3", 3, MapScript::Make(1, 0, 0, 0)));
    EXPECT_EQ(client.settings.LastMap, 12);
    EXPECT_EQ(GetSetting(mapDat, "INIT", "LastMap"), "12");

    ASSERT_NO_FATAL_FAILURE(Download("15", 15, MapScript::Make(1, 0, 0, 2)));
    EXPECT_EQ(client.settings.LastMap, 15);
    EXPECT_EQ(GetSetting(mapDat, "INIT", "LastMap"), "15");
    EXPECT_TRUE(fs::exists(fs::path(MapsFolder()) / "Map3.map"));
    EXPECT_TRUE(fs::exists(fs::path(MapsFolder()) / "Map15.map"));
}

TEST_F(WorldMsgMapTransfer, HostileMapTextsAreIgnoredWhole)
{
    const std::vector<fs::path> before = FilesUnder(client.app.Path());

    for (const char* scm : {"SCM../x,1", "SCM/tmp/x,1", "SCM..,1", "SCM,1", "SCM-1,1", "SCM 7,1", "SCM7 ,1",
                            "SCM7a,1", "SCM+7,1", "SCM7.0,1", "SCM\\x,1", "SCM"})
        loop.server.Send(scm);
    // A good message after them shows that they have all been handled.
    ASSERT_TRUE(loop.SendAndWait({"SMNDone"}, [&] { return !client.ui.mapNames.empty(); }));

    EXPECT_TRUE(loop.Sent().empty());
    EXPECT_FALSE(client.protocol.ChangingMap);
    EXPECT_EQ(FilesUnder(client.app.Path()), before);
}

TEST_F(WorldMsgMapTransfer, CellsOutsideTheGridAreDroppedButAnswered)
{
    client.protocol.ChangingMap = true;
    const test::WorldTables before = test::WorldTables::Of(world);
    const std::vector<std::string> bad = {"CMT0,5,1,1305", "CMT51,5,1", "CMT5,0,1", "CMT5,52,1,2100",
                                          "CMTx,5,1",       "CMT5",      "CMT",     "CMT-1,-1,1"};
    for (const std::string& m : bad)
        loop.server.Send(m);
    ASSERT_TRUE(loop.WaitForSent(bad.size()));
    EXPECT_EQ(loop.Sent(), std::vector<std::string>(bad.size(), "RNT"));
    EXPECT_TRUE(test::WorldTables::Of(world) == before);
    EXPECT_TRUE(client.ui.downloadLabelTexts.empty());

    // A layer number outside 1..5 skips only that field.
    loop.server.Send("CMT5,5,1,6123,2100,0999");
    ASSERT_TRUE(loop.WaitForSent(bad.size() + 1));
    EXPECT_EQ(world.Grid.Walk(5, 5).Blocked, 1);
    EXPECT_EQ(world.Grid(5, 5).Layer(2).GrhIndex, 100);
}

TEST_F(WorldMsgMapTransfer, ProgressFollowsTheRowDuringAMapChange)
{
    loop.server.Send("CMT10,20,1,1305,4977"); // no map change: stored, no caption
    ASSERT_TRUE(loop.WaitForSent(1));
    EXPECT_TRUE(client.ui.downloadLabelTexts.empty());
    EXPECT_EQ(world.Grid.Walk(10, 20).Blocked, 1);
    EXPECT_EQ(world.Grid(10, 20).Layer(1).GrhIndex, 305);
    EXPECT_EQ(world.Grid(10, 20).Layer(4).GrhIndex, 977);

    loop.server.Send("SCM2,1");
    loop.server.Send("SMT1-0-0");
    ASSERT_TRUE(loop.WaitForSent(2));
    EXPECT_TRUE(client.ui.downloadLabelVisible);
    EXPECT_EQ(world.Grid(10, 20).Layer(1).GrhIndex, 0) << "the header clears the grid";
    loop.server.Send("CMT10,20,1,1305,4977");
    loop.server.Send("CMT10,51,0");
    ASSERT_TRUE(loop.WaitForSent(4));
    EXPECT_EQ(client.ui.downloadLabelTexts,
              (std::vector<std::string>{"Downloading New Map: 39%", "Downloading New Map: 100%"}));
}

TEST_F(WorldMsgMapTransfer, CharacterMessagesDuringAMapChangeAreDropped)
{
    const MapScript map = MapScript::Make(3, 0, 0, 0);
    test::WriteFile(fs::path(MapsFolder()) / "Map2.map", map.fileBytes);
    loop.server.Send("SCM2,3");
    loop.server.Send("MAC20,20,7,1,,4");
    loop.server.Send("SUC7");
    ASSERT_TRUE(loop.SendAndWait({"SMNField"}, [&] { return !client.ui.mapNames.empty(); }));
    EXPECT_EQ(world.Chars[7].Active, 0);
    EXPECT_EQ(world.Grid.Walk(20, 20).CharIndex, 0);

    ASSERT_TRUE(loop.SendAndWait({"DSM", "MAC20,20,7,1,,4"}, [&] { return world.Chars[7].Active == 1; }));
    EXPECT_EQ(world.Grid.Walk(20, 20).CharIndex, 7);
}

TEST_F(WorldMsgMapTransfer, PlacingDoesNotWalkButMovingDoes)
{
    const MapScript map = MapScript::Make(3, 0, 0, 0);
    test::WriteFile(fs::path(MapsFolder()) / "Map2.map", map.fileBytes);
    ASSERT_TRUE(loop.SendAndWait({"SCM2,3", "DSM", "MAC20,20,7,1,,4", "SUC7"},
                                 [&] { return world.UserCharIndex == 7; }));
    // The walk below crosses open ground.
    for (const int x : {20, 21, 22})
        world.Grid.Walk(x, 20).Blocked = 0;

    ASSERT_TRUE(loop.SendAndWait({"SUP21,20"}, [&] { return world.UserX == 21; }));
    const CharacterSlot& user = world.Chars[7];
    EXPECT_EQ(user.Moving, 0);
    EXPECT_EQ(user.MoveOffsetX, 0);
    EXPECT_EQ(user.MoveOffsetY, 0);
    EXPECT_EQ(world.Grid.Walk(20, 20).CharIndex, 0);
    EXPECT_EQ(world.Grid.Walk(21, 20).CharIndex, 7);

    // "MOC" for the user's own index slides it: from (21, 20) to (22, 20) only the signs count, north-east.
    ASSERT_TRUE(loop.SendAndWait({"MOC7,3,22,20"}, [&] { return world.Chars[7].Pos.X == 22; }));
    EXPECT_EQ(user.Moving, 1);
    EXPECT_EQ(user.Heading, HeadingNorthEast);
    EXPECT_EQ(user.MoveOffsetX, 50);
    EXPECT_EQ(user.MoveOffsetY, -25);
    EXPECT_EQ(world.Grid.Walk(21, 20).CharIndex, 0);
    EXPECT_EQ(world.Grid.Walk(22, 20).CharIndex, 7);

    // A move onto an occupied cell leaves the character where it is, with the heading the server sent.
    ASSERT_TRUE(loop.SendAndWait({"MAC23,20,8,1,,4", "MOC7,5,23,20"}, [&] { return user.Heading == 5; }));
    EXPECT_EQ(user.Pos, (WorldPos{22, 20}));
    EXPECT_EQ(world.Grid.Walk(23, 20).CharIndex, 8);

    // A move for a slot that was never made has nobody to move.
    ASSERT_TRUE(loop.SendAndWait({"MOC9,1,30,30", "SMNx"}, [&] { return !client.ui.mapNames.empty(); }));
    EXPECT_EQ(world.Grid.Walk(30, 30).CharIndex, 0);
}

} // namespace
} // namespace veyra
