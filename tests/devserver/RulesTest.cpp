// Rules that hold together across the game: ground objects, usable objects, the arena list, and what
// survives a restart.
#include <gtest/gtest.h>

#include "DevWorld.h"
#include "shell/Ini.h"

namespace veyra::devserver::test {
namespace {

TEST(Rules, PickedUpObjectsStayGoneAcrossRestartsAndComeBackOnTheWorldsTimer)
{
    Harness h;
    ConnId ann = h.Create("Ann"); // at (25,25); 5 Medkits lie at (26,25)
    h.Say(ann, "MOV3");
    h.Say(ann, "GET");
    h.Say(ann, "MOV6"); // back to (25,25)
    h.Say(ann, "DRP1,2"); // a player's drop is kept too
    ASSERT_FALSE(h.game().GroundAt(1, {26, 25}));

    h.Restart();
    EXPECT_FALSE(h.game().GroundAt(1, {26, 25}));
    ASSERT_TRUE(h.game().GroundAt(1, {25, 25}));
    EXPECT_EQ(h.game().GroundAt(1, {25, 25})->amount, 2);
    ASSERT_TRUE(h.game().GroundAt(1, {27, 25})); // never taken: still there
    ann = h.Login("Ann");
    EXPECT_EQ(h.game().OnlinePlayer("Ann")->inventory[0].amount, 3);
    h.Take(ann);

    // Ten minutes (the test world's default) after the pick-up, the Medkits are back and players see them.
    h.Advance(10 * 60000 - 1);
    h.Tick();
    EXPECT_FALSE(h.game().GroundAt(1, {26, 25}));
    h.Advance(1);
    h.Tick();
    ASSERT_TRUE(h.game().GroundAt(1, {26, 25}));
    EXPECT_EQ(h.game().GroundAt(1, {26, 25})->amount, 5);
    EXPECT_EQ(FindMessage(h.Take(ann), "MOB"), "MOB502,01020304,26,25");
    h.Restart(); // once back, nothing comes back twice
    h.Advance(20 * 60000);
    h.Tick();
    EXPECT_EQ(h.game().GroundAt(1, {26, 25})->amount, 5);
    EXPECT_EQ(h.game().GroundAt(1, {25, 25})->amount, 2); // a player's drop has no timer
}

TEST(Rules, RationsStimsAndEnergyCellsRestoreAndAreUsedUp)
{
    Harness h;
    Account a = Harness::MakeAccount("Ann", 1, {25, 25}); // maxima 80 health, 73 energy, 71 stamina
    a.hp = 70;
    a.energy = 60;
    a.stamina = 10;
    a.inventory[0] = {6, 2, false}; // Stim: 20 health
    a.inventory[1] = {4, 1, false}; // Ration: 30 stamina
    a.inventory[2] = {5, 1, false}; // Energy Cell: 20 energy
    const ConnId ann = h.LoginAccount(a);
    h.Take(ann);
    const struct {
        const char* use;
        std::vector<std::string> answer;
    } cases[] = {
        {"USE1", {"SIS1,6,Stim,1,8,0,0,505,,0", "SMS80,80,73,60,71,10,500", "@You use Stim.~190~190~190~0"}},
        {"USE1", {"@You do not need Stim now.~190~190~190~0"}}, // full health: kept
        {"USE2", {"SIS2,0,,0,0,0,0,0,,0", "SMS80,80,73,60,71,40,500", "@You use Ration.~190~190~190~0"}},
        {"(USE 3", {"SIS3,0,,0,0,0,0,0,,0", "SMS80,80,73,73,71,40,500", "@You use Energy Cell.~190~190~190~0"}},
        {"USE3", {}}, // the slot is empty now
    };
    for (const auto& c : cases) {
        h.Say(ann, c.use);
        EXPECT_EQ(h.Take(ann), c.answer) << c.use;
    }
    // Written at once: a restart finds the new values and slots.
    const auto stored = h.db().Find("Ann");
    EXPECT_EQ(stored->hp, 80);
    EXPECT_EQ(stored->stamina, 40);
    EXPECT_EQ(stored->energy, 73);
    EXPECT_EQ(stored->inventory[0].amount, 1);
    EXPECT_EQ(stored->inventory[1].obj, 0);
}

TEST(Rules, EveryArenaOpeningSendsTheWholeListAndAChallengeCountsInIt)
{
    Harness h;
    const ConnId ann = h.LoginAccount(Harness::MakeAccount("Ann", 2, {20, 30}));
    const ConnId bob = h.LoginAccount(Harness::MakeAccount("Bob", 2, {22, 30}));
    const ConnId cat = h.LoginAccount(Harness::MakeAccount("Cat", 2, {24, 30}));
    h.Take(ann);
    const auto challenged = [&](ConnId conn) { return FindMessage(h.Take(conn), "@") == "@Ann challenges you to a duel!~255~170~0~1"; };

    h.Say(ann, "\\ARENA");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"LAS", "SASBob", "SASCat"}));
    // Ann closes the window by its title bar, which forgets the list; the server is not told.
    const ConnId dee = h.LoginAccount(Harness::MakeAccount("Dee", 2, {26, 30}));
    h.Take(ann);
    h.Take(bob);
    h.Say(ann, "\\ARENA");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"LAS", "SASBob", "SASCat", "SASDee"}));
    h.Say(ann, "(CU 3");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@You challenge Dee to a duel. Face them and attack!~255~170~0~1"}));
    EXPECT_TRUE(challenged(dee));
    h.Say(ann, "(CU 1"); // the challenge closed the window
    EXPECT_FALSE(challenged(bob));

    // Typed twice before the window came up: it shows both lists, one after the other.
    h.Say(ann, "\\ARENA");
    h.Say(ann, "\\ARENA");
    h.Take(ann);
    h.Say(ann, "(CU 5"); // Cat, in the second list
    EXPECT_TRUE(challenged(cat));

    // One who has left since is named as gone.
    h.Say(ann, "\\ARENA");
    h.Disconnect(bob);
    h.Take(ann);
    h.Say(ann, "(CU 1");
    EXPECT_EQ(FindMessage(h.Take(ann), "@"), "@Bob is no longer in the arena.~190~190~190~0");
    h.Say(ann, "\\ARENA");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"LAS", "SASCat", "SASDee"}));
    // The window comes up empty once they have left too, and says why.
    h.Disconnect(cat);
    h.Disconnect(dee);
    h.Take(ann);
    h.Say(ann, "\\ARENA");
    const auto alone = h.Take(ann);
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(alone[0], "LAS");
    EXPECT_EQ(alone[1].rfind("@Nobody else is in the arena yet.", 0), 0u) << alone[1];
}

TEST(Rules, WorldIniNumbersOutOfRangeAreRefusedNamingTheLine)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    const std::string ini = folder.File("World.ini");
    WriteSetting(ini, "MAP2", "Music1", "-3");
    WriteSetting(ini, "OBJ3", "Health", "1001");
    std::vector<std::string> log;
    std::string error;
    const auto world = LoadWorld(folder.Path(), [&](const std::string& l) { log.push_back(l); }, error);
    ASSERT_TRUE(world) << error;
    const auto logged = [&](const std::string& text) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l == text; });
    };
    // The lines of the two keys in the test world.
    EXPECT_TRUE(logged("World.ini line 30 [MAP2]: Music1=-3 is not a number from 0 to 32767")) << log.size();
    EXPECT_TRUE(logged("World.ini line 52 [OBJ3]: Health=1001 is not a number from 0 to 1000"));
    EXPECT_EQ(world->maps.count(2), 0u); // never sent with a field the client would misread
}

} // namespace
} // namespace veyra::devserver::test
