#include "world/MapFile.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "world/GrhTable.h"
#include "world/World.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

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

std::vector<std::string_view> SplitFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

std::string ProgressText(int row)
{
    // The whole-number part of row / 51 x 100.
    return "Downloading New Map: " + std::to_string(row * 100 / MapHeight) + "%";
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
            cell.CharIndex = 0;
            cell.ObjGrh.GrhIndex = 0;
            cell.ObjGrh.ColourCode = none;
            cell.Blocked = static_cast<std::uint8_t>(bytes[at]);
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
            bytes.push_back(static_cast<char>(cell.Blocked));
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
    const std::vector<std::string_view> fields = SplitFields(text);
    const int x = LenientInt16(fields[0]);
    const int y = fields.size() > 1 ? LenientInt16(fields[1]) : 0;
    // A cell outside the grid is dropped whole: none of its fields is written anywhere.
    if (!WorldGrid::Contains(x, y))
        return {};
    MapCell& cell = world.Grid(x, y);
    if (fields.size() > 2)
        cell.Blocked = LenientByte(fields[2]);
    for (std::size_t i = 3; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (field.empty())
            continue;
        const int layer = LenientInt16(field.substr(0, 1));
        if (layer < 1 || layer > 5)
            continue;
        cell.Layer(layer).GrhIndex = LenientInt16(field.substr(1));
    }
    return {true, changingMap ? ProgressText(y) : std::string()};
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
