#include "world/MapFile.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "world/GrhTable.h"
#include "world/World.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>

namespace veyra {
namespace {

static_assert(MapFileBytes == MapHeaderBytes + MapCellBytes * MapWidth * MapHeight);

std::int16_t Word(std::string_view b, std::size_t o)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[o]) |
                                                                static_cast<std::uint8_t>(b[o + 1]) << 8));
}

void PutWord(std::string& b, std::int16_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    b.push_back(static_cast<char>(u & 0xFF));
    b.push_back(static_cast<char>(u >> 8));
}

// Reads at most the first `limit` bytes of a file; false when it cannot be opened.
bool ReadHead(const std::string& path, std::size_t limit, std::string& out)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    out.resize(limit);
    out.resize(std::fread(out.data(), 1, limit, f));
    std::fclose(f);
    return true;
}

// The field of a cell text that starts at `from`, and where the next one starts (beyond the text's end
// when this was the last field).
std::string_view NextField(std::string_view text, std::size_t& from)
{
    const std::size_t comma = text.find(',', from);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    const std::string_view field = text.substr(from, end - from);
    from = end + 1;
    return field;
}

// The caption for each row: made once, as every cell of a download shows one of them.
std::string_view ProgressText(int row)
{
    static const std::array<std::string, MapHeight + 1> captions = [] {
        std::array<std::string, MapHeight + 1> texts;
        for (int r = 0; r <= MapHeight; ++r)
            texts[static_cast<std::size_t>(r)] = "Downloading New Map: " + std::to_string(r * 100 / MapHeight) + "%";
        return texts;
    }();
    // The whole-number part of row / 51 x 100.
    return captions[static_cast<std::size_t>(row)];
}

} // namespace

std::string MapPath(const std::string& mapsFolder, std::int16_t mapNum)
{
    return mapsFolder + "Map" + std::to_string(mapNum) + ".map";
}

namespace {

// Sets the grid up from a whole map file's bytes: every character disappears, objects are cleared, layers
// that are animations start animating.
void SetUpMap(World& world, std::string_view bytes, std::int16_t mapNum)
{
    for (CharacterSlot& slot : world.Chars.Slots)
        slot.Active = 0;
    const ColourCodeText none;
    world.MapOverlayEven.GrhIndex = Word(bytes, 0);
    if (world.MapOverlayEven.GrhIndex > 0)
        InitGrhAnim(world.MapOverlayEven, world.Grh, world.MapOverlayEven.GrhIndex, none, 1);
    world.MapOverlayOdd.GrhIndex = Word(bytes, 2);
    if (world.MapOverlayOdd.GrhIndex > 0)
        InitGrhAnim(world.MapOverlayOdd, world.Grh, world.MapOverlayOdd.GrhIndex, none, 1);
    world.MapVersion = Word(bytes, 4);

    std::size_t at = MapHeaderBytes;
    for (int y = 1; y <= MapHeight; ++y) {
        for (int x = 1; x <= MapWidth; ++x) {
            MapCell& cell = world.Grid(x, y);
            world.Grid.Walk(x, y) = {.CharIndex = 0, .Blocked = static_cast<std::uint8_t>(bytes[at])};
            cell.ObjGrh.GrhIndex = 0;
            cell.ObjGrh.ColourCode = none;
            for (int l = 1; l <= 5; ++l) {
                GrhAnim& layer = cell.Layer(l);
                layer.GrhIndex = Word(bytes, at + 1 + 2 * static_cast<std::size_t>(l - 1));
                // Start mode 2: a layer animates exactly when its Grh is an animation.
                if (layer.GrhIndex > 0)
                    InitGrhAnim(layer, world.Grh, layer.GrhIndex, none, 2);
            }
            at += MapCellBytes;
        }
    }
    world.CurrentMap = mapNum;
}

// The grid in the map file's layout.
std::string MapBytes(const World& world)
{
    std::string bytes;
    bytes.reserve(MapFileBytes);
    PutWord(bytes, world.MapOverlayEven.GrhIndex);
    PutWord(bytes, world.MapOverlayOdd.GrhIndex);
    PutWord(bytes, world.MapVersion);
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    for (int y = 1; y <= MapHeight; ++y) {
        for (int x = 1; x <= MapWidth; ++x) {
            const MapCell& cell = world.Grid(x, y);
            bytes.push_back(static_cast<char>(world.Grid.Walk(x, y).Blocked));
            for (int l = 1; l <= 5; ++l)
                PutWord(bytes, cell.Layer(l).GrhIndex);
        }
    }
    return bytes;
}

bool WriteMapFile(const std::string& bytes, const std::string& mapsFolder, const std::string& mapDatPath,
                  std::int16_t mapNum, std::int16_t lastMap)
{
    WriteSetting(mapDatPath, "INIT", "LastMap", SettingNumber(lastMap));
    return WriteFileAtomically(MapPath(mapsFolder, mapNum), bytes);
}

} // namespace

MapLoad LoadMap(World& world, const std::string& mapsFolder, std::int16_t mapNum)
{
    std::string bytes;
    // Only a whole map is read; bytes after it are not ours to look at.
    if (!ReadHead(MapPath(mapsFolder, mapNum), MapFileBytes, bytes) || bytes.size() < MapFileBytes)
        return MapLoad::NotStored;
    SetUpMap(world, bytes, mapNum);
    return MapLoad::Loaded;
}

bool StoreMap(const World& world, const std::string& mapsFolder, const std::string& mapDatPath,
              std::int16_t mapNum, std::int16_t lastMap)
{
    return WriteMapFile(MapBytes(world), mapsFolder, mapDatPath, mapNum, lastMap);
}

ReceivedCell ReceiveMapCell(World& world, std::string_view text, bool changingMap)
{
    std::size_t from = 0;
    const int x = LenientInt16(NextField(text, from));
    const int y = from <= text.size() ? LenientInt16(NextField(text, from)) : 0;
    // A cell outside the grid is dropped whole: none of its fields is written anywhere.
    if (!WorldGrid::Contains(x, y))
        return {};
    MapCell& cell = world.Grid(x, y);
    if (from <= text.size())
        world.Grid.Walk(x, y).Blocked = LenientByte(NextField(text, from));
    while (from <= text.size()) {
        const std::string_view field = NextField(text, from);
        if (field.empty())
            continue;
        const int layer = LenientInt16(field.substr(0, 1));
        if (layer < 1 || layer > 5)
            continue;
        cell.Layer(layer).GrhIndex = LenientInt16(field.substr(1));
    }
    return {true, changingMap ? ProgressText(y) : std::string_view()};
}

bool EndMapDownload(World& world, const std::string& mapsFolder, const std::string& mapDatPath, std::int16_t mapNum,
                    std::int16_t& lastMap)
{
    if (mapNum > lastMap)
        lastMap = mapNum;
    // The grid is set up from the bytes just written rather than read back, so a map that could not be
    // stored is still the one shown, and an older stored copy never takes its place.
    const std::string bytes = MapBytes(world);
    const bool stored = WriteMapFile(bytes, mapsFolder, mapDatPath, mapNum, lastMap);
    SetUpMap(world, bytes, mapNum);
    return stored;
}

} // namespace veyra
