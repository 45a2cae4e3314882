#include "AssetsTestSupport.h"

#include "DataSet.h"
#include "DemoWorld.h"
#include "shell/Ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace veyra::assets::test {
namespace {

namespace fs = std::filesystem;

class DataFolderCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!Folder().empty()) {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        }
    }
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
};

[[maybe_unused]] const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new DataFolderCleanup);

int Read16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                                (static_cast<unsigned char>(bytes[at + 1]) << 8)));
}

} // namespace

std::string DataFolder() { return std::string(VEYRA_GAME_DIR) + "/"; }

const std::string& FreshDataFolder()
{
    std::string& folder = DataFolderCleanup::Folder();
    if (folder.empty()) {
        const fs::path path = fs::temp_directory_path() / ("veyra-assets-test-" + std::to_string(::getpid()));
        fs::remove_all(path);
        WriteDataSet(path.string());
        folder = path.string() + "/";
    }
    return folder;
}

std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

bool LoadServerMap(World& world, const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() != static_cast<std::size_t>(MapFileSize))
        return false;
    for (GrhAnim* overlay : {&world.MapOverlayEven, &world.MapOverlayOdd}) {
        const int grh = Read16(bytes, overlay == &world.MapOverlayEven ? 0 : 2);
        overlay->GrhIndex = 0;
        if (grh > 0)
            InitGrhAnim(*overlay, world.Grh, static_cast<std::int16_t>(grh), ColourCodeText(), 1);
    }
    world.MapVersion = static_cast<std::int16_t>(Read16(bytes, 4));
    std::size_t at = 10;
    for (int y = 1; y <= MapHeight; ++y) {
        for (int x = 1; x <= MapWidth; ++x) {
            veyra::MapCell& cell = world.Grid(x, y);
            cell.CharIndex = 0;
            cell.ObjGrh = GrhAnim();
            cell.Blocked = static_cast<std::uint8_t>(bytes[at++]);
            for (int layer = 1; layer <= 5; ++layer, at += 2) {
                const int grh = Read16(bytes, at);
                cell.Layer(layer).GrhIndex = static_cast<std::int16_t>(grh);
                if (grh > 0) {
                    const GrhEntry* e = world.Grh.Find(grh);
                    InitGrhAnim(cell.Layer(layer), world.Grh, static_cast<std::int16_t>(grh), ColourCodeText(),
                                e != nullptr && e->NumFrames > 1 ? 1 : 0);
                }
            }
        }
    }
    return true;
}

bool OpenMap::Open(int x, int y) const
{
    return InBand(x, y) && blocked.size() == static_cast<std::size_t>(MapWidth * MapHeight) &&
           blocked[static_cast<std::size_t>((y - 1) * MapWidth + (x - 1))] != 1;
}

OpenMap ReadOpenMap(const std::string& path)
{
    OpenMap map;
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() != static_cast<std::size_t>(MapFileSize))
        return map;
    for (int i = 0; i < MapWidth * MapHeight; ++i)
        map.blocked.push_back(static_cast<unsigned char>(bytes[10 + static_cast<std::size_t>(i) * 11]));
    return map;
}

} // namespace veyra::assets::test
