#include "shell/Ini.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veyra;

namespace {

void Write(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(WriteFileAtomically(path, text));
}

std::string Read(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

} // namespace

TEST(Ini, ReadsValuesAsTheProfileFunctionsDo)
{
    TempDir dir;
    const std::string path = dir.File("Veyra.ini");
    Write(path, "[OTHER]\r\nName=wrong\r\n[init]\r\nname =  Ayla  \r\nPort= 7777\r\nEmpty=\r\n; Name=comment\r\n"
                "Tail=last");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"INIT", "Name", "Ayla"},  {"Init", "NAME", "Ayla"}, {"INIT", "Port", "7777"},
        {"INIT", "Empty", ""},     {"INIT", "Missing", ""},  {"NOPE", "Name", ""},
        {"OTHER", "Name", "wrong"}, {"INIT", "Tail", "last"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSetting(path, c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(GetSetting(dir.File("missing.ini"), "INIT", "Name"), "");
}

TEST(Ini, LongValuesAreCutTo4999Characters)
{
    TempDir dir;
    const std::string path = dir.File("long.ini");
    Write(path, "[INIT]\r\nKey=" + std::string(6000, 'x') + "\r\n");
    EXPECT_EQ(GetSetting(path, "INIT", "Key"), std::string(4999, 'x'));
    EXPECT_EQ(IniDocument::Load(path).Get("init", "key"), std::string(4999, 'x'));
}

TEST(Ini, WriteReplacesInPlaceAddsKeysAndCreatesFileAndSection)
{
    TempDir dir;
    const std::string path = dir.File("Map.dat");

    WriteSetting(path, "INIT", "Path", "\\Maps\\");
    EXPECT_EQ(Read(path), "[INIT]\r\nPath=\\Maps\\\r\n");

    WriteSetting(path, "INIT", "LastMap", " 3");
    WriteSetting(path, "init", "lastmap", " 12"); // same key, other letter case: replaced in place
    EXPECT_EQ(Read(path), "[INIT]\r\nPath=\\Maps\\\r\nlastmap= 12\r\n");
    EXPECT_EQ(GetSetting(path, "INIT", "LastMap"), "12");

    Write(path, "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n");
    WriteSetting(path, "A", "Z", "3");
    WriteSetting(path, "C", "W", "4");
    EXPECT_EQ(Read(path), "[A]\r\nX=1\r\nZ=3\r\n\r\n[B]\r\nY=2\r\n[C]\r\nW=4\r\n");
}

TEST(Ini, LfOnlyFilesAndDuplicateKeysReadLikeTheFirstLine)
{
    TempDir dir;
    const std::string path = dir.File("lf.ini");
    Write(path, "[INIT]\nKey=first\nKey=second\n");
    EXPECT_EQ(GetSetting(path, "INIT", "Key"), "first");
    EXPECT_EQ(IniDocument::Load(path).Get("INIT", "Key"), "first");
    EXPECT_TRUE(IniDocument::Load(path).HasSection("init"));
    EXPECT_FALSE(IniDocument::Load(path).HasSection("BODY1"));
}

TEST(Ini, WritesNeverTouchTheOldFileSoAnInterruptionLeavesItWhole)
{
    TempDir dir;
    const std::string path = dir.File("Veyra.ini");
    Write(path, "[INIT]\r\nName=old\r\n");
    // A second name for the old file's contents: a write in place (truncate, then write) would change
    // what it shows; a new file renamed over the old name does not.
    ASSERT_EQ(link(path.c_str(), dir.File("witness").c_str()), 0);
    ASSERT_TRUE(WriteSetting(path, "INIT", "Name", "new"));
    EXPECT_EQ(Read(dir.File("witness")), "[INIT]\r\nName=old\r\n");
    EXPECT_EQ(Read(path), "[INIT]\r\nName=new\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_TRUE(entry.path().filename() == "Veyra.ini" || entry.path().filename() == "witness")
            << "temporary file left behind: " << entry.path();

    // A write that cannot finish reports it and leaves the old file as it was.
    EXPECT_FALSE(WriteFileAtomically(dir.File("no-such-folder/Veyra.ini"), "x"));
    EXPECT_EQ(Read(path), "[INIT]\r\nName=new\r\n");
}

// A settings file the user cannot read (left by a run under another account) is not replaced by one that
// holds only the section being written. Root reads every file, so as root the write is made by a child
// under the unprivileged account.
TEST(Ini, AFileThatCannotBeReadIsNotWrittenOver)
{
    TempDir dir;
    const std::string path = dir.File("Veyra.ini");
    Write(path, "[INIT]\r\nName=Ann\r\n[KEYS]\r\nAttack=Alt\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const auto writeAsUser = [&]() -> int { return WriteSetting(path, "OPTIONS", "Scale", "125") ? 1 : 0; };
    int wrote = -1;
    if (geteuid() != 0) {
        wrote = writeAsUser();
    } else {
        ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0); // the other account may make and rename files here
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t Nobody = 65534;
            _exit(setgid(Nobody) != 0 || setuid(Nobody) != 0 ? 2 : writeAsUser());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        wrote = WEXITSTATUS(status);
    }
    EXPECT_EQ(wrote, 0) << "the write reported success";
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(Read(path), "[INIT]\r\nName=Ann\r\n[KEYS]\r\nAttack=Alt\r\n");
}

TEST(Ini, FileExistsTellsFilesFoldersAndHiddenFiles)
{
    TempDir dir;
    Write(dir.File("a.txt"), "x");
    Write(dir.File(".hidden"), "x");
    std::filesystem::create_directory(dir.File("Maps"));
    EXPECT_TRUE(FileExists(dir.File("a.txt"), false));
    EXPECT_FALSE(FileExists(dir.File(".hidden"), false));
    EXPECT_FALSE(FileExists(dir.File("Maps"), false));
    EXPECT_TRUE(FileExists(dir.File("Maps"), true));
    EXPECT_FALSE(FileExists(dir.File("nothing"), true));
}

TEST(Ini, WindowsFolderValuesUseForwardSlashes)
{
    EXPECT_EQ(NativePath("\\Sounds\\"), "/Sounds/");
    EXPECT_EQ(NativePath("/Maps/"), "/Maps/");
}
