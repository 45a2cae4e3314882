// Which world the demo server plays without --data: the build's, or the player's copy of the installed one.
#include "devserver/DataFolder.h"
#include "shell/Ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace veyra::devserver {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder under which it lays out build, install and data
// folders. While a Root lives, XDG_DATA_HOME points at its data subfolder, so the player's copy is
// expected under data/veyra.
class Root {
public:
    Root()
    {
        std::string pattern = (fs::temp_directory_path() / "veyra-datafolder-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer in place, which is why a mutable
        // string is passed through data().
        path_ = ::mkdtemp(pattern.data());
        ::setenv("XDG_DATA_HOME", (path_ / "data").c_str(), 1);
    }
    // Unsetting the variable keeps the next test from seeing a folder that is about to be removed.
    ~Root()
    {
        ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(path_);
    }
    // Copying is deleted because each copy would remove the same folder and unset the variable
    // when destroyed.
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        fs::create_directories((path_ / relative).parent_path());
        // ASSERT_TRUE in a void helper returns only from Write. The failure is still recorded for
        // the test.
        ASSERT_TRUE(WriteFileAtomically((path_ / relative).string(), bytes));
    }
    std::string Read(const std::string& relative) const
    {
        std::string bytes;
        // The result of the read is not checked. The callers' comparisons of the contents are what
        // catch a missing file.
        ReadWholeFile((path_ / relative).string(), bytes);
        return bytes;
    }

private:
    fs::path path_;
};

// The build lays the server out as build/tools/devserver/veyra-devserver and build/game/server.
constexpr const char* BuildRelative = "../../game/server";

// build/tools/devserver plus ../../game/server reaches build/game/server. That folder holds a
// World.ini, so it is chosen over the installed world and nothing is copied.
TEST(DataFolder, TheBuildsWorldIsPlayedWhereItLies)
{
    Root root;
    fs::create_directories(root / "build/tools/devserver");
    root.Write("build/game/server/World.ini", "[WORLD]\r\n");
    root.Write("usr/share/games/veyra/server/World.ini", "[WORLD]\r\n");
    std::string error;
    EXPECT_EQ(DefaultDataFolder(root / "build/tools/devserver", BuildRelative, error), root / "build/game/server");
    EXPECT_FALSE(fs::exists(root / "data/veyra")) << "no copy is made for a build";
}

// From usr/games the build path resolves to root/game/server, which does not exist. The installed
// world under usr/share/games/veyra/server is therefore copied into the data folder.
TEST(DataFolder, AnInstalledServerPlaysThePlayersCopyOfTheInstalledWorldKeptUpToDate)
{
    Root root;
    fs::create_directories(root / "usr/games");
    root.Write("usr/share/games/veyra/server/World.ini", "[WORLD]\r\nStartMap=1\r\n");
    root.Write("usr/share/games/veyra/server/Maps/Map1.map", "map one");
    root.Write("usr/share/games/veyra/server/Maps/Map2.map", "map two");
    const std::string copy = root / "data/veyra/server";

    std::string error;
    ASSERT_EQ(DefaultDataFolder(root / "usr/games", BuildRelative, error), copy) << error;
    EXPECT_EQ(root.Read("data/veyra/server/World.ini"), "[WORLD]\r\nStartMap=1\r\n");
    EXPECT_EQ(root.Read("data/veyra/server/Maps/Map2.map"), "map two");

    // The server's own files stay; the world follows the installed one (a newer package's maps go with
    // its graphics).
    root.Write("data/veyra/server/Server.db", "accounts");
    // The copy's World.ini is edited and Map2 deleted. The second call must restore both from the
    // installed world while leaving Server.db alone.
    root.Write("data/veyra/server/World.ini", "[WORLD]\r\nStartMap=2\r\n");
    root.Write("usr/share/games/veyra/server/Maps/Map1.map", "map one, redrawn");
    fs::remove(root / "data/veyra/server/Maps/Map2.map");
    ASSERT_EQ(DefaultDataFolder(root / "usr/games", BuildRelative, error), copy) << error;
    EXPECT_EQ(root.Read("data/veyra/server/Server.db"), "accounts");
    EXPECT_EQ(root.Read("data/veyra/server/World.ini"), "[WORLD]\r\nStartMap=1\r\n");
    EXPECT_EQ(root.Read("data/veyra/server/Maps/Map1.map"), "map one, redrawn");
    EXPECT_EQ(root.Read("data/veyra/server/Maps/Map2.map"), "map two");

    // A copy that cannot be made stops the start with the reason.
    fs::remove_all(root / "data");
    // A regular file at data/veyra keeps the copy's folders from being made. The result must be
    // nullopt, with an error naming that path.
    root.Write("data/veyra", "a file where the folder should be");
    EXPECT_EQ(DefaultDataFolder(root / "usr/games", BuildRelative, error), std::nullopt);
    EXPECT_NE(error.find(root / "data/veyra"), std::string::npos) << error;
}

// With no World.ini anywhere, the build path resolved from usr/games, root/game/server, is
// returned even though it is missing.
TEST(DataFolder, WithoutAnyWorldTheBuildsFolderIsNamed)
{
    Root root;
    fs::create_directories(root / "usr/games");
    std::string error;
    EXPECT_EQ(DefaultDataFolder(root / "usr/games", BuildRelative, error), root / "game/server");
}

} // namespace
} // namespace veyra::devserver
