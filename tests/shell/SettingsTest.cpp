/*
 * Tests the settings kept in Veyra.ini and the index files. ReadSettings and ReadStartupSettings
 * fill a Settings from the INIT section, and SaveSettings writes that section in a fixed order,
 * readable by its owner only. The comforts live in the OPTIONS and KEYS sections; SaveComforts
 * writes them without touching INIT. Each case writes its own file in a fresh TempDir, so nothing
 * carries over from one case to the next.
 */
#include "shell/Ini.h"
#include "shell/Settings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace veyra;

// The port is read leniently: 81.5 rounds to the even 82, and 4000x gives 4000. A zero, unreadable
// or missing port becomes 7777.
TEST(Settings, PortReadsLenientlyAndZeroOrGarbageBecomes7777)
{
    struct Case {
        const char* line;
        int port;
    } cases[] = {{"Port= 7777", 7777}, {"Port=0", 7777}, {"Port=abc", 7777}, {"", 7777},
                 {"Port=8080", 8080},   {"Port= 81.5", 82}, {"Port=4000x", 4000}};
    for (const Case& c : cases) {
        TempDir dir;
        // The empty case leaves a file that holds only the section header.
        ASSERT_TRUE(WriteFileAtomically(dir.File("Veyra.ini"), std::string("[INIT]\r\n") + c.line + "\r\n"));
        Settings s;
        ReadSettings(s, dir.File("Veyra.ini"));
        EXPECT_EQ(s.ServerPort, c.port) << c.line;
    }
}

// Without a file every value keeps its default. The same Settings is then read again once the file
// exists, and the file's values replace those defaults.
TEST(Settings, StartUpWithoutVeyraIniUsesPort7777AndEmptyNames)
{
    TempDir dir;
    Settings s;
    ReadStartupSettings(s, dir.File("Veyra.ini"));
    EXPECT_EQ(s.ServerPort, 7777);
    EXPECT_EQ(s.LoginName, "");
    EXPECT_EQ(s.LoginPassword, "");
    EXPECT_EQ(s.NoSound, 0);
    EXPECT_EQ(s.NoMusic, 0);

    ASSERT_TRUE(WriteFileAtomically(dir.File("Veyra.ini"), "[INIT]\r\nName=Ayla\r\nPort= 8000\r\nNoMusic= 1\r\n"));
    ReadStartupSettings(s, dir.File("Veyra.ini"));
    EXPECT_EQ(s.ServerPort, 8000);
    EXPECT_EQ(s.LoginName, "Ayla");
    EXPECT_EQ(s.NoMusic, 1);
}

// SaveSettings writes Name, Password, Port, NoMusic and NoSound in that order, the numbers with
// their leading blank. ServerHost is not written, so it comes back empty. No Secure key appears
// while Secure is 0 and there is no fingerprint.
TEST(Settings, SaveWritesTheKeysInOrderPrivatelyAndThePasswordUntilTheStoreHoldsIt)
{
    TempDir dir;
    Settings s;
    s.LoginName = "Ayla";
    s.LoginPassword = "secret";
    s.ServerPort = 7777;
    s.ServerHost = "localhost";
    SaveSettings(s, dir.File("Veyra.ini"));

    std::string text;
    ASSERT_TRUE(ReadWholeFile(dir.File("Veyra.ini"), text));
    EXPECT_EQ(text, "[INIT]\r\nName=Ayla\r\nPassword=secret\r\nPort= 7777\r\nNoMusic= 0\r\nNoSound= 0\r\n");
    struct stat st {};
    ASSERT_EQ(stat(dir.File("Veyra.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Settings back;
    ReadSettings(back, dir.File("Veyra.ini"));
    EXPECT_EQ(back.LoginName, "Ayla");
    EXPECT_EQ(back.LoginPassword, "secret");
    EXPECT_EQ(back.ServerPort, 7777);
    EXPECT_EQ(back.NoSound, 0);
    EXPECT_EQ(back.ServerHost, "");

    // Once the store holds this very password the file leaves it out; a different one goes in again.
    s.PasswordInStore = "secret";
    // PasswordInStore now equals LoginPassword, so the saved Password reads back empty.
    SaveSettings(s, dir.File("Veyra.ini"));
    EXPECT_EQ(GetSetting(dir.File("Veyra.ini"), "INIT", "Password"), "");
    s.LoginPassword = "other";
    // PasswordInStore still holds secret, so the new, different password is written out.
    SaveSettings(s, dir.File("Veyra.ini"));
    EXPECT_EQ(GetSetting(dir.File("Veyra.ini"), "INIT", "Password"), "other");
}

TEST(Settings, SoundAndMapIndexesBuildFoldersFromTheApplicationFolder)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir.File("Sound.dat"), "[INIT]\r\nPath=\\Sounds\\\r\n"));
    ASSERT_TRUE(WriteFileAtomically(dir.File("Map.dat"), "[INIT]\r\nPath=\\Maps\\\r\nLastMap= 12\r\n"));
    Settings s;
    ReadSoundIndex(s, "/opt/game/", dir.File("Sound.dat"));
    ReadMapIndex(s, "/opt/game/", dir.File("Map.dat"));
    EXPECT_EQ(s.SoundFolder, "/opt/game/Sounds/");
    EXPECT_EQ(s.MapsFolder, "/opt/game/Maps/");
    EXPECT_EQ(s.LastMap, 12);
}

// Secure is read as a number: any non-zero value such as 7 gives 1, and text that is no number
// gives 0.
TEST(Settings, SecureAndTheFingerprintAreReadAndWrittenOnlyOnceChosen)
{
    struct Case {
        const char* lines;
        int secure;
        const char* fingerprint;
    } cases[] = {{"", 0, ""},
                 {"Secure= 1\r\nServerFingerprint=AB01\r\n", 1, "AB01"},
                 {"Secure= 0\r\n", 0, ""},
                 {"Secure=7\r\n", 1, ""},
                 {"Secure=yes\r\n", 0, ""}};
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(WriteFileAtomically(dir.File("Veyra.ini"), std::string("[INIT]\r\nPort= 7777\r\n") + c.lines));
        Settings s;
        ReadSettings(s, dir.File("Veyra.ini"));
        EXPECT_EQ(s.Secure, c.secure) << c.lines;
        EXPECT_EQ(s.ServerFingerprint, c.fingerprint) << c.lines;
    }

    // Turning encryption off later keeps the pinned fingerprint for the next time.
    TempDir dir;
    Settings s;
    s.ServerPort = 7777;
    s.Secure = 1;
    s.ServerFingerprint = std::string(64, 'a');
    SaveSettings(s, dir.File("Veyra.ini"));
    s.Secure = 0;
    // This second save has Secure at 0 but keeps the fingerprint, and it must still write both
    // keys. The earlier test's save had neither and wrote neither.
    SaveSettings(s, dir.File("Veyra.ini"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(dir.File("Veyra.ini"), text));
    // Name and Password are written even when they are empty.
    EXPECT_EQ(text, "[INIT]\r\nName=\r\nPassword=\r\nPort= 7777\r\nNoMusic= 0\r\nNoSound= 0\r\nSecure= 0\r\n"
                    "ServerFingerprint=" + std::string(64, 'a') + "\r\n");
}

// Before any save the comforts keep their defaults: scale 0, effects volume 100, every flag off,
// no window place and no key bindings.
TEST(Settings, ComfortsKeepTheirDefaultsUntilSavedAndComeBackAsSaved)
{
    TempDir dir;
    const std::string path = dir.File("Veyra.ini");
    ASSERT_TRUE(WriteFileAtomically(path, "[INIT]\r\nName=Ayla\r\nPort= 8000\r\n"));
    Settings s;
    ReadSettings(s, path);
    EXPECT_EQ(s.comforts.Scale, 0);
    EXPECT_FALSE(s.comforts.ChatTimestamps);
    EXPECT_FALSE(s.comforts.ChatLog);
    EXPECT_EQ(s.comforts.EffectsVolume, 100);
    EXPECT_FALSE(s.comforts.QuietWhenAway);
    EXPECT_FALSE(s.comforts.WindowX.has_value());
    for (const std::string& key : s.comforts.Keys)
        EXPECT_EQ(key, "");

    Comforts changed;
    changed.Scale = 150;
    changed.ChatTimestamps = true;
    changed.ChatLog = true;
    changed.EffectsVolume = 35;
    changed.QuietWhenAway = true;
    changed.WindowX = -20;
    changed.WindowY = 300;
    changed.Keys[0] = "Up";
    changed.Keys[18] = "Ctrl+F12";
    // SaveComforts takes only the comforts and writes them into the existing file, leaving the
    // INIT values that are checked at the end in place.
    SaveComforts(changed, path);

    Settings back;
    ReadSettings(back, path);
    EXPECT_EQ(back.comforts.Scale, 150);
    EXPECT_TRUE(back.comforts.ChatTimestamps);
    EXPECT_TRUE(back.comforts.ChatLog);
    EXPECT_EQ(back.comforts.EffectsVolume, 35);
    EXPECT_TRUE(back.comforts.QuietWhenAway);
    EXPECT_EQ(back.comforts.WindowX, -20);
    EXPECT_EQ(back.comforts.WindowY, 300);
    EXPECT_EQ(back.comforts.Keys, changed.Keys);
    // Keys[0] is stored in the KEYS section under WalkNorth.
    EXPECT_EQ(GetSetting(path, "KEYS", "WalkNorth"), "Up");
    // ReadInterfaceScale reads the scale alone, without filling a Settings.
    EXPECT_EQ(ReadInterfaceScale(path), 150);
    // The account's section is left as it was.
    EXPECT_EQ(back.LoginName, "Ayla");
    EXPECT_EQ(back.ServerPort, 8000);
}

// Scale 110 and abc fall back to 0, while 300 is kept. An effects volume of 250 gives 100 and -4
// gives 0. A window place needs both WindowX and WindowY.
TEST(Settings, ComfortValuesOutsideTheirRangeFallBack)
{
    struct Case {
        const char* lines;
        int scale;
        int effects;
        bool windowPlace;
    } cases[] = {
        {"Scale=110\r\nEffectsVolume=250\r\n", 0, 100, false},
        {"Scale=300\r\nEffectsVolume=-4\r\nWindowX=10\r\n", 300, 0, false}, // half a place is no place
        {"Scale=abc\r\nEffectsVolume=0\r\nWindowX=10\r\nWindowY=20\r\n", 0, 0, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(WriteFileAtomically(dir.File("Veyra.ini"), std::string("[OPTIONS]\r\n") + c.lines));
        Settings s;
        ReadSettings(s, dir.File("Veyra.ini"));
        EXPECT_EQ(s.comforts.Scale, c.scale) << c.lines;
        // ReadInterfaceScale must agree with the scale ReadSettings found in the same file.
        EXPECT_EQ(ReadInterfaceScale(dir.File("Veyra.ini")), c.scale) << c.lines;
        EXPECT_EQ(s.comforts.EffectsVolume, c.effects) << c.lines;
        EXPECT_EQ(s.comforts.WindowX.has_value(), c.windowPlace) << c.lines;
    }
}
