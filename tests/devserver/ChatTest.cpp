// Chat between players, typed server commands, statistics and the arena.
#include <gtest/gtest.h>

#include "DevWorld.h"

namespace veyra::devserver::test {
namespace {

class Chat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ann = h.Create("Ann");
        bob = h.Create("Bob");
        cy = h.LoginAccount(Harness::MakeAccount("Cy", 2, {22, 22})); // on the other map
        h.Take(ann);
        h.Take(bob);
        h.Take(cy);
    }

    Harness h;
    ConnId ann = 0;
    ConnId bob = 0;
    ConnId cy = 0;
};

TEST_F(Chat, TalkReachesTheMapShoutsReachEveryone)
{
    h.Say(ann, ";hello there");
    const std::vector<std::string> talk = {"@Ann: hello there~255~255~255~0"};
    EXPECT_EQ(h.Take(ann), talk);
    EXPECT_EQ(h.Take(bob), talk);
    EXPECT_TRUE(h.Take(cy).empty());

    h.Say(bob, "'quoted talk");
    h.Say(bob, "/slashed talk");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@Bob: quoted talk~255~255~255~0", "@Bob: slashed talk~255~255~255~0"}));
    h.Take(bob);

    h.Say(cy, "-anyone there?");
    const std::vector<std::string> shout = {"@Cy shouts: anyone there?~255~255~0~1"};
    EXPECT_EQ(h.Take(ann), shout);
    EXPECT_EQ(h.Take(bob), shout);
    EXPECT_EQ(h.Take(cy), shout);

    h.Say(ann, ":waves");
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@* Ann waves~200~160~255~0"}));
    h.Take(ann);
}

TEST_F(Chat, ATextCannotForgeColoursOrBreakTheLine)
{
    // A client that skips its own input filter: the tilde would start the colour fields.
    h.Say(ann, std::string(";red?~255~0~0~1\x02\x7f\xe9!"));
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@Ann: red?255001!~255~255~255~0"}));
    h.Say(ann, ";");
    h.Say(ann, ";~~~");
    h.Say(ann, "-");
    EXPECT_TRUE(h.Take(bob).empty());
    // The longest lines a client sends reach the others whole.
    const std::string longest(298, 'x');
    h.Say(ann, ";" + longest);
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@Ann: " + longest + "~255~255~255~0"}));
    h.Say(ann, "-" + longest);
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@Ann shouts: " + longest + "~255~255~0~1"}));
    h.Say(ann, ":" + longest);
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@* Ann " + longest + "~200~160~255~0"}));
    h.Take(ann);
    h.Say(ann, ";" + std::string(299, 'x')); // longer than any client sends
    EXPECT_TRUE(h.Take(bob).empty());
}

TEST_F(Chat, TypedCommandsInAnyLetterCase)
{
    h.Say(ann, "\\who");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@3 players online:~190~190~190~0", "@Ann, Bob, Cy~190~190~190~0"}));
    h.Say(ann, "\\STATS");
    const auto stats = h.Take(ann);
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats[0], "@Ann, Terran male, level 1.~0~255~255~1");
    EXPECT_EQ(stats[1], "@Health 80/80, energy 73/73, stamina 71/71, credits 500.~190~190~190~0");
    h.Say(ann, "\\Help");
    EXPECT_EQ(h.Take(ann).size(), 2u);
    h.Say(ann, "\\teleport 5,5");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@Unknown command. Type \\HELP for the list.~190~190~190~0"}));
    h.Say(ann, "\\desc Quiet~type.");
    h.Say(bob, "LCK25,25");
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@You see Ann.~190~190~190~0", "@Quiettype.~190~190~190~0"}));
    // \DESC with nothing after it is the command, not an unknown one: it clears the description.
    h.Say(ann, "\\DESC");
    EXPECT_TRUE(h.Take(ann).empty());
    h.Say(bob, "LCK25,25");
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@You see Ann.~190~190~190~0"}));
}

TEST(Who, NamesEveryPlayerWholeAlsoWhenNamesAreLong)
{
    Harness h;
    std::vector<std::string> names;
    ConnId asker = 0;
    for (int i = 0; i < 10; ++i) {
        names.push_back(std::string(29, static_cast<char>('a' + i)) + "Z"); // as long as a name may be
        const ConnId c = h.LoginAccount(Harness::MakeAccount(names.back(), 1, {10 + 2 * i, 10}));
        if (i == 0)
            asker = c;
    }
    h.Take(asker);
    h.Say(asker, "\\WHO");
    std::string listed;
    for (const std::string& m : h.Take(asker))
        listed += m.substr(1, m.find('~') - 1) + "\n";
    for (const std::string& name : names)
        EXPECT_NE(listed.find(name), std::string::npos) << name << " is missing from:\n" << listed;
}

TEST_F(Chat, StatsNameARaceOutsideTheFourAsUnknown)
{
    Account edited = Harness::MakeAccount("Dee", 1, {30, 30});
    edited.race = 9; // as a hand edit of the database could leave it
    const ConnId dee = h.LoginAccount(edited);
    h.Take(dee);
    h.Say(dee, "\\STATS");
    const auto stats = h.Take(dee);
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats[0], "@Dee, unknown race, level 1.~0~255~255~1");
}

TEST_F(Chat, StatisticsRequestAnswersVitalsLevelsAndAttributes)
{
    h.Say(ann, "RQS");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SMS80,80,73,73,71,71,500", "SLS1,0/100,1,0/100,1,0/100,0,0",
                                                      "SGS5,3,2,10,11,10,10,10,11"}));
    h.Say(ann, "RQS1");
    EXPECT_TRUE(h.Take(ann).empty());
}

TEST(Arena, ChallengeAndDuelOnTheArenaMapOnly)
{
    Harness h; // every random draw is 0: the lowest hit
    const ConnId ann = h.LoginAccount(Harness::MakeAccount("Ann", 2, {20, 30})); // index 3, facing south
    const ConnId bob = h.LoginAccount(Harness::MakeAccount("Bob", 2, {20, 31})); // index 4, right in front
    const ConnId dee = h.LoginAccount(Harness::MakeAccount("Dee", 1, {40, 39})); // facing the Drifter
    h.Take(ann);
    h.Take(bob);
    h.Take(dee);

    h.Say(dee, "\\ARENA");
    EXPECT_EQ(h.Take(dee), (std::vector<std::string>{"@Go to the arena (Arena) to challenge someone.~190~190~190~0"}));
    h.Say(dee, "ATT");
    EXPECT_EQ(h.Take(dee), (std::vector<std::string>{"SCA5,5", "@Drifter ignores your attack.~190~190~190~0"}));

    h.Say(ann, "(CU 1"); // no list shown yet
    EXPECT_TRUE(h.Take(ann).empty());
    h.Say(ann, "\\arena");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"LAS", "SASBob"}));
    h.Say(ann, "(CU 2");
    h.Say(ann, "(CU 0");
    h.Say(ann, "(CU x");
    EXPECT_TRUE(h.Take(ann).empty());
    h.Say(ann, "(CU 1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@You challenge Bob to a duel. Face them and attack!~255~170~0~1"}));
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"@Ann challenges you to a duel!~255~170~0~1"}));

    h.Say(ann, "ATT");
    // A blow costs a point of stamina (the attacker's bar shows it); an unarmed one no energy.
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SCA3,5", "SMS80,80,73,73,71,70,500", "SCA4,7", "PLW2",
                                                      "@You hit Bob for 2.~255~170~0~0"}));
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"SCA3,5", "SCA4,7", "PLW2", "@Ann hits you for 2.~255~170~0~0",
                                                      "SMS80,78,73,73,71,71,500"}));
    for (int i = 0; i < 38; ++i) {
        h.Advance(100); // a blow every tenth of a second stays under the commands-per-second cap
        h.Say(ann, "ATT");
    }
    EXPECT_EQ(h.game().OnlinePlayer("Bob")->hp, 2);
    h.Take(ann);
    h.Take(bob);
    h.Advance(100);
    h.Say(ann, "ATT");
    const auto won = h.Take(ann);
    EXPECT_EQ(FindMessage(won, "@Ann has won"), "@Ann has won a duel against Bob!~255~170~0~1");
    EXPECT_EQ(FindMessage(won, "SLS"), "SLS1,10/100,1,10/100,1,0/100,0,0");
    const auto lost = h.Take(bob);
    EXPECT_EQ(FindMessage(lost, "@Ann has won"), "@Ann has won a duel against Bob!~255~170~0~1");
    EXPECT_EQ(lost.back(), "SMS80,80,73,73,71,71,500");

    // Off the arena map, players do not fight.
    const ConnId eve = h.LoginAccount(Harness::MakeAccount("Eve", 1, {40, 30}));
    const ConnId fay = h.LoginAccount(Harness::MakeAccount("Fay", 1, {40, 31}));
    h.Take(eve);
    h.Say(eve, "ATT");
    EXPECT_EQ(FindMessage(h.Take(eve), "@"), "@You can only fight other players in the arena.~255~90~90~0");
    EXPECT_EQ(h.game().OnlinePlayer("Fay")->hp, 80);
    (void)fay;
}

TEST(Arena, APlayerHitWhileSittingIsNotShownStandingWhileStillLocked)
{
    Harness h;
    const ConnId ann = h.LoginAccount(Harness::MakeAccount("Ann", 2, {20, 30})); // index 3, facing south
    const ConnId bob = h.LoginAccount(Harness::MakeAccount("Bob", 2, {20, 31})); // index 4, right in front
    const ConnId cy = h.LoginAccount(Harness::MakeAccount("Cy", 2, {30, 30}));   // watching
    h.Say(bob, "SIT");
    h.Take(ann);
    h.Take(bob);
    h.Take(cy);

    h.Say(ann, "ATT");
    std::string shown; // the last action the watchers' clients were given for Bob
    for (const std::string& m : h.Take(cy))
        if (m.rfind("SCA4,", 0) == 0)
            shown = m;
    const auto told = h.Take(bob);
    // A hit (action 7) plays once and leaves the character standing on every client; a player still held
    // sitting must then be shown sitting again, or be let stand up.
    if (shown == "SCA4,7") {
        EXPECT_EQ(CountMessages(told, "SLK0"), 1) << "shown standing, still locked";
        h.Say(bob, "MOV4");
        EXPECT_EQ(h.game().CharacterByName("Bob")->at, (Cell{20, 32}));
    } else {
        EXPECT_EQ(shown, "SCA4,9");
    }
}

} // namespace
} // namespace veyra::devserver::test
