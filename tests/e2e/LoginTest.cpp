// Logging in against the demo server: a new character downloads its map, a second run logs the same
// character in from the stored settings and the stored map; refusals and a server that is down reach the
// player as message boxes.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

using namespace veyra::e2e;
namespace fs = std::filesystem;

TEST(Login, NewCharacterDownloadsItsMapAndLogsInAgainFromTheStoredCopy)
{
    ScratchFolder scratch;
    DemoServer server(scratch.Path());
    RecordingProxy proxy(server.Port());
    GameFolder game(scratch.Path() / "game", proxy.Port());
    const std::string map1Name = IniValue(server.DataFolder() / "World.ini", "MAP1", "Name");
    ASSERT_FALSE(map1Name.empty());

    {
        Player ann(game, scratch.Path() / "home", "first run");
        ASSERT_TRUE(ann.WaitVisible("frmCon", true, 20s));
        EXPECT_EQ(ann.Text("frmCon/Porttxt"), std::to_string(proxy.Port()));
        EXPECT_EQ(ann.Text("frmCon/Nametxt"), "");

        ann.Do("type frmCon/Nametxt Ann Vale");
        ann.Do("type frmCon/Passwordtxt pw.1");
        ann.Do("click frmCon/Command3");
        ASSERT_TRUE(ann.WaitVisible("frmNewChar", true, 5s));
        EXPECT_FALSE(ann.Visible("frmCon"));
        ann.Do("row frmNewChar/Chrlist 1");  // Terran / Female
        ann.Do("click frmNewChar/Command4");  // hair blue (3)
        ann.Do("click frmNewChar/Command41"); // body orange (11)
        ann.Do("type frmNewChar/DescTxt A scout from the east.");
        ann.Do("click frmNewChar/Command1");

        // The handshake, then the download of map 1 cell by cell, each cell acknowledged.
        ASSERT_TRUE(proxy.WaitFor(1, true, [](const std::string& m) { return m == "DLM"; }, 30s));
        const std::vector<std::string> sent = proxy.Sent(1);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], "(NTGH29 Ann Vale,pw.1,2,00030011,0.2.0");
        EXPECT_EQ(sent[1], "\\DESC A scout from the east.");
        const std::vector<std::string> received = proxy.Received(1);
        const auto scm = FirstWithPrefix(received, "SCM");
        ASSERT_TRUE(scm);
        EXPECT_EQ(Fields(scm->substr(3))[0], "1");
        const auto firstDlm = std::find(sent.begin(), sent.end(), "DLM") - sent.begin();
        EXPECT_EQ(FirstWithPrefix(sent, "RMU"), "RMU1");
        EXPECT_EQ(CountPrefix(received, "CMT"), 2550u);
        EXPECT_EQ(CountPrefix({sent.begin(), sent.begin() + firstDlm}, "RNT"), 2550u);
        EXPECT_TRUE(FirstWithPrefix(received, "EMT"));

        // The windows swap; the banner names the map and the message of the day is what the server sent.
        EXPECT_TRUE(ann.WaitVisible("FrmMain", true, 10s));
        EXPECT_TRUE(ann.WaitFor("text FrmMain/MapLbl", [&](const std::string& t) { return t == map1Name; }, 10s));
        EXPECT_FALSE(ann.Visible("frmCon"));
        EXPECT_FALSE(ann.Visible("frmNewChar"));
        EXPECT_TRUE(ann.Visible("frmMOTD"));
        const auto motdLine = FirstWithPrefix(received, "%");
        ASSERT_TRUE(motdLine);
        EXPECT_NE(ann.Text("frmMOTD/MOTDtxt").find(motdLine->substr(1)), std::string::npos);

        // What the client keeps on disk: the map exactly as the server holds it, the highest map number,
        // the name and port, and, with no secret store on this machine, the password.
        EXPECT_EQ(ReadFileBytes(game.MapFile(1)), ReadFileBytes(server.DataFolder() / "Maps/Map1.map"));
        EXPECT_EQ(game.IniValue("Map.dat", "LastMap"), " 1");
        EXPECT_EQ(game.IniValue("Veyra.ini", "Name"), "Ann Vale");
        EXPECT_EQ(game.IniValue("Veyra.ini", "Port"), " " + std::to_string(proxy.Port()));
        EXPECT_EQ(game.IniValue("Veyra.ini", "Password"), "pw.1");

        EXPECT_EQ(ann.Quit(), 0);
    }
    const std::string stored = server.StoredBytes();
    EXPECT_NE(stored.find("Ann Vale"), std::string::npos);
    EXPECT_EQ(stored.find("pw.1"), std::string::npos);

    {
        // The second run: the name and the password come from Veyra.ini (no secret store on this
        // machine), and the stored map is current, so nothing is downloaded.
        Player ann(game, scratch.Path() / "home", "second run");
        ASSERT_TRUE(ann.WaitVisible("frmCon", true, 20s));
        EXPECT_EQ(ann.Text("frmCon/Nametxt"), "Ann Vale");
        EXPECT_EQ(ann.Text("frmCon/Passwordtxt"), "pw.1");
        ann.Do("click frmCon/Command1");
        ASSERT_TRUE(proxy.WaitFor(2, true, [](const std::string& m) { return m == "DLM"; }, 20s));
        const std::vector<std::string> sent = proxy.Sent(2);
        EXPECT_EQ(sent.front(), "(TGH29 Ann Vale,pw.1,0.2.0");
        EXPECT_FALSE(FirstWithPrefix(sent, "RMU"));
        EXPECT_EQ(CountPrefix(proxy.Received(2), "CMT"), 0u);
        EXPECT_TRUE(ann.WaitFor("text FrmMain/MapLbl", [&](const std::string& t) { return t == map1Name; }, 10s));
        EXPECT_EQ(ReadFileBytes(game.MapFile(1)), ReadFileBytes(server.DataFolder() / "Maps/Map1.map"));
        EXPECT_EQ(ann.Quit(), 0);
    }
}

TEST(Login, RefusalsAndAServerThatIsDownReachThePlayer)
{
    ScratchFolder scratch;
    DemoServer server(scratch.Path());
    RecordingProxy proxy(server.Port());
    // The settings name a port nothing listens on: the first attempt finds the server down.
    std::uint16_t closedPort = 0;
    {
        RecordingProxy unused(server.Port());
        closedPort = unused.Port();
    }
    GameFolder game(scratch.Path() / "game", closedPort, "Nobody");
    Player player(game, scratch.Path() / "home", "player");
    ASSERT_TRUE(player.WaitVisible("frmCon", true, 20s));

    // A check of the dialog: nothing goes out.
    player.Do("click frmCon/Command1");
    EXPECT_TRUE(player.WaitFor("msgbox", [](const std::string& t) { return t == "Password box is empty."; }, 5s));
    player.Do("msgbox-ok");
    EXPECT_TRUE(player.WaitFor("msgbox", [](const std::string& t) { return t == "none"; }, 5s));

    player.Do("type frmCon/Passwordtxt secret");
    player.Do("click frmCon/Command1");
    EXPECT_TRUE(player.WaitFor("msgbox",
                               [](const std::string& t) {
                                   return t == "The Veyra server seems to be down or unreachable. Please try again.";
                               },
                               10s));
    player.Do("msgbox-ok");
    EXPECT_EQ(proxy.Connections(), 0);

    // Connect works again; with the right port the server answers, and refuses an unknown name.
    player.Do("clear frmCon/Porttxt");
    player.Do("type frmCon/Porttxt " + std::to_string(proxy.Port()));
    player.Do("click frmCon/Command1");
    ASSERT_TRUE(proxy.WaitFor(1, false, [](const std::string& m) { return StartsWith(m, "!"); }, 10s));
    const std::string refusal = proxy.Received(1).front().substr(1);
    EXPECT_EQ(proxy.Sent(1).front(), "(TGH29 Nobody,secret,0.2.0");
    EXPECT_TRUE(player.WaitFor("msgbox", [&](const std::string& t) { return t == refusal; }, 10s));
    player.Do("msgbox-ok");
    // The server closed the connection: the client ends.
    EXPECT_EQ(player.Process().WaitForExit(Scaled(15s)), 0);
    EXPECT_TRUE(server.Process().WaitForErrorLine("login refused for Nobody", 1s) ||
                server.Process().WaitForErrorLine("Nobody", 1s));
}

TEST(Login, TheClientProgramStartsFromItsGameFolderAndWaitsForThePlayer)
{
    // The shipped binary, not the harness: it finds its data beside itself (the maps folder is made only
    // once the graphics have started) and connects nowhere before the player presses Connect.
    ScratchFolder scratch;
    DemoServer server(scratch.Path());
    RecordingProxy proxy(server.Port());
    GameFolder game(scratch.Path() / "game", proxy.Port(), "Ann");
    ChildProcess client(game.Path() / "veyra", {}, scratch.Path(),
                        {{"QT_QPA_PLATFORM", "offscreen"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"HOME", (scratch.Path() / "home").string()},
                         {"DBUS_SESSION_BUS_ADDRESS", ""},
                         {"DISPLAY", ""}});
    EXPECT_TRUE(WaitUntil([&] { return fs::is_directory(game.Path() / "Maps"); }, Scaled(20s)));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(client.Running());
    EXPECT_EQ(proxy.Connections(), 0);
    EXPECT_TRUE(fs::is_empty(game.Path() / "Maps"));
    client.Signal(SIGTERM);
    EXPECT_TRUE(client.WaitForExit(Scaled(10s)));
}

// A client that cannot start its graphics says why, shows no connect dialog and ends; whoever started it
// (the play script, a launcher) learns from the exit status that it did not run.
TEST(Login, ABrokenGraphicsIndexEndsTheClientWithAFailureStatus)
{
    ScratchFolder scratch;
    GameFolder game(scratch.Path() / "game", 7);
    std::ofstream(game.Path() / "Grh.dat", std::ios::binary | std::ios::trunc) << "x";
    Player ann(game, scratch.Path() / "home", "broken index");
    ASSERT_TRUE(ann.WaitFor("msgbox", [](const std::string& t) { return t.find("Grh.dat") != std::string::npos; }, 20s));
    EXPECT_FALSE(ann.Visible("frmCon"));
    ann.Do("msgbox-ok");
    const std::optional<int> status = ann.Process().WaitForExit(Scaled(15s));
    ASSERT_TRUE(status) << "the client did not end";
    EXPECT_NE(*status, 0);
}
