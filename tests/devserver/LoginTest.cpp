// Account creation, login and the arrival in the world, through the socket-free game.
#include <gtest/gtest.h>

#include "DevWorld.h"
#include "shell/Ini.h"

namespace veyra::devserver::test {
namespace {

TEST(Login, NewCharacterArrivesWithItsStateAndTheMap)
{
    Harness h;
    const ConnId c = h.Connect();
    h.Say(c, "(NTGH29 Ann,secret,3,01020304,0.2.0");
    const auto login = h.Take(c);
    ASSERT_FALSE(login.empty());
    EXPECT_EQ(login.front(), "SUI3"); // characters 1 and 2 are the wanderer and the merchant
    EXPECT_EQ(CountMessages(login, "%"), static_cast<int>(h.game().World().motd.size()));
    EXPECT_EQ(CountMessages(login, "SIS"), 20);
    EXPECT_EQ(FindMessage(login, "SIS1,"), "SIS1,0,,0,0,0,0,0,,0");
    EXPECT_EQ(FindMessage(login, "REB"), "REB");
    EXPECT_EQ(FindMessage(login, "SQO"), "SQO0,0,0,0");
    EXPECT_EQ(FindMessage(login, "SMS"), "SMS88,88,62,62,75,75,500"); // a Trrl: FIT 12, INT 8, MET 9, DEX 9
    EXPECT_EQ(FindMessage(login, "SLS"), "SLS1,0/100,1,0/100,1,0/100,0,0");
    EXPECT_EQ(FindMessage(login, "SGS"), "SGS6,3,2,13,9,12,9,9,8");
    EXPECT_EQ(login.back(), "SCM1,3");
    EXPECT_FALSE(h.Closed(c));

    h.Say(c, "DLM");
    const std::vector<std::string> arrival = h.Take(c);
    const std::vector<std::string> expected = {
        "SMNTown",
        "SSP25,25",
        "MOB502,01020304,26,25",
        "MOB500,,27,25",
        "SMG1-2-0-0",
        "SWG20-6-7-0",
        "DSM",
        "MAC40,40,1,20,,4",
        "MAC25,22,2,21,,4",
        "MAC25,25,3,13,01020304,4", // body of a Trrl male in this world
        "SUC3",
    };
    EXPECT_EQ(arrival, expected);
    h.Say(c, "DLM"); // a second one means nothing
    EXPECT_TRUE(h.Take(c).empty());
}

TEST(Login, RightPasswordEntersWrongPasswordIsRefusedAndClosed)
{
    Harness h;
    // Accounts of earlier versions may hold commas in their passwords: everything between the name and
    // the version is the password.
    Account ann = Harness::MakeAccount("Ann", 1, {25, 25});
    ann.passwordHash = HashPassword("open,sesa");
    ASSERT_TRUE(h.db().Insert(ann));

    const ConnId wrong = h.Connect();
    h.Say(wrong, "(TGH29 Ann,open,ses,0.2.0");
    EXPECT_EQ(h.Take(wrong), (std::vector<std::string>{"!Wrong password."}));
    EXPECT_TRUE(h.Closed(wrong));
    h.Say(wrong, "MOV1"); // nothing counts on a refused connection
    EXPECT_TRUE(h.Take(wrong).empty());
    EXPECT_EQ(h.game().OnlinePlayer("Ann"), nullptr);

    const ConnId right = h.Connect();
    h.Say(right, "(TGH29 ann,open,sesa,0.2.0"); // names match in any letter case
    const auto messages = h.Take(right);
    EXPECT_FALSE(h.Closed(right));
    EXPECT_EQ(FindMessage(messages, "SCM"), "SCM1,3");
    ASSERT_NE(h.game().OnlinePlayer("Ann"), nullptr);

    // Nothing of either password reached the database or the log.
    EXPECT_EQ(h.db().Find("Ann")->passwordHash.rfind("$argon2", 0), 0u);
    for (const char* file : {"/Server.db", "/Server.db-wal"}) {
        std::string bytes;
        ReadWholeFile(h.Folder() + file, bytes);
        EXPECT_EQ(bytes.find("open,ses"), std::string::npos) << file; // both the right and the wrong password
    }
    for (const std::string& line : h.LogLines())
        EXPECT_EQ(line.find("open,ses"), std::string::npos) << line;
}

TEST(Login, RefusesWithAReasonAndCloses)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    const char* const InvalidName =
        "!Invalid name. Names have 1 to 30 plain ASCII characters, none of * \" / : < > ? \\ | , ~ and no blanks at "
        "either end.";
    const struct {
        const char* message;
        const char* answer;
    } cases[] = {
        {"(TGH29 Bob,secret,0.2.0", "!There is no character named Bob."},
        {"(TGH29 Ann,secret,0.2.0", "!Ann is already playing."},
        {"(TGH29 Ann,secret,0.3.0", "!This server speaks with clients of version 0.2. Please update your client."},
        {"(TGH29 Ann,secret", "!Your client sent an incomplete login."},
        {"(TGH29 Ann", "!Your client sent an incomplete login."},
        {"(NTGH29 ann,pw,1,,0.2.0", "!The name ann is already taken."},
        {"(NTGH29 Who?,pw,1,,0.2.0", InvalidName},
        {"(NTGH29 Zed~X,pw,1,,0.2.0", InvalidName},
        {"(NTGH29 Zo\xeb,pw,1,,0.2.0", InvalidName},
        {"(NTGH29 Lee,Ann,pw,1,,0.2.0", "!Names and passwords of new characters may not contain a comma. Please choose others."},
        {"(NTGH29 Lee,p,w,1,,0.2.0", "!Names and passwords of new characters may not contain a comma. Please choose others."},
        {"(NTGH29  Lead,pw,1,,0.2.0", InvalidName},
        {"(NTGH29 ,pw,1,,0.2.0", InvalidName},
        {"(NTGH29 Abcdefghijabcdefghijabcdefghijk,pw,1,,0.2.0", InvalidName},
        {"(NTGH29 Cat,,1,,0.2.0", "!Invalid password."},
        {"(NTGH29 Cat,12345678901,1,,0.2.0", "!Invalid password."},
        {"(NTGH29 Cat,pw,5,,0.2.0", "!Invalid character design."},
        {"(NTGH29 Cat,pw,0,,0.2.0", "!Invalid character design."},
        {"(NTGH29 Cat,pw,1,0102,0.2.0", "!Invalid character design."},
        {"(NTGH29 Cat,pw,x,,0.2.0", "!Invalid character design."},
    };
    for (const auto& c : cases) {
        const ConnId conn = h.Connect();
        h.Say(conn, c.message);
        EXPECT_EQ(h.Take(conn), (std::vector<std::string>{c.answer})) << c.message;
        EXPECT_TRUE(h.Closed(conn)) << c.message;
    }
    EXPECT_EQ(h.db().AccountCount(), 1);
    EXPECT_EQ(h.game().SessionCount(), 1u + std::size(cases));
    EXPECT_NE(h.game().OnlinePlayer("Ann"), nullptr);
    (void)ann;
}

TEST(Login, ALoginCheckedWhileTheSameAccountPlaysEntersWithTheAccountAsItWasLeft)
{
    Harness h;
    Account ann = Harness::MakeAccount("Ann", 1, {25, 25});
    ann.inventory[0] = {3, 5, false}; // 5 Medkits
    const ConnId first = h.LoginAccount(ann);
    // A second client logs in; its password is still being checked when the first session drops the
    // Medkits and leaves.
    const ConnId second = h.Connect();
    h.game().Receive(second, "(TGH29 Ann,secret,0.2.0");
    h.game().Receive(first, "DRP1,5");
    h.Disconnect(first);
    h.game().FinishPendingWork();
    std::string slot1;
    for (const Output& o : h.game().TakeOutput())
        if (o.conn == second && o.text.rfind("SIS1,", 0) == 0)
            slot1 = o.text;
    EXPECT_EQ(slot1, "SIS1,0,,0,0,0,0,0,,0");
    const Account* online = h.game().OnlinePlayer("Ann");
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(online->inventory[0].obj, 0);
    EXPECT_EQ(h.db().Find("Ann")->inventory[0].obj, 0);
    EXPECT_EQ(h.game().GroundAt(1, {25, 25})->amount, 5);
}

TEST(Login, AnUpdateNoticeFollowsTheUserNumberWhenConfigured)
{
    Harness h(FixedRandom({0.0}), GameOptions{"http://127.0.0.1/veyra-update", "Version 0.2.1 is out."});
    const ConnId c = h.Connect();
    h.Say(c, "(NTGH29 Ann,secret,1,,0.2.0");
    const auto login = h.Take(c);
    ASSERT_GE(login.size(), 2u);
    EXPECT_EQ(login[0], "SUI3");
    EXPECT_EQ(login[1], "UPD" "http://127.0.0.1/veyra-update~Version 0.2.1 is out.");
    EXPECT_FALSE(h.Closed(c)); // the client keeps running while its updater works

    Harness plain;
    const ConnId d = plain.Connect();
    plain.Say(d, "(NTGH29 Ann,secret,1,,0.2.0");
    EXPECT_EQ(CountMessages(plain.Take(d), "UPD"), 0);
}

TEST(Login, ShutdownSaysGoodbyeAndSavesEveryone)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    const ConnId waiting = h.Connect(); // not logged in: nothing to say to it
    h.Say(ann, "MOV1");
    h.Take(ann);
    h.game().Shutdown();
    for (Output& o : h.game().TakeOutput())
        EXPECT_TRUE(o.conn == ann && o.text == "!!The server is shutting down. Goodbye!") << o.conn << " " << o.text;
    Database saved(nullptr);
    ASSERT_TRUE(saved.Open(h.Folder() + "/Server.db"));
    EXPECT_EQ(saved.Find("Ann")->at, (Cell{25, 24}));
    (void)waiting;
}

TEST(Login, ANameOfThirtyCharactersAndAPasswordOfTenAreAccepted)
{
    Harness h;
    const std::string name = "Abcdefghij abcdefghij abcdefgh";
    ASSERT_EQ(name.size(), 30u);
    const ConnId c = h.Create(name, "0123456789");
    EXPECT_FALSE(h.Closed(c));
    EXPECT_NE(h.game().OnlinePlayer(name), nullptr);
}

TEST(Login, NothingButTheHandshakeCountsBeforeLogin)
{
    Harness h;
    const ConnId c = h.Connect();
    for (const char* m : {"MOV1", "RPU", "DLM", ";hello", "\\WHO", "GET", "BOB1,1,1", "RMU1", "\\DESC x", "(TGH29"})
        h.Say(c, m);
    EXPECT_TRUE(h.Take(c).empty());
    EXPECT_FALSE(h.Closed(c));
    h.Say(c, "(NTGH29 Ann,pw,1,,0.2.0");
    EXPECT_EQ(FindMessage(h.Take(c), "SUI"), "SUI3");
}

TEST(Login, TheCharacterComesBackWhereItLeft)
{
    Harness h;
    ConnId c = h.Create("Ann");
    h.Say(c, "MOV1"); // to (25,24)
    h.Say(c, "MOV3"); // to (26,24)
    h.Say(c, "\\DESC Likes long walks.");
    h.Disconnect(c);
    EXPECT_FALSE(h.game().CharacterAt(1, {26, 24}));
    const auto stored = h.db().Find("Ann");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at, (Cell{26, 24}));
    EXPECT_EQ(stored->description, "Likes long walks.");

    // A fresh server reading the same accounts file.
    Database again(nullptr);
    ASSERT_TRUE(again.Open(h.Folder() + "/Server.db"));
    ASSERT_TRUE(again.Find("Ann"));
    EXPECT_EQ(again.Find("Ann")->at, (Cell{26, 24}));

    c = h.Login("Ann");
    const auto view = h.game().CharacterByName("Ann");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->at, (Cell{26, 24}));
}

TEST(Login, OthersSeeArrivalsAndDepartures)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    h.Take(ann);
    const ConnId bob = h.Create("Bob");
    const auto seen = h.Take(ann);
    const auto bobView = h.game().CharacterByName("Bob");
    ASSERT_TRUE(bobView);
    EXPECT_EQ(FindMessage(seen, "MAC"), "MAC" + std::to_string(bobView->at.x) + "," + std::to_string(bobView->at.y) +
                                            ",4,11,,4");
    // Bob arrived at the start, which Ann holds, so he stands next to her.
    EXPECT_EQ(HexDistance(bobView->at, {25, 25}), 1);
    h.Take(bob);
    h.Disconnect(bob);
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"ERC4"}));
}

TEST(Login, CharacterMessagesWaitUntilTheMapChangeIsOver)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    // Bob logs in but has not answered his map change yet.
    const ConnId bob = h.Connect();
    h.Say(bob, "(NTGH29 Bob,pw,2,,0.2.0");
    h.Take(bob);
    h.Say(ann, "MOV3"); // to (26,25); Bob took (25,24), the first free cell next to the start
    h.Say(ann, ">");
    EXPECT_TRUE(h.Take(bob).empty()); // his client would drop them anyway
    h.Say(bob, "DLM");
    const auto arrival = h.Take(bob);
    // The arrival shows Ann where she is now.
    EXPECT_EQ(FindMessage(arrival, "MAC26,25,3"), "MAC26,25,3,11,,4");
}

} // namespace
} // namespace veyra::devserver::test
