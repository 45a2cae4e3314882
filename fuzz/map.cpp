// Map files as the client reads them from its maps folder, and the cell texts of a map download. The
// same input is both: read as a stored map (when it is long enough), and cut at line ends into cell
// texts received one after another. Either way the grid written back by the map store must read back
// as the same grid.
#include "FuzzSupport.h"

#include "shell/Numbers.h"
#include "world/MapFile.h"
#include "world/World.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace veyra;

std::int16_t WordAt(std::string_view bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                                static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

struct CellCopy {
    std::uint8_t blocked = 0;
    std::int16_t layers[5] = {};
};

// The part of the grid a map file holds.
void CopyGrid(const World& world, CellCopy* out)
{
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            CellCopy& c = out[(y - 1) * MapWidth + (x - 1)];
            c.blocked = world.Grid.Walk(x, y).Blocked;
            for (int l = 1; l <= 5; ++l)
                c.layers[l - 1] = world.Grid(x, y).Layer(l).GrhIndex;
        }
}

void CheckGridEquals(const World& world, const CellCopy* expected)
{
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            const CellCopy& c = expected[(y - 1) * MapWidth + (x - 1)];
            const MapCell& cell = world.Grid(x, y);
            const CellWalk& walk = world.Grid.Walk(x, y);
            VEYRA_FUZZ_CHECK(walk.Blocked == c.blocked && walk.CharIndex == 0 && cell.ObjGrh.GrhIndex == 0);
            for (int l = 1; l <= 5; ++l)
                VEYRA_FUZZ_CHECK(cell.Layer(l).GrhIndex == c.layers[l - 1]);
        }
}

void CheckStoredFile(std::string_view original, const std::string& stored)
{
    VEYRA_FUZZ_CHECK(stored.size() == MapFileBytes);
    // Everything but the two reserved numbers, which are written as 0.
    VEYRA_FUZZ_CHECK(std::memcmp(stored.data(), original.data(), 6) == 0);
    VEYRA_FUZZ_CHECK(WordAt(stored, 6) == 0 && WordAt(stored, 8) == 0);
    VEYRA_FUZZ_CHECK(std::memcmp(stored.data() + 10, original.data() + 10, MapFileBytes - 10) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<World> world = std::make_unique<World>();
    static const std::unique_ptr<CellCopy[]> before = std::make_unique<CellCopy[]>(MapWidth * MapHeight);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string folder = veyra::fuzz::ScratchFolder();
    const std::string mapDat = folder + "Map.dat";
    World& w = *world;
    w.Chars[42].Active = 1;
    w.Grid.Walk(3, 3).CharIndex = 42;

    veyra::fuzz::WriteScratchFile("Map7.map", input);
    const MapLoad load = LoadMap(w, folder, 7);
    VEYRA_FUZZ_CHECK((load == MapLoad::Loaded) == (size >= MapFileBytes));
    if (load == MapLoad::Loaded) {
        VEYRA_FUZZ_CHECK(w.CurrentMap == 7 && w.Chars[42].Active == 0 && w.Grid.Walk(3, 3).CharIndex == 0);
        VEYRA_FUZZ_CHECK(w.MapOverlayEven.GrhIndex == WordAt(input, 0) && w.MapOverlayOdd.GrhIndex == WordAt(input, 2) &&
                         w.MapVersion == WordAt(input, 4));
        VEYRA_FUZZ_CHECK(StoreMap(w, folder, mapDat, 8, 8));
        std::string stored;
        VEYRA_FUZZ_CHECK(ReadWholeFile(folder + "Map8.map", stored));
        CheckStoredFile(input, stored);
    } else {
        VEYRA_FUZZ_CHECK(w.Chars[42].Active == 1);
    }

    // The same bytes as cell texts, one per line, the way a download delivers them.
    ClearMap(w);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view text = input.substr(start, end - start);
        const ReceivedCell cell = ReceiveMapCell(w, text, true);
        if (cell.Stored) {
            VEYRA_FUZZ_CHECK(std::string_view(cell.Progress).starts_with("Downloading New Map: "));
            VEYRA_FUZZ_CHECK(cell.Progress.back() == '%');
        } else {
            VEYRA_FUZZ_CHECK(cell.Progress.empty());
        }
        start = end + 1;
    }
    CopyGrid(w, before.get());
    std::int16_t lastMap = 5;
    VEYRA_FUZZ_CHECK(EndMapDownload(w, folder, mapDat, 9, lastMap));
    VEYRA_FUZZ_CHECK(lastMap == 9 && w.CurrentMap == 9);
    VEYRA_FUZZ_CHECK(LenientInt16(GetSetting(mapDat, "INIT", "LastMap")) == 9);
    CheckGridEquals(w, before.get());
    return 0;
}
