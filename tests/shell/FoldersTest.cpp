/*
 * Tests how the client picks the folder it reads game data from and the folder it writes to.
 * ChooseClientFolders is checked against a table of folder facts. InstalledDataFolder and
 * FindClientFolders run against a real layout built in a TempDir, and UserDataFolder is fed
 * XDG_DATA_HOME and HOME values directly. CanWriteIn is probed on real paths, and
 * PrepareWriteFolder runs twice to show what it copies and what it keeps. A ScopedEnv must stay
 * alive through every call that should see its value.
 */
#include "shell/Folders.h"
#include "shell/Ini.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/stat.h>

using namespace veyra;
namespace fs = std::filesystem;

namespace {

// Writes Grh.ini and Grh.dat, the pair these tests treat as a game data set; without Grh.dat a
// folder no longer counts as one. The folder must end in a slash, since the file names are
// appended to it directly.
void MakeGameData(const std::string& folder)
{
    fs::create_directories(folder);
    ASSERT_TRUE(WriteFileAtomically(folder + "Grh.ini", "[INIT]\r\nPath=\\Graphics\\\r\n"));
    ASSERT_TRUE(WriteFileAtomically(folder + "Grh.dat", std::string(8, '\0')));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // The text getenv points at may change once setenv runs, so it is copied into old_ first.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset is unset again rather than set to an empty string, so later tests
    // see the environment as it was.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is refused so the old value is put back exactly once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

// Each case gives the three facts and a user folder, with the read and write folders expected. An
// empty user folder stands for no home, and then both folders fall back to the program folder, as
// the cases without a home show.
TEST(Folders, DataBesideTheProgramIsItsHomeWhenWritableElseThePlayersFolderIsWritten)
{
    const std::string program = "/game/", installed = "/usr/share/games/veyra/", user = "/home/a/.local/share/veyra/";
    struct Case {
        const char* name;
        FolderFacts facts;
        const char* userFolder;
        std::string read, write;
    } cases[] = {
        {"a writable game folder", {true, true, true}, user.c_str(), program, program},
        {"a read-only game folder", {true, false, true}, user.c_str(), program, user},
        {"a read-only game folder and no home", {true, false, false}, "", program, program},
        {"installed", {false, false, true}, user.c_str(), installed, user},
        {"installed but no home", {false, true, true}, "", program, program},
        {"no data anywhere", {false, true, false}, user.c_str(), program, program},
    };
    for (const Case& c : cases) {
        const ClientFolders chosen = ChooseClientFolders(program, installed, c.userFolder, c.facts);
        EXPECT_EQ(chosen.Read, c.read) << c.name;
        EXPECT_EQ(chosen.Write, c.write) << c.name;
    }
}

// The package's layout: the programs in <prefix>/games, the data in <prefix>/share/games/veyra.
TEST(Folders, AnInstalledClientReadsTheInstalledDataAndWritesUnderXdgDataHome)
{
    // Builds the package layout under the temporary root. The program folder starts empty, so only
    // the installed folder holds data.
    TempDir root;
    const std::string program = root.Path() + "usr/games/";
    const std::string installed = root.Path() + "usr/share/games/veyra/";
    fs::create_directories(program);
    MakeGameData(installed);
    // Pointing XDG_DATA_HOME into the root keeps the write folder inside the test, and the real
    // value comes back when the test ends.
    const ScopedEnv xdg("XDG_DATA_HOME", root.Path() + "data");

    // The installed folder is derived from the program folder: up one level from usr/games/ and
    // into share/games/veyra/.
    EXPECT_EQ(InstalledDataFolder(program), installed);
    ClientFolders folders = FindClientFolders(program);
    EXPECT_EQ(folders.Read, installed);
    EXPECT_EQ(folders.Write, root.Path() + "data/veyra/");

    // Data beside the program wins over the installed data: a copy of the game folder runs as it is.
    MakeGameData(program);
    // The temporary program folder is writable, so it becomes both the read and the write folder.
    folders = FindClientFolders(program);
    EXPECT_EQ(folders.Read, program);
    EXPECT_EQ(folders.Write, program);

    // Half a data set is no game folder.
    fs::remove(program + "Grh.dat");
    EXPECT_EQ(FindClientFolders(program).Read, installed);
}

// A trailing slash on either variable gives no doubled slash. With both unset the answer is the
// empty string, which the first test treats as no home.
TEST(Folders, ThePlayersFolderFollowsXdgDataHomeThenHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data/x", "/home/a", "/data/x/veyra/"},
        {"/data/x/", "/home/a", "/data/x/veyra/"},
        {"relative/x", "/home/a", "/home/a/.local/share/veyra/"}, // a relative value is ignored
        {"", "/home/a/", "/home/a/.local/share/veyra/"},
        {nullptr, "/home/a", "/home/a/.local/share/veyra/"},
        {nullptr, nullptr, ""},
    };
    // Null pointers are printed as (unset), because a null char pointer must not be streamed.
    for (const Case& c : cases)
        EXPECT_EQ(UserDataFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// CanWriteIn really tries a write: the folder is empty afterwards, and both a missing folder and
// the path of a regular file answer false.
TEST(Folders, WritingIsTriedAndLeavesNothingBehind)
{
    TempDir dir;
    EXPECT_TRUE(CanWriteIn(dir.Path()));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_FALSE(CanWriteIn(dir.Path() + "missing/"));
    ASSERT_TRUE(WriteFileAtomically(dir.File("file"), "x"));
    EXPECT_FALSE(CanWriteIn(dir.File("file")));
}

// PrepareWriteFolder creates the write folder, nested folders included, copies the read folder's
// files into it and leaves them readable by their owner only.
TEST(Folders, ThePlayersFolderStartsWithTheDefaultsAndKeepsItsOwnFiles)
{
    TempDir dir;
    const std::string read = dir.Path() + "data/";
    const std::string write = dir.Path() + "home/.local/share/veyra/";
    fs::create_directories(read);
    ASSERT_TRUE(WriteFileAtomically(read + "Veyra.ini", "[INIT]\r\nPort= 7777\r\n"));
    ASSERT_TRUE(WriteFileAtomically(read + "Map.dat", "[INIT]\r\nPath=\\Maps\\\r\nLastMap= 0\r\n"));

    ASSERT_TRUE(PrepareWriteFolder({read, write}));
    EXPECT_EQ(GetSetting(write + "Veyra.ini", "INIT", "Port"), "7777");
    EXPECT_EQ(GetSetting(write + "Map.dat", "INIT", "Path"), "\\Maps\\");
    struct stat st {};
    ASSERT_EQ(::stat((write + "Veyra.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings may hold the password";

    // The player's files are never replaced; a missing one comes back.
    ASSERT_TRUE(WriteSetting(write + "Veyra.ini", "INIT", "Port", " 7000"));
    fs::remove(write + "Map.dat");
    ASSERT_TRUE(PrepareWriteFolder({read, write}));
    EXPECT_EQ(GetSetting(write + "Veyra.ini", "INIT", "Port"), "7000");
    EXPECT_EQ(GetSetting(write + "Map.dat", "INIT", "LastMap"), "0");

    // A game folder that is its own write folder is left as it is.
    const std::string game = dir.Path() + "game/";
    fs::create_directories(game);
    // With the same folder on both sides nothing is copied, so the empty folder stays empty.
    EXPECT_TRUE(PrepareWriteFolder({game, game}));
    EXPECT_TRUE(fs::is_empty(game));

    // A write folder that cannot be made is reported.
    ASSERT_TRUE(WriteFileAtomically(dir.File("blocked"), "x"));
    // The path runs through a regular file, so the folder cannot be created and the call answers
    // false.
    EXPECT_FALSE(PrepareWriteFolder({read, dir.Path() + "blocked/veyra/"}));
}
