// One player's session against the demo server: the statistics panel, typed and menu commands, walking
// to an object and picking it up, and a purchase from the merchant.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace veyra::e2e;
namespace fs = std::filesystem;

namespace {

class Session : public ::testing::Test, protected PlayingSession {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }

    // Walks the user to the goal (or next to it when adjacent is set) with the movement keys, planning
    // around the characters the client was told of; a step the server refuses is answered with the
    // position it holds, and the walk goes on from there. Returns the position the server confirmed.
    std::optional<Cell> WalkTo(Cell goal, bool adjacent)
    {
        const std::string startMap = Scene(proxy->Received(1)).mapNumber;
        for (int attempt = 0; attempt < 6; ++attempt) {
            const SceneSeen scene = Scene(proxy->Received(1));
            Cell at = scene.user;
            if (scene.mapNumber != startMap)
                return at; // a passage led elsewhere
            if (at == goal || (adjacent && IsNeighbour(at, goal)))
                return at;
            std::vector<int> path = map->Path(at, goal, OthersCells(scene));
            if (adjacent && !path.empty())
                path.pop_back();
            if (path.empty())
                return std::nullopt;
            const std::size_t receivedBefore = proxy->Received(1).size();
            std::optional<std::size_t> last;
            for (const int heading : path) {
                last = HoldStepKey(*player, *proxy, 1, heading);
                if (!last)
                    return std::nullopt;
            }
            // The position request after the last step brings the server's word on where the user is.
            if (!proxy->WaitFor(1, false, [](const std::string& m) { return StartsWith(m, "SUP"); }, 10s,
                                receivedBefore))
                return std::nullopt;
            std::this_thread::sleep_for(200ms); // a correction may follow the first answer
        }
        return std::nullopt;
    }

    static bool IsNeighbour(Cell a, Cell b)
    {
        for (int h = 1; h <= 6; ++h)
            if (Neighbour(a, h) == b)
                return true;
        return false;
    }
};

} // namespace

TEST_F(Session, StatisticsPanelAsksOnceASecondAndShowsTheServersValues)
{
    const std::size_t rqsBefore = CountPrefix(proxy->Sent(1), "RQS");
    player->Do("click FrmMain/InvPic/Command8"); // "S"
    EXPECT_TRUE(player->WaitVisible("FrmMain/StatsPic", true, 5s));
    EXPECT_FALSE(player->Visible("FrmMain/InvPic"));
    ASSERT_TRUE(proxy->WaitFor(1, true, [](const std::string& m) { return m == "RQS"; }, 5s));
    std::this_thread::sleep_for(2500ms);
    const std::size_t rqsWhileShown = CountPrefix(proxy->Sent(1), "RQS") - rqsBefore;
    EXPECT_GE(rqsWhileShown, 3u);
    EXPECT_LE(rqsWhileShown, 5u);

    // The panel shows what the server answered: main level, experience and the attributes.
    const std::vector<std::string> received = proxy->Received(1);
    const auto levels = Fields(LastWithPrefix(received, "SLS")->substr(3));
    const auto attributes = Fields(LastWithPrefix(received, "SGS")->substr(3));
    const auto vitals = Fields(LastWithPrefix(received, "SMS")->substr(3));
    EXPECT_EQ(player->Text("FrmMain/StatsPic/MlvlLbl"), levels[0]);
    EXPECT_EQ(player->Text("FrmMain/StatsPic/MExpLbl"), levels[1]);
    EXPECT_EQ(player->Text("FrmMain/StatsPic/StrLbl"), attributes[3]);
    EXPECT_EQ(player->Text("FrmMain/StatsPic/DefLbl"), attributes[2]);
    EXPECT_NE(player->Text("FrmMain/StatsPic/LvlLst").find("Fighting LVL: " + levels[2]), std::string::npos);
    EXPECT_EQ(player->Text("FrmMain/MainStatsPic/CRDLb"), vitals[6]);

    // Back to the inventory: the requests stop.
    player->Do("click FrmMain/StatsPic/Command12"); // "I"
    EXPECT_TRUE(player->WaitVisible("FrmMain/InvPic", true, 5s));
    std::this_thread::sleep_for(300ms);
    const std::size_t rqsAfter = CountPrefix(proxy->Sent(1), "RQS");
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(CountPrefix(proxy->Sent(1), "RQS"), rqsAfter);
}

TEST_F(Session, TypedCommandsMenusAndTheLocalFrameCount)
{
    const std::size_t commandsBefore = CountPrefix(proxy->Sent(1), "\\"); // "\DESC " of the handshake
    player->Do("type FrmMain/sndtxt \\fps");
    player->Do("key FrmMain/sndtxt Return");
    EXPECT_TRUE(player->WaitForText("FrmMain/RecTxt", "Current FPS: ", 5s));
    EXPECT_EQ(CountPrefix(proxy->Sent(1), "\\"), commandsBefore);

    player->Do("key FrmMain Ctrl+W"); // Who's Online
    EXPECT_TRUE(proxy->WaitFor(1, true, [](const std::string& m) { return m == "\\WHO"; }, 5s));
    EXPECT_TRUE(player->WaitForText("FrmMain/RecTxt", "Cass", 5s));
    player->Do("type FrmMain/sndtxt \\stats");
    player->Do("key FrmMain/sndtxt Return");
    EXPECT_TRUE(proxy->WaitFor(1, true, [](const std::string& m) { return m == "\\stats"; }, 5s));
    // Talk goes out with its semicolon and comes back as the server's line.
    player->Do("type FrmMain/sndtxt nice weather");
    player->Do("key FrmMain/sndtxt Return");
    EXPECT_TRUE(proxy->WaitFor(1, true, [](const std::string& m) { return m == ";nice weather"; }, 5s));
    EXPECT_TRUE(player->WaitForText("FrmMain/RecTxt", "Cass: nice weather", 5s));
}

TEST_F(Session, WalksThroughThePassageAndDownloadsTheNextMap)
{
    const fs::path world = server->DataFolder() / "World.ini";
    const auto exit = Fields(IniValue(world, "MAP1", "Exit1"));
    ASSERT_EQ(exit.size(), 5u);
    const Cell passage{std::stoi(exit[0]), std::stoi(exit[1])};
    const std::string toMap = exit[2];
    const std::size_t receivedBefore = proxy->Received(1).size();
    WalkTo(passage, false);

    // The server changes the map; the client asks for it by the number as sent, stores it and is there.
    ASSERT_TRUE(proxy->WaitFor(1, false, [&](const std::string& m) { return StartsWith(m, "SCM" + toMap + ","); }, 10s,
                               receivedBefore));
    ASSERT_TRUE(proxy->WaitFor(1, true, [&](const std::string& m) { return m == "RMU" + toMap; }, 10s));
    const std::size_t dlms = CountPrefix(proxy->Sent(1), "DLM");
    ASSERT_TRUE(WaitUntil([&] { return CountPrefix(proxy->Sent(1), "DLM") >= 2; }, Scaled(30s))) << dlms;
    const std::string mapName = IniValue(world, "MAP" + toMap, "Name");
    EXPECT_TRUE(player->WaitFor("text FrmMain/MapLbl", [&](const std::string& t) { return t == mapName; }, 10s));
    EXPECT_EQ(ReadFileBytes(game->MapFile(std::stoi(toMap))),
              ReadFileBytes(server->DataFolder() / ("Maps/Map" + toMap + ".map")));
    EXPECT_EQ(game->IniValue("Map.dat", "LastMap"), " " + toMap);
    // The first map stays stored as it was.
    EXPECT_EQ(ReadFileBytes(game->MapFile(1)), ReadFileBytes(server->DataFolder() / "Maps/Map1.map"));
    const SceneSeen there = Scene(proxy->Received(1));
    EXPECT_EQ(there.mapNumber, toMap);
    EXPECT_EQ(there.user, (Cell{std::stoi(exit[3]), std::stoi(exit[4])}));
}

TEST_F(Session, WalksToTheNearestObjectAndPicksItUp)
{
    // The nearest object on the ground, as the server showed it.
    const SceneSeen scene = Scene(proxy->Received(1));
    ASSERT_FALSE(scene.objects.empty());
    Cell object = scene.objects.begin()->first;
    std::size_t best = 1000;
    for (const auto& [cell, grh] : scene.objects) {
        const std::size_t length = map->Path(scene.user, cell, {}).size();
        if (length > 0 && length < best) {
            best = length;
            object = cell;
        }
    }
    const auto reached = WalkTo(object, false);
    ASSERT_TRUE(reached) << "could not walk to " << object.x << "," << object.y;
    ASSERT_EQ(*reached, object);

    const std::size_t receivedBefore = proxy->Received(1).size();
    player->Do("key FrmMain Ctrl+G");
    ASSERT_TRUE(proxy->WaitFor(1, true, [](const std::string& m) { return m == "GET"; }, 5s));
    const auto slot = proxy->WaitFor(1, false, [](const std::string& m) { return StartsWith(m, "SIS"); }, 5s,
                                     receivedBefore);
    ASSERT_TRUE(slot);
    const std::string eob = "EOB" + std::to_string(object.x) + "," + std::to_string(object.y);
    EXPECT_TRUE(proxy->WaitFor(1, false, [&](const std::string& m) { return m == eob; }, 5s, receivedBefore));
    const auto slotFields = Fields(proxy->Received(1)[*slot].substr(3));
    const std::string label = "(" + slotFields[3] + ") " + slotFields[2];
    EXPECT_TRUE(player->WaitForText("FrmMain/InvPic/Objlst", label, 5s));
}

TEST_F(Session, ClicksOnTheMerchantAndBuys)
{
    // The merchant of map 1: walk within reach and click on the merchant's cell.
    const fs::path world = server->DataFolder() / "World.ini";
    ASSERT_EQ(IniValue(world, "MERCHANT1", "Map"), "1");
    const Cell merchant{std::stoi(IniValue(world, "MERCHANT1", "X")), std::stoi(IniValue(world, "MERCHANT1", "Y"))};
    const std::string merchantName = IniValue(world, "MERCHANT1", "Name");
    const auto near = WalkTo(merchant, true);
    ASSERT_TRUE(near) << "could not walk to the merchant";
    const auto [px, py] = ViewPixelOf(*near, merchant);
    player->Do("clickin FrmMain/ClientArea " + std::to_string(px) + " " + std::to_string(py));
    const std::string lck = "LCK" + std::to_string(merchant.x) + "," + std::to_string(merchant.y);
    ASSERT_TRUE(proxy->WaitFor(1, true, [&](const std::string& m) { return m == lck; }, 5s));
    ASSERT_TRUE(proxy->WaitFor(1, false, [](const std::string& m) { return StartsWith(m, "LMS"); }, 5s));
    ASSERT_TRUE(player->WaitVisible("frmMerchant", true, 5s));
    EXPECT_EQ(player->Text("frmMerchant"), "Buy/Sell from " + merchantName);

    // Buy one of the first goods entry; the credits drop by its price.
    const auto goods = Fields(FirstWithPrefix(proxy->Received(1), "SBS1,")->substr(3));
    EXPECT_TRUE(player->WaitForText("frmMerchant/BuyLst", goods[3], 5s));
    const int creditsBefore = std::stoi(player->Text("FrmMain/MainStatsPic/CRDLb"));
    player->Do("row frmMerchant/BuyLst 0");
    // The window's refresh has taken the selection once the price of one shows.
    EXPECT_TRUE(player->WaitFor("text frmMerchant/BuyPriceLb", [&](const std::string& t) { return t == goods[4]; }, 5s));
    EXPECT_EQ(player->Text("frmMerchant/BuyAmLb"), "1");
    player->Do("click frmMerchant/BuyCom");
    const std::string bob = "BOB" + goods[1] + ",1,1";
    EXPECT_TRUE(proxy->WaitFor(1, true, [&](const std::string& m) { return m == bob; }, 5s))
        << "sent: " << LastWithPrefix(proxy->Sent(1), "BOB").value_or("no BOB");
    const int price = std::stoi(goods[4]);
    EXPECT_TRUE(player->WaitFor("text FrmMain/MainStatsPic/CRDLb",
                                [&](const std::string& t) { return t == std::to_string(creditsBefore - price); }, 5s));
    EXPECT_TRUE(player->WaitForText("FrmMain/InvPic/Objlst", goods[3], 5s));
    player->Do("click frmMerchant/Command2"); // Done
    EXPECT_TRUE(player->WaitVisible("frmMerchant", false, 5s));
}

TEST_F(Session, TheServerShuttingDownSaysGoodbyeAndTheClientEnds)
{
    server->Process().Signal(SIGTERM);
    ASSERT_TRUE(proxy->WaitFor(1, false, [](const std::string& m) { return StartsWith(m, "!!"); }, 10s));
    const std::string goodbye = LastWithPrefix(proxy->Received(1), "!!")->substr(2);
    EXPECT_TRUE(player->WaitFor("msgbox", [&](const std::string& t) { return t == goodbye; }, 10s));
    player->Do("msgbox-ok");
    EXPECT_EQ(player->Process().WaitForExit(Scaled(15s)), 0);
    EXPECT_EQ(server->Process().WaitForExit(Scaled(10s)), 0);
    EXPECT_NE(server->StoredBytes().find("Cass"), std::string::npos);
}
