/*
 * Helpers shared by the asset tests: the build's game folder, a data set generated once per
 * process into a temporary folder, whole-file reads, and a reader for a map file's blocked flags.
 * The fresh folder's path lives in a function-local static that both FreshDataFolder and a gtest
 * global environment can reach, so the folder is deleted once after every test has run.
 */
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
    // Runs once after all tests; if no test asked for a fresh folder, the path is empty and
    // nothing is removed.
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

// Registered during static initialization, before any test runs; gtest takes ownership of the
// environment.
[[maybe_unused]] const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new DataFolderCleanup);

} // namespace

std::string DataFolder() { return std::string(VEYRA_GAME_DIR) + "/"; }

const std::string& FreshDataFolder()
{
    std::string& folder = DataFolderCleanup::Folder();
    // Only the first call generates the data; later calls return the same folder.
    if (folder.empty()) {
        // The process id in the name keeps test programs that run at the same time apart; anything
        // left from an earlier process with the same id is removed first.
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

bool OpenMap::Open(int x, int y) const
{
    // x and y are 1-based: cell (1, 2) reads index MapWidth. A map that failed to load has no
    // flags, so every cell reads as closed.
    return InBand(x, y) && blocked.size() == static_cast<std::size_t>(MapWidth * MapHeight) &&
           blocked[static_cast<std::size_t>((y - 1) * MapWidth + (x - 1))] != 1;
}

OpenMap ReadOpenMap(const std::string& path)
{
    OpenMap map;
    const std::string bytes = ReadFileBytes(path);
    // A file of the wrong size gives an empty map rather than a partial one.
    if (bytes.size() != static_cast<std::size_t>(MapFileSize))
        return map;
    for (int i = 0; i < MapWidth * MapHeight; ++i)
        map.blocked.push_back(static_cast<unsigned char>(bytes[10 + static_cast<std::size_t>(i) * 11]));
    return map;
}

} // namespace veyra::assets::test
