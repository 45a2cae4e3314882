// The limits that keep the server steady: each is counted on the game's own clock, so nothing here waits.
#include <gtest/gtest.h>

#include "DevWorld.h"
#include "devserver/OutputLimits.h"

namespace veyra::devserver::test {
namespace {

TEST(Limits, LoginAttemptsPerAddressNameAndMinute)
{
    Harness h;
    const std::string tooMany =
        "!Too many login attempts for this name from your address. Please wait a minute and try again.";
    for (int i = 0; i < 5; ++i) {
        const ConnId c = h.Connect("192.0.2.7");
        h.Say(c, i % 2 == 0 ? "(TGH29 Nobody,secret,0.2.0" : "(TGH29 NOBODY,secret,0.2.0"); // in any case
        EXPECT_EQ(FindMessage(h.Take(c), "!There is no character named"), i % 2 == 0 ? "!There is no character named Nobody." : "!There is no character named NOBODY.") << i;
    }
    const ConnId sixth = h.Connect("192.0.2.7");
    h.Say(sixth, "(NTGH29 Nobody,secret,1,,0.2.0"); // new characters count too
    EXPECT_EQ(h.Take(sixth), (std::vector<std::string>{tooMany}));
    EXPECT_TRUE(h.Closed(sixth));
    EXPECT_FALSE(h.db().Find("Nobody"));

    // Another address, or another name from the same one, is not held back; a minute later the first may
    // try again.
    const ConnId other = h.Connect("192.0.2.8");
    h.Say(other, "(NTGH29 Bob,secret,1,,0.2.0");
    EXPECT_EQ(FindMessage(h.Take(other), "SUI"), "SUI3");
    const ConnId otherName = h.Connect("192.0.2.7");
    h.Say(otherName, "(NTGH29 Ann,secret,1,,0.2.0");
    EXPECT_FALSE(FindMessage(h.Take(otherName), "SUI").empty());
    h.Advance(60000);
    const ConnId later = h.Connect("192.0.2.7");
    h.Say(later, "(NTGH29 Nobody,secret,1,,0.2.0");
    EXPECT_FALSE(FindMessage(h.Take(later), "SUI").empty());
}

TEST(Limits, OnePlayerMistypingDoesNotLockOutTheOthersOnThisMachine)
{
    // The server listens on 127.0.0.1 only: every client connects from that one address.
    Harness h;
    h.db().Insert(Harness::MakeAccount("Ann", 1, {25, 25}));
    h.db().Insert(Harness::MakeAccount("Bob", 1, {30, 20}));
    for (int i = 0; i < 5; ++i) {
        const ConnId c = h.Connect("127.0.0.1");
        h.Say(c, "(TGH29 Ann,wrong,0.2.0");
        EXPECT_EQ(h.Take(c), (std::vector<std::string>{"!Wrong password."})) << i;
    }
    const ConnId bob = h.Connect("127.0.0.1");
    h.Say(bob, "(TGH29 Bob,secret,0.2.0");
    EXPECT_FALSE(h.Closed(bob));
    EXPECT_EQ(FindMessage(h.Take(bob), "SUI").substr(0, 3), "SUI");
}

TEST(Limits, AConnectionThatDoesNotLogInIsClosedAfterThirtySeconds)
{
    Harness h;
    const ConnId silent = h.Connect();
    const ConnId ann = h.Create("Ann");
    h.Advance(29999);
    h.Say(ann, "RPU"); // keeps Ann from idling
    h.Tick();
    EXPECT_FALSE(h.Closed(silent));
    h.Advance(1);
    h.Tick();
    EXPECT_EQ(h.Take(silent), (std::vector<std::string>{"!You did not log in in time. Please connect again."}));
    EXPECT_TRUE(h.Closed(silent));
    EXPECT_FALSE(h.Closed(ann)); // logged in: the login time does not apply
}

TEST(Limits, APlayerIdleBeyondTheLimitIsLoggedOutAndSaved)
{
    GameOptions options;
    options.idleMinutes = 2;
    Harness h(FixedRandom({0.0}), options);
    const ConnId ann = h.Create("Ann");
    const ConnId bob = h.Create("Bob");
    h.Take(ann);
    h.Advance(90000);
    h.Say(bob, "MOV1"); // any command counts as being there
    h.Advance(30000);
    h.Take(ann);
    h.Tick();
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"!You were idle for 2 minutes and have been logged out."}));
    EXPECT_TRUE(h.Closed(ann));
    EXPECT_FALSE(h.Closed(bob));
    h.Disconnect(ann);
    EXPECT_FALSE(h.game().OnlinePlayer("Ann"));
    EXPECT_TRUE(h.db().Find("Ann"));
}

TEST(Limits, CommandsBeyondTheCapPerSecondAreIgnoredButMapDownloadsAreNot)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    h.Take(ann);
    h.Advance(1000); // a second after the login's own commands
    for (int i = 0; i < 45; ++i)
        h.Say(ann, "RPU");
    auto messages = h.Take(ann);
    EXPECT_EQ(CountMessages(messages, "SUP"), 30);
    EXPECT_EQ(CountMessages(messages, "@You are sending commands too fast"), 1);
    h.Advance(1000);
    h.Say(ann, "RPU");
    EXPECT_EQ(CountMessages(h.Take(ann), "SUP"), 1);

    // A whole map is answered cell by cell, all on one tick of the clock.
    const ConnId bob = h.Connect();
    h.Say(bob, "(NTGH29 Bob,secret,1,,0.2.0");
    h.Say(bob, "RMU1");
    for (int i = 0; i < MapWidth * MapHeight; ++i)
        h.Say(bob, "RNT");
    messages = h.Take(bob);
    EXPECT_EQ(CountMessages(messages, "CMT"), MapWidth * MapHeight);
    EXPECT_EQ(FindMessage(messages, "EMT"), "EMT1");
}

TEST(Limits, AMapChangeBegunAtTheCommandCapStillEnds)
{
    Harness h;
    const ConnId ann = h.LoginAccount(Harness::MakeAccount("Ann", 1, {30, 29})); // north of the passage
    h.Take(ann);
    h.Advance(1000);
    for (int i = 0; i < 29; ++i)
        h.Say(ann, "RQS"); // a busy client: the statistics panel, quick keys, clicks
    h.Say(ann, "MOV4");    // the thirtieth command of the second steps onto the passage
    ASSERT_EQ(FindMessage(h.Take(ann), "SCM"), "SCM2,5");
    // The client answers the map change once and then waits; it never asks again.
    h.Say(ann, "DLM");
    h.Advance(1000);
    h.Tick();
    EXPECT_EQ(CountMessages(h.Take(ann), "DSM"), 1);
}

TEST(Limits, PasswordChecksRunOffTheEventThread)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    const ConnId bob = h.Connect();
    h.Take(ann);
    // Received, but not answered: the hash is made on a worker and applied only when the event thread
    // runs the finished work. Meanwhile others are served at once.
    h.game().Receive(bob, "(NTGH29 Bob,secret,1,,0.2.0");
    h.game().Receive(bob, "\\DESC Quiet.");
    h.game().Receive(ann, ";hello");
    const auto out = h.game().TakeOutput();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].conn, ann);
    EXPECT_EQ(out[0].text, "@Ann: hello~255~255~255~0");
    h.game().FinishPendingWork();
    bool entered = false;
    for (const Output& o : h.game().TakeOutput())
        entered = entered || (o.conn == bob && o.text == "SUI4");
    EXPECT_TRUE(entered);
    EXPECT_EQ(h.db().Find("Bob")->description, "Quiet."); // held back while checking, then handled
}

TEST(Limits, UnsentBytesOfAllPeersTogetherAreBoundedSlowestFirst)
{
    ServerLimits limits;
    limits.maxUnsentPerPeer = 1000;
    limits.maxUnsentTotal = 1500;
    const struct {
        std::vector<std::pair<ConnId, std::int64_t>> unsent;
        std::vector<ConnId> dropped;
    } cases[] = {
        {{{1, 400}, {2, 500}, {3, 600}}, {}},                 // exactly at the bound
        {{{1, 400}, {2, 700}, {3, 600}}, {2}},                // the slowest goes first, and that is enough
        {{{1, 900}, {2, 900}, {3, 900}, {4, 10}}, {1, 2}},    // equal: the older connection goes first
        {{{1, 1001}, {2, 0}}, {1}},                           // over its own bound though the total is not
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeersToDrop(c.unsent, limits), c.dropped);
}

} // namespace
} // namespace veyra::devserver::test
