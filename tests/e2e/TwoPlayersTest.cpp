// Two clients on one server: each sees the other arrive, walk and talk.
#include "E2eSupport.h"

#include <gtest/gtest.h>

using namespace veyra::e2e;

namespace {

// Enter in the chat input line sends what was typed there.
void Say(Player& player, const std::string& line)
{
    player.Do("type FrmMain/sndtxt " + line);
    player.Do("key FrmMain/sndtxt Return");
}

bool InGame(const RecordingProxy& proxy, int connection)
{
    return proxy.WaitFor(connection, false, [](const std::string& m) { return m == "DSM"; }, 30s).has_value();
}

} // namespace

TEST(TwoPlayers, SeeEachOtherArriveWalkAndTalk)
{
    ScratchFolder scratch;
    DemoServer server(scratch.Path());
    RecordingProxy proxy(server.Port());
    GameFolder gameA(scratch.Path() / "a", proxy.Port());
    GameFolder gameB(scratch.Path() / "b", proxy.Port());

    Player ada(gameA, scratch.Path() / "home-a", "Ada");
    ada.CreateCharacter("Ada", "one");
    ASSERT_TRUE(InGame(proxy, 1));
    Player bo(gameB, scratch.Path() / "home-b", "Bo");
    bo.CreateCharacter("Bo", "two", "Tall, with a green scarf.");
    ASSERT_TRUE(InGame(proxy, 2));
    ASSERT_TRUE(proxy.WaitFor(2, false, [](const std::string& m) { return StartsWith(m, "SUC"); }, 10s));

    // Ada is told of Bo's arrival, with Bo's own character number.
    const SceneSeen boSees = Scene(proxy.Received(2));
    ASSERT_NE(boSees.userIndex, 0);
    const std::string boIndex = std::to_string(boSees.userIndex);
    const auto macForBo = proxy.WaitFor(
        1, false, [&](const std::string& m) { return StartsWith(m, "MAC") && Fields(m.substr(3))[2] == boIndex; }, 10s);
    ASSERT_TRUE(macForBo);

    // Both close the message of the day and talk.
    ada.Do("click frmMOTD/Command1");
    bo.Do("click frmMOTD/Command1");
    Say(bo, "hello Ada");
    EXPECT_TRUE(proxy.WaitFor(2, true, [](const std::string& m) { return m == ";hello Ada"; }, 5s));
    EXPECT_TRUE(ada.WaitForText("FrmMain/RecTxt", "Bo: hello Ada", 10s));
    Say(ada, "-anyone there?");
    EXPECT_TRUE(proxy.WaitFor(1, true, [](const std::string& m) { return m == "-anyone there?"; }, 5s));
    EXPECT_TRUE(bo.WaitForText("FrmMain/RecTxt", "Ada shouts: anyone there?", 10s));
    // The typed line is gone from the input line once sent.
    EXPECT_EQ(ada.Text("FrmMain/sndtxt"), "");

    // Bo takes a step onto a free cell; Ada's client is told where Bo went.
    const auto map = HexMap::FromBytes(ReadFileBytes(gameB.MapFile(1)));
    ASSERT_TRUE(map);
    bo.Do("activate FrmMain");
    // A wandering character may take the chosen cell first; the server then answers with the position it
    // holds and Bo tries another way.
    std::optional<Cell> target;
    for (int attempt = 0; attempt < 4 && !target; ++attempt) {
        const SceneSeen before = Scene(proxy.Received(2));
        std::set<Cell> occupied;
        for (const auto& [index, cell] : before.characters)
            occupied.insert(cell);
        int heading = 0;
        for (int h = 1 + attempt; h <= 6 + attempt && heading == 0; ++h) {
            const int hh = (h - 1) % 6 + 1;
            const Cell next = Neighbour(before.user, hh);
            if (map->Open(next) && occupied.count(next) == 0)
                heading = hh;
        }
        ASSERT_NE(heading, 0) << "Bo has nowhere to go from " << before.user.x << "," << before.user.y;
        const std::size_t receivedBefore = proxy.Received(2).size();
        const auto step = HoldStepKey(bo, proxy, 2, heading);
        ASSERT_TRUE(step) << "no step was sent";
        EXPECT_EQ(proxy.Sent(2)[*step], "MOV" + std::to_string(heading));
        // Bo's own client asks where it stands after the step; the server's answer settles it.
        EXPECT_TRUE(proxy.WaitFor(2, true, [](const std::string& m) { return m == "RPU"; }, 5s, *step));
        ASSERT_TRUE(
            proxy.WaitFor(2, false, [](const std::string& m) { return StartsWith(m, "SUP"); }, 10s, receivedBefore));
        if (Scene(proxy.Received(2)).user == Neighbour(before.user, heading))
            target = Neighbour(before.user, heading);
    }
    ASSERT_TRUE(target) << "every step of Bo was refused";
    const auto seen = proxy.WaitFor(
        1, false,
        [&](const std::string& m) {
            if (!StartsWith(m, "MOC"))
                return false;
            const auto f = Fields(m.substr(3));
            return f.size() >= 4 && f[0] == boIndex && f[2] == std::to_string(target->x) &&
                   f[3] == std::to_string(target->y);
        },
        10s);
    EXPECT_TRUE(seen) << "Ada was not told of Bo's step to " << target->x << "," << target->y;

    // Ada clicks on Bo in her view: the click names Bo's cell, and the server answers with who stands
    // there and Bo's description.
    const Cell adaAt = Scene(proxy.Received(1)).user;
    const auto [px, py] = ViewPixelOf(adaAt, *target);
    ada.Do("activate FrmMain");
    ada.Do("clickin FrmMain/ClientArea " + std::to_string(px) + " " + std::to_string(py));
    const std::string lck = "LCK" + std::to_string(target->x) + "," + std::to_string(target->y);
    EXPECT_TRUE(proxy.WaitFor(1, true, [&](const std::string& m) { return m == lck; }, 5s));
    EXPECT_TRUE(ada.WaitForText("FrmMain/RecTxt", "You see Bo.", 5s));
    EXPECT_TRUE(ada.WaitForText("FrmMain/RecTxt", "Tall, with a green scarf.", 5s));

    EXPECT_EQ(bo.Quit(), 0);
    // Ada sees Bo leave.
    EXPECT_TRUE(proxy.WaitFor(1, false, [&](const std::string& m) { return m == "ERC" + boIndex; }, 10s));
    EXPECT_EQ(ada.Quit(), 0);
}
