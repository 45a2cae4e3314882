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

class Comforts : public ::testing::Test, protected PlayingSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            Start("[OPTIONS]\r\nChatTimestamps= 1\r\nChatLog= 1\r\n[KEYS]\r\nWalkNorth=Up\r\nWalkSouth=Down\r\n"));
    }

    // North when the cell above the user is free, otherwise south.
    int FreeStraightHeading()
    {
        const SceneSeen scene = Scene(proxy->Received(1));
        const Cell north = Neighbour(scene.user, 1);
        return map->Open(north) && OthersCells(scene).count(north) == 0 ? 1 : 4;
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
    const auto size = Fields(player->Do("size FrmMain"), ' ');
    ASSERT_EQ(size.size(), 2u);
    EXPECT_EQ(PngSize(ReadFileBytes(shots[0])),
              std::pair(std::uint32_t(std::stoul(size[0])), std::uint32_t(std::stoul(size[1]))));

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

    const auto geometry = Fields(player->Do("geometry FrmMain"), ' ');
    ASSERT_EQ(geometry.size(), 4u);
    ASSERT_TRUE(player->Quit());
    EXPECT_EQ(IniValue(game->Path() / "Veyra.ini", "OPTIONS", "WindowX"),
              std::stoi(geometry[0]) < 0 ? geometry[0] : " " + geometry[0]);
    EXPECT_EQ(IniValue(game->Path() / "Veyra.ini", "OPTIONS", "WindowY"),
              std::stoi(geometry[1]) < 0 ? geometry[1] : " " + geometry[1]);
}

} // namespace

namespace {

// The interface scale of the settings file is the one the client starts with: every window is drawn with
// twice the pixels at 200 %, and at the desktop's own scale without the entry. The main window is placed
// where the file says, unless that place is on no screen.
TEST(ComfortsAtStart, TheInterfaceScaleAndTheWindowsPlaceOfTheSettingsFileApplyAtTheStart)
{
    struct Case {
        int scale;
        const char* place;
        const char* expected; // the main window's top-left corner
    } cases[] = {{0, "WindowX= 120\r\nWindowY= 90\r\n", "120 90"}, {200, "WindowX=-5000\r\nWindowY=-5000\r\n", nullptr}};
    for (const Case& c : cases) {
        const int scale = c.scale;
        ScratchFolder scratch;
        GameFolder game(scratch.Path() / "game", 7);
        std::ofstream(game.Path() / "Veyra.ini", std::ios::binary | std::ios::app)
            << "[OPTIONS]\r\n" << (scale != 0 ? "Scale= " + std::to_string(scale) + "\r\n" : "") << c.place;
        Player player(game, scratch.Path() / "home", "scaled");
        ASSERT_TRUE(player.WaitVisible("frmCon", true, 20s));
        const std::string place = player.Do("geometry FrmMain");
        if (c.expected != nullptr)
            EXPECT_EQ(place.substr(0, place.find(' ', place.find(' ') + 1)), c.expected);
        else
            EXPECT_NE(place.substr(0, 5), "-5000");
        const auto size = Fields(player.Do("size frmCon"), ' ');
        ASSERT_EQ(size.size(), 2u);
        const fs::path picture = scratch.Path() / "frmCon.png";
        player.Do("grab frmCon " + picture.string());
        const auto [width, height] = PngSize(ReadFileBytes(picture));
        const std::uint32_t factor = scale == 0 ? 1 : 2;
        EXPECT_EQ(width, factor * std::stoul(size[0])) << scale;
        EXPECT_EQ(height, factor * std::stoul(size[1])) << scale;
    }
}

} // namespace
