// Map files on disk and the cells of a download.
#include "world/MapFile.h"

#include "shell/Ini.h"
#include "world/GrhTable.h"
#include "world/World.h"

#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace veyra {
namespace {

// Both worlds get the same Grh table, so a loaded map can set up Grh 2's animation. Maps go in a
// Maps folder, with Map.dat beside it in a fresh temporary folder.
class MapFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Grh 1 still, Grh 2 a 4-frame animation of it.
        const std::string grh = test::GrhDat().Still(1, 1, 0, 0, 50, 50).Anim(2, {1, 1, 1, 1}, 3).Bytes();
        ASSERT_TRUE(ParseGrhData(world->Grh, grh, 10).Ok);
        ASSERT_TRUE(ParseGrhData(loaded->Grh, grh, 10).Ok);
        maps = dir.Path() + "Maps/";
        std::filesystem::create_directories(maps);
        mapDat = dir.Path() + "Map.dat";
    }

    // Map files are named Map<number>.map inside the maps folder.
    std::string Path(int mapNum) const { return maps + "Map" + std::to_string(mapNum) + ".map"; }
    std::string Bytes(int mapNum)
    {
        std::string bytes;
        ReadWholeFile(Path(mapNum), bytes);
        return bytes;
    }

    test::TempFolder dir;
    std::string maps;
    std::string mapDat;
    // The map is stored from world and read into loaded, so a round trip cannot pass on leftover
    // state in the same World.
    std::unique_ptr<World> world = std::make_unique<World>();
    std::unique_ptr<World> loaded = std::make_unique<World>();
};

// Every cell gets a pattern: Blocked is (x*y)%3. Each layer is 2 where (x+y+l)%4 is 0, and
// otherwise (x*l+y)%3-1. For example, at (1,1) layer 1 gets (1+1)%3-1 = 1, and layer 2 gets 2,
// because 1+1+2 = 4.
TEST_F(MapFiles, StoreThenLoadGivesTheSameMap)
{
    World& w = *world;
    w.MapVersion = -7;
    w.MapOverlayEven.GrhIndex = 2;
    w.MapOverlayOdd.GrhIndex = 0;
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            MapCell& c = w.Grid(x, y);
            w.Grid.Walk(x, y).Blocked = static_cast<std::uint8_t>((x * y) % 3);
            for (int l = 1; l <= 5; ++l)
                c.Layer(l).GrhIndex = static_cast<std::int16_t>((x + y + l) % 4 == 0 ? 2 : (x * l + y) % 3 - 1);
        }
    // The lowest 16-bit value checks that negative Grh numbers survive the round trip unchanged.
    w.Grid(50, 51).Layer(5).GrhIndex = -32768;
    // The map is stored as number 12, and Map.dat's LastMap is set to 15.
    ASSERT_TRUE(StoreMap(w, maps, mapDat, 12, 15));

    const std::string bytes = Bytes(12);
    // A stored map always has this exact size; the next test shows that a file even one byte
    // shorter is refused.
    ASSERT_EQ(bytes.size(), 28060u);
    EXPECT_EQ(bytes.substr(6, 4), std::string(4, '\0'));
    // The leading words are 2, 0 and then the map version -7.
    EXPECT_EQ(bytes.substr(0, 6), test::Words({2, 0, -7}));
    EXPECT_EQ(GetSetting(mapDat, "INIT", "LastMap"), "15");

    // What the load replaces: characters, objects; what it keeps: nothing of the old grid.
    World& l = *loaded;
    // State planted before the load that the load must clear: active characters, a character on a
    // cell, an object with a colour code, and a layer the stored map leaves empty.
    l.Chars[77].Active = 1;
    l.Chars[10000].Active = 1;
    l.Grid.Walk(3, 4).CharIndex = 77;
    l.Grid(3, 4).ObjGrh.GrhIndex = 1;
    l.Grid(3, 4).ObjGrh.ColourCode = "01020304";
    l.Grid(9, 9).Layer(3).GrhIndex = 1;
    ASSERT_EQ(LoadMap(l, maps, 12), MapLoad::Loaded);
    EXPECT_EQ(l.CurrentMap, 12);
    EXPECT_EQ(l.MapVersion, -7);
    EXPECT_EQ(l.MapOverlayEven.GrhIndex, 2);
    // The overlay's animation is set up as the map loads.
    EXPECT_EQ(l.MapOverlayEven.Started, 1);
    EXPECT_EQ(l.MapOverlayOdd.GrhIndex, 0); // no odd overlay
    for (const CharacterSlot& s : l.Chars.Slots)
        ASSERT_EQ(s.Active, 0);
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            const MapCell& a = w.Grid(x, y);
            const MapCell& b = l.Grid(x, y);
            ASSERT_EQ(l.Grid.Walk(x, y).Blocked, w.Grid.Walk(x, y).Blocked);
            ASSERT_EQ(l.Grid.Walk(x, y).CharIndex, 0);
            ASSERT_EQ(b.ObjGrh.GrhIndex, 0);
            ASSERT_FALSE(b.ObjGrh.ColourCode.Recolours());
            for (int k = 1; k <= 5; ++k) {
                ASSERT_EQ(b.Layer(k).GrhIndex, a.Layer(k).GrhIndex) << x << "," << y << " layer " << k;
                if (b.Layer(k).GrhIndex > 0) {
                    // An animation starts at once; a still Grh does not.
                    ASSERT_EQ(b.Layer(k).Started, b.Layer(k).GrhIndex == 2 ? 1 : 0);
                    ASSERT_EQ(b.Layer(k).FrameCounter, 1);
                }
            }
        }
}

// A file that is cut short, missing or a folder gives NotStored, and the world keeps its
// characters, cells and CurrentMap.
TEST_F(MapFiles, ShortOrMissingFilesAreNotStoredAndLeaveTheWorldAlone)
{
    ASSERT_TRUE(StoreMap(*world, maps, mapDat, 3, 3));
    const std::string whole = Bytes(3);
    loaded->Chars[5].Active = 1;
    loaded->Grid(1, 1).Layer(1).GrhIndex = 1;
    loaded->CurrentMap = 8;
    // Sizes 0, 9 and 28059 are all short of a whole map.
    for (std::size_t size : {std::size_t{0}, std::size_t{9}, std::size_t{28059}}) {
        test::WriteBytes(Path(3), whole.substr(0, size));
        EXPECT_EQ(LoadMap(*loaded, maps, 3), MapLoad::NotStored) << size;
    }
    EXPECT_EQ(LoadMap(*loaded, maps, 4), MapLoad::NotStored);
    std::filesystem::create_directories(Path(5)); // a folder of a map's name is no map
    EXPECT_EQ(LoadMap(*loaded, maps, 5), MapLoad::NotStored);
    EXPECT_EQ(loaded->Chars[5].Active, 1);
    EXPECT_EQ(loaded->Grid(1, 1).Layer(1).GrhIndex, 1);
    EXPECT_EQ(loaded->CurrentMap, 8);
    // Bytes after a whole map do not matter.
    test::WriteBytes(Path(3), whole + "trailing");
    EXPECT_EQ(LoadMap(*loaded, maps, 3), MapLoad::Loaded);
}

// A cell text is x, y, blocked, then layer fields. Each field is one layer digit followed by its
// Grh number: "1305" is layer 1, Grh 305, and "4977" is layer 4, Grh 977. Layers not named keep
// their value.
TEST_F(MapFiles, ReceivedCellsSetOnlyWhatTheyName)
{
    World& w = *world;
    ClearMap(w);
    w.Grid(10, 20).Layer(2).GrhIndex = 44;
    ReceivedCell r = ReceiveMapCell(w, "10,20,1,1305,4977", true);
    EXPECT_TRUE(r.Stored);
    // The percentage is the row times 100 over the 51 rows, rounded down: 20 * 100 / 51 gives 39.
    EXPECT_EQ(r.Progress, "Downloading New Map: 39%");
    const MapCell& c = w.Grid(10, 20);
    EXPECT_EQ(w.Grid.Walk(10, 20).Blocked, 1);
    EXPECT_EQ(c.Layer(1).GrhIndex, 305);
    EXPECT_EQ(c.Layer(2).GrhIndex, 44); // not named: kept
    EXPECT_EQ(c.Layer(4).GrhIndex, 977);
    EXPECT_EQ(c.Layer(1).Started, 0); // set up only when the stored map is loaded

    EXPECT_EQ(ReceiveMapCell(w, "10,51,0", true).Progress, "Downloading New Map: 100%");
    EXPECT_EQ(ReceiveMapCell(w, "1,1,0", true).Progress, "Downloading New Map: 1%");
    r = ReceiveMapCell(w, "5,5,1,2007", false);
    EXPECT_TRUE(r.Stored);
    EXPECT_EQ(r.Progress, ""); // no map change: no caption
    // "2007" is layer 2, Grh 7; leading zeros in the number are allowed.
    EXPECT_EQ(w.Grid(5, 5).Layer(2).GrhIndex, 7);

    // Layer fields naming no layer 1..5 are skipped; the rest of the text still counts.
    r = ReceiveMapCell(w, "6,6,0,6123,0123,x12,,-12,5,3009,1", false);
    EXPECT_TRUE(r.Stored);
    const MapCell& d = w.Grid(6, 6);
    EXPECT_EQ(d.Layer(5).GrhIndex, 0);
    EXPECT_EQ(d.Layer(3).GrhIndex, 9);
    EXPECT_EQ(d.Layer(1).GrhIndex, 0); // "1": layer 1, no number
    // Only x and y are needed for the progress: 7 * 100 / 51 gives 13.
    EXPECT_EQ(ReceiveMapCell(w, "7,7", true).Progress, "Downloading New Map: 13%");
}

// A text whose x is outside 1..50, whose y is outside 1..51, or that lacks both numbers is
// dropped. Nothing is stored, no caption is returned, and no cell changes, even for values beyond
// the 16-bit range.
TEST_F(MapFiles, CellsOutsideTheGridAreDroppedWhole)
{
    World& w = *world;
    ClearMap(w);
    for (const char* text : {"0,5,1,1305", "51,5,1,1305", "10,0,1,1305", "10,52,1,1305", "-3,5,1,1305", "abc",
                             "", "10", "70000,5,1,1305", "5,-70000,1,1305"}) {
        const ReceivedCell r = ReceiveMapCell(w, text, true);
        EXPECT_FALSE(r.Stored) << text;
        EXPECT_EQ(r.Progress, "") << text;
    }
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            ASSERT_EQ(w.Grid.Walk(x, y).Blocked, 0);
            ASSERT_EQ(w.Grid(x, y).Layer(1).GrhIndex, 0);
        }
}

// Ending a download stores the grid under the given number and raises LastMap only when that
// number is higher. It then loads the stored map, which clears characters and sets up animations.
TEST_F(MapFiles, EndingADownloadRaisesLastMapStoresAndLoads)
{
    World& w = *world;
    ClearMap(w);
    ReceiveMapCell(w, "10,20,1,2002", true);
    w.Chars[9].Active = 1;
    std::int16_t lastMap = 12;
    EXPECT_TRUE(EndMapDownload(w, maps, mapDat, 3, lastMap));
    // Map 3 is below 12, so lastMap and Map.dat keep 12.
    EXPECT_EQ(lastMap, 12);
    EXPECT_EQ(GetSetting(mapDat, "INIT", "LastMap"), "12");
    EXPECT_EQ(w.CurrentMap, 3);
    EXPECT_EQ(w.Chars[9].Active, 0);
    EXPECT_EQ(w.Grid(10, 20).Layer(2).Started, 1); // the animation is set up by the load
    EXPECT_TRUE(EndMapDownload(w, maps, mapDat, 15, lastMap));
    EXPECT_EQ(lastMap, 15);
    EXPECT_EQ(GetSetting(mapDat, "INIT", "LastMap"), "15");
    // No temporary file is left beside the maps.
    int files = 0;
    // Only Map3.map and Map15.map should be regular files in the maps folder.
    for (const auto& e : std::filesystem::directory_iterator(maps))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

} // namespace
} // namespace veyra
