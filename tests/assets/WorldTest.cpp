// The demo world: the server's map files and World.ini, and that everything in them fits together.
#include "AssetsTestSupport.h"

#include "DemoWorld.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "world/GrhTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

namespace veyra::assets::test {
namespace {

namespace fs = std::filesystem;

// A missing or malformed value reads as -99999, which none of the range checks below accepts.
int Number(const IniDocument& ini, const std::string& section, const std::string& key)
{
    return static_cast<int>(ReadNumberStrict(ini.Get(section, key)).value_or(-99999));
}

// Splits on commas and reads each field strictly; a bad field becomes -99999 and empty text gives
// an empty list.
std::vector<int> NumberList(const std::string& text)
{
    std::vector<int> values;
    std::stringstream in(text);
    std::string field;
    while (std::getline(in, field, ','))
        values.push_back(static_cast<int>(ReadNumberStrict(field).value_or(-99999)));
    return values;
}

// Numbered sections run from 1 without gaps; a reader stops at the first missing number.
int SectionCount(const IniDocument& ini, const std::string& prefix)
{
    // Counts sections 1, 2, ... up to the first missing number.
    int n = 0;
    while (ini.HasSection(prefix + std::to_string(n + 1)))
        ++n;
    // Only the number just past the first missing one is checked for a gap. Sections 1, 2, 4 fail
    // here, while 1, 2, 5 pass as a count of 2.
    EXPECT_FALSE(ini.HasSection(prefix + std::to_string(n + 2))) << prefix << " sections have a gap";
    return n;
}

// Loads World.ini, the Grh table and the open-cell grid of each map, one for each MAP section.
struct Fixture {
    IniDocument ini = IniDocument::Load(DataFolder() + "server/World.ini");
    std::unique_ptr<World> world = std::make_unique<World>();
    std::map<int, OpenMap> maps;

    Fixture()
    {
        EXPECT_TRUE(LoadGrhTable(world->Grh, DataFolder()).Ok);
        for (int m = 1; m <= SectionCount(ini, "MAP"); ++m)
            maps[m] = ReadOpenMap(DataFolder() + "server/Maps/Map" + std::to_string(m) + ".map");
    }
    // A map with no loaded grid counts as having no open cell.
    bool Open(int map, int x, int y) const { return maps.count(map) != 0 && maps.at(map).Open(x, y); }
    // Defined means the table has an entry with at least one frame.
    bool GrhDefined(int grh) const
    {
        const GrhEntry* e = world->Grh.Find(grh);
        return e != nullptr && e->NumFrames >= 1;
    }
};

TEST(AssetsWorld, MapFilesAreWholeWithTheirVersionAndDefinedLayers)
{
    Fixture f;
    ASSERT_GE(f.maps.size(), 2u);
    for (const auto& [m, open] : f.maps) {
        const std::string name = "Map" + std::to_string(m) + ".map";
        const std::string bytes = ReadFileBytes(DataFolder() + "server/Maps/" + name);
        // 10 header bytes plus 2550 cells of 11 bytes each: 10 + 28050 = 28060.
        ASSERT_EQ(bytes.size(), 28060u) << name;
        // Signed little-endian 16-bit value at byte i.
        auto at16 = [&](std::size_t i) {
            return static_cast<int>(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        };
        // Header: bytes 0–3 hold two overlay Grh numbers (0 means none), 4–5 the version from
        // World.ini, and 6–9 must be zero.
        EXPECT_EQ(at16(4), Number(f.ini, "MAP" + std::to_string(m), "Version")) << name;
        EXPECT_EQ(at16(6), 0) << name;
        EXPECT_EQ(at16(8), 0) << name;
        for (int overlay : {at16(0), at16(2)})
            EXPECT_TRUE(overlay == 0 || f.GrhDefined(overlay)) << name << " overlay " << overlay;
        int blocked = 0;
        // 2550 cells are 50 columns by 51 rows, stored row by row. For example, i = 51 is x = 2, y
        // = 2.
        for (int i = 0; i < 2550; ++i) {
            // Each cell is a blocked byte followed by five 16-bit Grh layers; layer L sits at cell
            // + 1 + 2·(L − 1).
            const std::size_t cell = 10 + static_cast<std::size_t>(i) * 11;
            const int x = i % 50 + 1, y = i / 50 + 1;
            const auto b = static_cast<unsigned char>(bytes[cell]);
            // The blocked byte may only be 0 or 1.
            EXPECT_LE(b, 1) << name << " cell " << x << "," << y;
            blocked += b == 1;
            // Ground everywhere: the back buffer is never cleared, so a hole would show old pixels.
            EXPECT_TRUE(f.GrhDefined(at16(cell + 1))) << name << " cell " << x << "," << y << " has no ground";
            for (int layer = 2; layer <= 5; ++layer) {
                const int grh = at16(cell + 1 + 2 * static_cast<std::size_t>(layer - 1));
                EXPECT_TRUE(grh == 0 || f.GrhDefined(grh)) << name << " cell " << x << "," << y << " layer " << layer;
            }
            // Every cell outside the band must be blocked.
            if (!InBand(x, y))
                EXPECT_EQ(b, 1) << name << " cell " << x << "," << y << " lies outside the band but is open";
        }
        // More than 400 blocked cells per map.
        EXPECT_GT(blocked, 400) << name;
    }
}

// Each sound, body, music, object and map that World.ini and Body.dat name must exist, and each
// value must lie in its range.
TEST(AssetsWorld, WorldIniNamesOnlyThingsThatExist)
{
    Fixture f;
    const std::string sound = DataFolder() + "Sound/";
    // True when Snd<n>.wav exists in the Sound folder.
    auto wave = [&](int n) { return fs::is_regular_file(sound + "Snd" + std::to_string(n) + ".wav"); };
    for (const char* key : {"SndStep", "SndHit", "SndPickUp", "SndDrop", "SndBuy"})
        EXPECT_TRUE(wave(Number(f.ini, "WORLD", key))) << key;
    const IniDocument bodies = IniDocument::Load(DataFolder() + "Body.dat");
    for (const char* key : {"BodyTerranMale", "BodyTerranFemale", "BodyTrrlMale", "BodyTrrlFemale"})
        EXPECT_TRUE(bodies.HasSection("BODY" + std::to_string(Number(f.ini, "WORLD", key)))) << key;
    // The creation window offers bodies 1 to 4 in this order.
    EXPECT_EQ(Number(f.ini, "WORLD", "BodyTerranMale"), 1);
    EXPECT_EQ(Number(f.ini, "WORLD", "BodyTrrlFemale"), 4);

    for (const auto& [m, open] : f.maps) {
        const std::string s = "MAP" + std::to_string(m);
        EXPECT_FALSE(f.ini.Get(s, "Name").empty()) << s;
        EXPECT_TRUE(Number(f.ini, s, "MusicMode") >= 1 && Number(f.ini, s, "MusicMode") <= 4) << s;
        for (int k = 1; k <= 3; ++k) {
            // Each map names three pieces and three ambient waves, and each must exist.
            EXPECT_TRUE(fs::is_regular_file(sound + "Mus" + std::to_string(Number(f.ini, s, "Music" + std::to_string(k))) + ".mid")) << s;
            EXPECT_TRUE(wave(Number(f.ini, s, "Ambient" + std::to_string(k)))) << s;
        }
        const int chance = Number(f.ini, s, "AmbientChance");
        EXPECT_TRUE(chance >= 1 && chance <= 100) << s;
    }

    const int objects = SectionCount(f.ini, "OBJ");
    std::set<int> kinds;
    for (int o = 1; o <= objects; ++o) {
        const std::string s = "OBJ" + std::to_string(o);
        EXPECT_TRUE(f.GrhDefined(Number(f.ini, s, "Grh"))) << s;
        const std::string colour = f.ini.Get(s, "Colour");
        // A colour is either empty or exactly eight decimal digits.
        EXPECT_TRUE(colour.empty() || (colour.size() == 8 && colour.find_first_not_of("0123456789") == std::string::npos)) << s;
        const int kind = Number(f.ini, s, "Kind");
        EXPECT_TRUE(kind >= 0 && kind <= 4) << s;
        kinds.insert(kind);
        EXPECT_GT(Number(f.ini, s, "Value"), 0) << s;
    }
    // Each of the five kinds 0 to 4 must be used by at least one object.
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4})) << "weapon, armour, shield, helmet and other objects";

    const int merchants = SectionCount(f.ini, "MERCHANT");
    EXPECT_GE(merchants, 1);
    for (int n = 1; n <= merchants; ++n) {
        const std::string s = "MERCHANT" + std::to_string(n);
        // Goods and Amounts are parallel comma lists: the n-th amount belongs to the n-th object
        // number.
        const std::vector<int> goods = NumberList(f.ini.Get(s, "Goods"));
        const std::vector<int> amounts = NumberList(f.ini.Get(s, "Amounts"));
        EXPECT_FALSE(goods.empty()) << s;
        EXPECT_EQ(goods.size(), amounts.size()) << s;
        for (int g : goods)
            EXPECT_TRUE(g >= 1 && g <= objects) << s;
        for (int a : amounts)
            EXPECT_GT(a, 0) << s;
    }
    const int npcs = SectionCount(f.ini, "NPC");
    int wanderers = 0;
    for (int n = 1; n <= npcs; ++n)
        wanderers += Number(f.ini, "NPC" + std::to_string(n), "Wander") == 1;
    EXPECT_GE(wanderers, 2);
    for (int n = 1; n <= SectionCount(f.ini, "GROUND"); ++n) {
        const int obj = Number(f.ini, "GROUND" + std::to_string(n), "Obj");
        EXPECT_TRUE(obj >= 1 && obj <= objects);
        EXPECT_GT(Number(f.ini, "GROUND" + std::to_string(n), "Amount"), 0);
    }
    // The arena must lie on one of the loaded maps.
    EXPECT_EQ(f.maps.count(Number(f.ini, "ARENA", "Map")), 1u);
}

// From the start a player can walk to every character, every object on the ground and both ends of
// every passage, over open cells of the band and through the passages.
TEST(AssetsWorld, EverythingIsReachableFromTheStart)
{
    // Breadth-first search over (map, x, y) from the start, stepping to neighbouring open cells
    // and through passages.
    Fixture f;
    // Each passage start (map, x, y) maps to its landing (map, x, y). A second exit on the same
    // cell overwrites the first.
    std::map<std::tuple<int, int, int>, std::tuple<int, int, int>> passages;
    for (const auto& [m, open] : f.maps) {
        for (int k = 1;; ++k) {
            const std::string text = f.ini.Get("MAP" + std::to_string(m), "Exit" + std::to_string(k));
            if (text.empty())
                break;
            const std::vector<int> v = NumberList(text);
            // An exit reads "fromX,fromY,toMap,toX,toY".
            ASSERT_EQ(v.size(), 5u) << text;
            EXPECT_TRUE(f.Open(m, v[0], v[1])) << "passage " << text << " starts on a closed cell";
            EXPECT_TRUE(f.Open(v[2], v[3], v[4])) << "passage " << text << " ends on a closed cell";
            passages[{m, v[0], v[1]}] = {v[2], v[3], v[4]};
        }
    }
    EXPECT_GE(passages.size(), 2u);
    // Landing on another passage's start is refused.
    for (const auto& [from, to] : passages)
        EXPECT_EQ(passages.count(to), 0u) << "a passage lands on another passage";

    std::set<std::tuple<int, int, int>> reached;
    std::deque<std::tuple<int, int, int>> queue;
    // Only open cells not seen before are queued; reached doubles as the visited set.
    auto visit = [&](int m, int x, int y) {
        if (f.Open(m, x, y) && reached.insert({m, x, y}).second)
            queue.emplace_back(m, x, y);
    };
    const int startMap = Number(f.ini, "WORLD", "StartMap");
    visit(startMap, Number(f.ini, "WORLD", "StartX"), Number(f.ini, "WORLD", "StartY"));
    // A start on a closed cell queues nothing, so nothing else could be reached.
    ASSERT_EQ(reached.size(), 1u) << "the start is not an open cell";
    while (!queue.empty()) {
        const auto [m, x, y] = queue.front();
        queue.pop_front();
        for (const auto& [nx, ny] : Neighbours(x, y))
            visit(m, nx, ny);
        // Standing on a passage cell leads one way to its landing, which is visited like a
        // neighbour.
        auto passage = passages.find({m, x, y});
        if (passage != passages.end())
            visit(std::get<0>(passage->second), std::get<1>(passage->second), std::get<2>(passage->second));
    }
    // Every map must have at least one reached cell.
    for (const auto& [m, open] : f.maps) {
        EXPECT_TRUE(std::any_of(reached.begin(), reached.end(), [&](const auto& r) { return std::get<0>(r) == m; }))
            << "map " << m << " cannot be reached";
    }
    auto place = [&](const std::string& s) {
        return std::make_tuple(Number(f.ini, s, "Map"), Number(f.ini, s, "X"), Number(f.ini, s, "Y"));
    };
    // No two characters, NPC or merchant, may stand on the same cell.
    std::set<std::tuple<int, int, int>> occupied;
    for (const char* prefix : {"NPC", "MERCHANT"}) {
        for (int n = 1; n <= SectionCount(f.ini, prefix); ++n) {
            const std::string s = prefix + std::to_string(n);
            EXPECT_EQ(reached.count(place(s)), 1u) << s << " stands where no player can come";
            EXPECT_TRUE(occupied.insert(place(s)).second) << s << " shares a cell";
        }
    }
    // Ground objects must be reachable too, but they may share a cell with a character or another
    // object.
    for (int n = 1; n <= SectionCount(f.ini, "GROUND"); ++n)
        EXPECT_EQ(reached.count(place("GROUND" + std::to_string(n))), 1u) << "GROUND" << n;
}

} // namespace
} // namespace veyra::assets::test
