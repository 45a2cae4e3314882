/*
 * Tests world loading through LoadWorld, which reads World.ini and the map files under Maps and
 * either returns a WorldDef or leaves it empty and fills an error text. Each test builds a folder
 * in a TempFolder, often starting from WriteTestWorld and then spoiling one part with
 * WriteSetting, WriteFileAtomically or a file removal. LoadFrom gathers the result, the error text
 * and every reported log line into one Loaded value, and Logged searches those lines. The checks
 * cover a full read, the exact map file size, dropping of bad records, defaults and numbering
 * gaps, and the fallbacks when maps are missing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DevWorld.h"
#include "shell/Ini.h"

namespace veyra::devserver::test {
namespace {

// One load's outcome: world is empty when the load was refused, and error then says why; log holds
// every line the loader reported, in order, including lines about dropped records in a load that
// succeeded.
struct Loaded {
    std::optional<WorldDef> world;
    std::string error;
    std::vector<std::string> log;
};

Loaded LoadFrom(const std::string& folder)
{
    Loaded l;
    // The lambda appends into l.log, so the reported lines end up in the same Loaded value that is
    // returned.
    l.world = LoadWorld(folder, [&](const std::string& line) { l.log.push_back(line); }, l.error);
    return l;
}

bool Logged(const Loaded& l, const std::string& part)
{
    for (const std::string& line : l.log)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(WorldData, ReadsTheTestWorld)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    const Loaded l = LoadFrom(folder.Path());
    ASSERT_TRUE(l.world) << l.error;
    const WorldDef& w = *l.world;
    // The streamed front() is only evaluated when the expectation fails, that is when the log is
    // not empty.
    EXPECT_TRUE(l.log.empty()) << l.log.front();
    EXPECT_EQ(w.startMap, 1);
    EXPECT_EQ(w.start, (Cell{25, 25}));
    EXPECT_EQ(w.bodies, (std::array<std::int16_t, 4>{11, 12, 13, 14}));
    EXPECT_EQ(w.sndBuy, 5);
    ASSERT_EQ(w.maps.size(), 2u);
    const MapDef& town = w.maps.at(1);
    EXPECT_EQ(town.name, "Town");
    EXPECT_EQ(town.file.version, 3);
    // TestMap blocks (20,20) and puts 7 in the third layer of (5,5); the download test checks the
    // same cells in its CMT messages.
    EXPECT_TRUE(town.file.Blocked({20, 20}));
    EXPECT_EQ(town.file.At({5, 5}).layers[2], 7);
    EXPECT_EQ(town.musicMode, 1);
    EXPECT_EQ(town.ambient, (std::array<std::int16_t, 3>{6, 7, 0}));
    ASSERT_EQ(town.exits.size(), 1u);
    EXPECT_EQ(town.exits[0].at, (Cell{30, 30}));
    EXPECT_EQ(town.exits[0].toMap, 2);
    EXPECT_EQ(w.objects.at(3).colour, "01020304");
    EXPECT_EQ(w.objects.at(1).kind, 1);
    ASSERT_EQ(w.npcs.size(), 1u);
    EXPECT_TRUE(w.npcs[0].wander);
    ASSERT_EQ(w.merchants.size(), 1u);
    ASSERT_EQ(w.merchants[0].goods.size(), 2u);
    EXPECT_EQ(w.merchants[0].goods[1].obj, 3);
    EXPECT_EQ(w.merchants[0].goods[1].amount, 50);
    EXPECT_EQ(w.ground.size(), 2u);
    EXPECT_EQ(w.arenaMap, 2);
    EXPECT_FALSE(w.motd.empty());
}

TEST(WorldData, MapFilesMustHaveTheClientsExactSize)
{
    const std::string bytes = SerializeMapFile(TestMap(1));
    // Files must have exactly this size: one byte short, one byte extra and an empty string are
    // all refused below.
    ASSERT_EQ(bytes.size(), 28060u);
    EXPECT_EQ(bytes.substr(6, 4), std::string(4, '\0'));
    const auto back = ParseMapFile(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, 3);
    EXPECT_EQ(back->At({5, 5}).layers[2], 7);
    // (50,51) is the last cell of the grid, so this shows the round trip reaches the end of the
    // file.
    EXPECT_EQ(back->At({50, 51}).layers[0], 100);
    EXPECT_FALSE(ParseMapFile(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(ParseMapFile(bytes + "x"));
    EXPECT_FALSE(ParseMapFile(""));
}

TEST(WorldData, BadRecordsAreDroppedAndTheRestLoads)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    const std::string ini = folder.File("World.ini");
    // Each line below spoils one record.
    WriteSetting(ini, "OBJ2", "Name", "Vest, heavy");       // a comma would split the messages
    WriteSetting(ini, "NPC1", "Map", "9");                  // no such map
    // Dropped because its object is gone, not because of anything in its own section.
    WriteSetting(ini, "GROUND1", "Obj", "2");               // the object was dropped
    WriteSetting(ini, "GROUND2", "X", "77");                // outside the grid
    // Of 1,2,x,3 only 1 survives: 2 names the spoiled OBJ2, x is not a number and 3 names OBJ3,
    // which the bad colour below removes.
    WriteSetting(ini, "MERCHANT1", "Goods", "1,2,x,3");     // entries 2 and 3 are bad
    WriteSetting(ini, "MERCHANT1", "Amounts", "2,1,1,50");
    WriteSetting(ini, "MAP1", "Exit2", "1,2,3");            // too few numbers
    // Both spoiled exits are dropped, so map 1 keeps its single exit from the test world.
    WriteSetting(ini, "MAP1", "Exit3", "31,31,8,5,5");      // to a map that does not exist
    WriteSetting(ini, "OBJ3", "Colour", "01-02");           // not a colour code
    const Loaded l = LoadFrom(folder.Path());
    ASSERT_TRUE(l.world) << l.error;
    const WorldDef& w = *l.world;
    EXPECT_EQ(w.objects.count(2), 0u);
    EXPECT_EQ(w.objects.count(3), 0u);
    EXPECT_EQ(w.objects.count(1), 1u);
    EXPECT_TRUE(w.npcs.empty());
    EXPECT_TRUE(w.ground.empty());
    ASSERT_EQ(w.merchants.size(), 1u);
    ASSERT_EQ(w.merchants[0].goods.size(), 1u); // only the rifle is left
    EXPECT_EQ(w.merchants[0].goods[0].obj, 1);
    EXPECT_EQ(w.maps.at(1).exits.size(), 1u);
    EXPECT_TRUE(Logged(l, "[OBJ2]"));
    EXPECT_TRUE(Logged(l, "[NPC1]"));
    EXPECT_TRUE(Logged(l, "Exit2"));
    // The dropped exit is reported by the map it leads to, as this text shows.
    EXPECT_TRUE(Logged(l, "missing map 8"));
}

TEST(WorldData, MissingKeysGetDefaultsAndNumberingStopsAtAGap)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.File("Maps"));
    WriteFileAtomically(folder.File("Maps/Map1.map"), SerializeMapFile(TestMap(1)));
    // OBJ2 is missing, so loading stops before OBJ3; NPC1 names only a name, so everything else
    // comes from defaults.
    WriteFileAtomically(folder.File("World.ini"),
                        "[MAP1]\nVersion=3\n[OBJ1]\nGrh=5\n[OBJ3]\nName=Unreachable\n[NPC1]\nName=Idle\n");
    const Loaded l = LoadFrom(folder.Path());
    ASSERT_TRUE(l.world) << l.error;
    EXPECT_EQ(l.world->startMap, 1);
    EXPECT_EQ(l.world->start, (Cell{25, 25}));
    // A map without a Name gets its number as a name, and an object without one gets "Object" and
    // its number.
    EXPECT_EQ(l.world->maps.at(1).name, "Map 1");
    EXPECT_EQ(l.world->objects.size(), 1u); // OBJ3 follows a gap
    EXPECT_EQ(l.world->objects.at(1).name, "Object 1");
    ASSERT_EQ(l.world->npcs.size(), 1u);
    EXPECT_FALSE(l.world->npcs[0].wander);
    // With no position given, the character stands on the start cell.
    EXPECT_EQ(l.world->npcs[0].at, (Cell{25, 25}));
    EXPECT_EQ(l.world->arenaMap, 0);
}

TEST(WorldData, RefusesAWorldWithoutAUsableMap)
{
    TempFolder folder;
    EXPECT_FALSE(LoadFrom(folder.Path()).world); // no World.ini at all

    WriteTestWorld(folder.Path());
    // Map 1 is cut short and map 2 is missing.
    WriteFileAtomically(folder.File("Maps/Map1.map"), std::string(100, '\0'));
    std::filesystem::remove(folder.File("Maps/Map2.map"));
    const Loaded l = LoadFrom(folder.Path());
    EXPECT_FALSE(l.world);
    EXPECT_NE(l.error.find("no map"), std::string::npos) << l.error;
    // The cut map is reported with its actual size.
    EXPECT_TRUE(Logged(l, "100 bytes"));
}

TEST(WorldData, AMapFileWithANegativeVersionIsDropped)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    MapFileData arena = TestMap(2);
    // The rest of the map is left intact, so only the version causes the drop.
    arena.version = -1;
    ASSERT_TRUE(WriteFileAtomically(folder.File("Maps/Map2.map"), SerializeMapFile(arena)));
    const Loaded l = LoadFrom(folder.Path());
    ASSERT_TRUE(l.world) << l.error;
    EXPECT_EQ(l.world->maps.count(2), 0u);
    // The log line names the map number, the full file path and the version read.
    EXPECT_TRUE(Logged(l, "map 2 dropped: " + folder.File("Maps/Map2.map") + " holds version -1"));
}

TEST(WorldData, AStartOnAMissingMapFallsBackToALoadedOne)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    std::filesystem::remove(folder.File("Maps/Map1.map"));
    const Loaded l = LoadFrom(folder.Path());
    ASSERT_TRUE(l.world) << l.error;
    // Map 1 is gone, so the start moves to the map that did load.
    EXPECT_EQ(l.world->startMap, 2);
    // Records that point at a missing map are dropped as well, both the exit on map 2 and the
    // merchant standing on map 1.
    EXPECT_TRUE(l.world->maps.at(2).exits.empty()); // its exit led to the missing map
    EXPECT_TRUE(l.world->merchants.empty());          // stood on the missing map
}

} // namespace
} // namespace veyra::devserver::test
