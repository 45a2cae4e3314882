// The player's comforts in the real client against the demo server: walking with the right mouse button,
// a walking key bound in Veyra.ini, the screenshot key, chat timestamps and the chat log, and the window's
// place written at the end.
#include "E2eSupport.h"
#include "HexMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace veyra::e2e;
namespace fs = std::filesystem;

namespace {

// A PNG file's width and height, from its header; zeros for anything else.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& png)
{
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    return png.size() >= 24 && png.substr(1, 3) == "PNG" ? std::pair(be32(16), be32(20)) : std::pair(0u, 0u);
}

class Comforts : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<DemoServer>(scratch.Path());
        proxy = std::make_unique<RecordingProxy>(server->Port());
        game = std::make_unique<GameFolder>(scratch.Path() / "game", proxy->Port());
        std::ofstream(game->Path() / "Veyra.ini", std::ios::binary | std::ios::app)
            << "[OPTIONS]\r\nChatTimestamps= 1\r\nChatLog= 1\r\n[KEYS]\r\nWalkNorth=Up\r\nWalkSouth=Down\r\n";
        player = std::make_unique<Player>(*game, scratch.Path() / "home", "Cass");
        player->CreateCharacter("Cass", "secret");
        ASSERT_TRUE(proxy->WaitFor(1, false, [](const std::string& m) { return StartsWith(m, "SUC"); }, 30s));
        player->Do("click frmMOTD/Command1");
        ASSERT_TRUE(player->WaitVisible("frmMOTD", false, 5s));
        player->Do("activate FrmMain");
        map = HexMap::FromBytes(ReadFileBytes(game->MapFile(1)));
        ASSERT_TRUE(map);
    }

    // North when the cell above the user is free, otherwise south.
    int FreeStraightHeading()
    {
        const SceneSeen scene = Scene(proxy->Received(1));
        std::set<Cell> occupied;
        for (const auto& [index, cell] : scene.characters)
            if (index != scene.userIndex)
                occupied.insert(cell);
        const Cell north = Neighbour(scene.user, 1);
        return map->Open(north) && occupied.count(north) == 0 ? 1 : 4;
    }

    // How many "MOV" the client sent once it has stopped for half a second.
    std::size_t SettledMoves()
    {
        std::size_t moves = CountPrefix(proxy->Sent(1), "MOV");
        for (;;) {
            std::this_thread::sleep_for(500ms);
            const std::size_t now = CountPrefix(proxy->Sent(1), "MOV");
            if (now == moves)
                return moves;
            moves = now;
        }
    }

    ScratchFolder scratch;
    std::unique_ptr<DemoServer> server;
    std::unique_ptr<RecordingProxy> proxy;
    std::unique_ptr<GameFolder> game;
    std::unique_ptr<Player> player;
    std::optional<HexMap> map;
};

TEST_F(Comforts, TheHeldRightButtonWalksTowardThePointerUntilLetGo)
{
    const int heading = FreeStraightHeading();
    const SceneSeen scene = Scene(proxy->Received(1));
    const Cell target{scene.user.x, scene.user.y + (heading == 1 ? -2 : 2)};
    const auto [px, py] = ViewPixelOf(scene.user, target);
    const std::string at = std::to_string(px) + " " + std::to_string(py);
    const std::size_t before = proxy->Sent(1).size();
    player->Do("mousepress FrmMain/ClientArea " + at + " right");
    const auto first = proxy->WaitFor(1, true, [](const std::string& m) { return StartsWith(m, "MOV"); }, 5s, before);
    player->Do("mouserelease FrmMain/ClientArea " + at + " right");
    ASSERT_TRUE(first);
    EXPECT_EQ(proxy->Sent(1)[*first], "MOV" + std::to_string(heading));
    const std::size_t moves = SettledMoves();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(CountPrefix(proxy->Sent(1), "MOV"), moves) << "the walk goes on after the button was let go";
}

TEST_F(Comforts, AWalkingKeyBoundInTheSettingsFileWalksAndTheOldKeyNoLonger)
{
    const int heading = FreeStraightHeading();
    const std::string key = heading == 1 ? "Up" : "Down";
    player->Do("press FrmMain " + std::string(HeadingKey(heading)));
    player->Do("release FrmMain " + std::string(HeadingKey(heading)));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(CountPrefix(proxy->Sent(1), "MOV"), 0u) << "the replaced key still walks";

    const std::size_t before = proxy->Sent(1).size();
    player->Do("press FrmMain " + key);
    const auto sent = proxy->WaitFor(1, true, [](const std::string& m) { return StartsWith(m, "MOV"); }, 5s, before);
    player->Do("release FrmMain " + key);
    ASSERT_TRUE(sent);
    EXPECT_EQ(proxy->Sent(1)[*sent], "MOV" + std::to_string(heading));
}

TEST_F(Comforts, ScreenshotChatTimestampsAndLogAndTheWindowsPlace)
{
    player->Do("key FrmMain/sndtxt F12");
    ASSERT_TRUE(player->WaitForText("FrmMain/RecTxt", "Screenshot saved: Screenshots/Veyra-", 5s));
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(game->Path() / "Screenshots"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].extension(), ".png");
    // The picture is the main window's.
    const auto geometry = Fields(player->Do("geometry FrmMain"), ' ');
    ASSERT_EQ(geometry.size(), 4u);
    EXPECT_EQ(PngSize(ReadFileBytes(shots[0])), std::pair(std::uint32_t(std::stoul(geometry[2])),
                                                         std::uint32_t(std::stoul(geometry[3]))));

    player->Do("type FrmMain/sndtxt nice weather");
    player->Do("key FrmMain/sndtxt Return");
    ASSERT_TRUE(player->WaitFor("text FrmMain/RecTxt", [](const std::string& t) {
        return t.find("] Cass: nice weather") != std::string::npos;
    }, 5s));
    const std::string box = player->Text("FrmMain/RecTxt");
    const std::size_t line = box.find("] Cass: nice weather");
    ASSERT_GE(line, 6u);
    EXPECT_EQ(box[line - 6], '[');
    EXPECT_EQ(box[line - 3], ':');
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(game->Path() / "Logs"))
        logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].filename().string().substr(0, 5), "chat-");
    EXPECT_NE(ReadFileBytes(logs[0]).find(" Cass: nice weather\n"), std::string::npos);

    ASSERT_TRUE(player->Quit());
    EXPECT_EQ(IniValue(game->Path() / "Veyra.ini", "OPTIONS", "WindowX"),
              std::stoi(geometry[0]) < 0 ? geometry[0] : " " + geometry[0]);
    EXPECT_EQ(IniValue(game->Path() / "Veyra.ini", "OPTIONS", "WindowY"),
              std::stoi(geometry[1]) < 0 ? geometry[1] : " " + geometry[1]);
}

} // namespace

namespace {

// The interface scale of the settings file is the one the client starts with: every window is drawn with
// twice the pixels at 200 %, and at the desktop's own scale without the entry.
TEST(ComfortsAtStart, TheInterfaceScaleOfTheSettingsFileAppliesAtTheStart)
{
    for (const int scale : {0, 200}) {
        ScratchFolder scratch;
        GameFolder game(scratch.Path() / "game", 7);
        if (scale != 0)
            std::ofstream(game.Path() / "Veyra.ini", std::ios::binary | std::ios::app)
                << "[OPTIONS]\r\nScale= " << scale << "\r\n";
        Player player(game, scratch.Path() / "home", "scaled");
        ASSERT_TRUE(player.WaitVisible("frmCon", true, 20s));
        const auto geometry = Fields(player.Do("geometry frmCon"), ' ');
        ASSERT_EQ(geometry.size(), 4u);
        const fs::path picture = scratch.Path() / "frmCon.png";
        player.Do("grab frmCon " + picture.string());
        const auto [width, height] = PngSize(ReadFileBytes(picture));
        const std::uint32_t factor = scale == 0 ? 1 : 2;
        EXPECT_EQ(width, factor * std::stoul(geometry[2])) << scale;
        EXPECT_EQ(height, factor * std::stoul(geometry[3])) << scale;
    }
}

} // namespace
