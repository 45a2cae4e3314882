// Input no real client sends: none of it may crash the server or change the world.
#include <gtest/gtest.h>

#include <random>

#include "DevWorld.h"

namespace veyra::devserver::test {
namespace {

// Everything a command could change.
struct Snapshot {
    // Cell{} is recorded for a name with no character in the world.
    std::vector<std::pair<std::string, Cell>> positions;
    std::vector<std::string> inventories;
    // Credits are pushed only for online players, so a player going offline changes the vector's
    // length and the snapshot differs.
    std::vector<int> credits;
    // Each ground pile is flattened into five numbers: map, x, y, object and amount.
    std::vector<int> ground;
    std::vector<int> stock;
    std::size_t accounts = 0;

    // The defaulted comparison compares every member in declaration order.
    bool operator==(const Snapshot&) const = default;
};

// This free function is separate from Harness::Take. It reads the world and leaves the inboxes
// alone.
Snapshot Take(Harness& h, const std::vector<std::string>& names)
{
    Snapshot s;
    for (const std::string& name : names) {
        const auto c = h.game().CharacterByName(name);
        s.positions.emplace_back(name, c ? c->at : Cell{});
        const Account* a = h.game().OnlinePlayer(name);
        std::string inv;
        if (a) {
            for (const InventoryItem& i : a->inventory)
                inv += std::to_string(i.obj) + ":" + std::to_string(i.amount) + ":" + (i.equipped ? "E" : "-") + " ";
            s.credits.push_back(a->credits);
        }
        s.inventories.push_back(inv);
    }
    for (int map = 1; map <= 2; ++map)
        for (int y = 1; y <= MapHeight; ++y)
            for (int x = 1; x <= MapWidth; ++x)
                if (const auto g = h.game().GroundAt(map, {x, y}))
                    s.ground.insert(s.ground.end(), {map, x, y, g->obj, g->amount});
    // Merchant 0 with goods entries 0 and 1 covers both goods that the test world's merchant
    // sells.
    for (std::size_t e = 0; e < 2; ++e)
        s.stock.push_back(h.game().MerchantStock(0, e));
    s.accounts = static_cast<std::size_t>(h.db().AccountCount());
    return s;
}

TEST(Hostile, GarbageUnknownCodesAndBadNumbersChangeNothing)
{
    Harness h;
    // (26,22) is beside the merchant at (25,22). Ann carries 4 Medkits and an equipped Rifle to
    // trade.
    Account a = Harness::MakeAccount("Ann", 1, {26, 22}); // next to the merchant, with goods to offer
    a.inventory[0] = {3, 4, false};
    a.inventory[1] = {1, 1, true};
    const ConnId ann = h.LoginAccount(a);
    const ConnId bob = h.Create("Bob");
    h.Say(ann, "LCK25,22"); // open the stall so that trade commands reach their checks
    const std::vector<std::string> names = {"Ann", "Bob", "Drifter"};
    const Snapshot before = Take(h, names);

    std::vector<std::string> garbage = {
        "", "X", "XYZ", "MOVE", "mov1", "MOV", "MOV\x01", "LCK", "GETX", "ATTACK", "SIT1", "<<", ">1", "RQSX",
        "MOV99999999999999999999", "MOV-2147483648", "MOV\xff", "LCK-5,-5", "LCK999,1", "LCK1,2,3", "LCK1.5,2",
        "USE-1", "USE999999999999", "USE1.0", "USE 1", "(USE -3", "DRP1,1e9", "DRP1,nan", "DRP1,inf", "DRP1,99999999999",
        "DRP2,-0", "DRP1,0x10", "MIU-1", "MID999", "MIU1,2", "VOB-1", "VOB99999999999", "(VO ", "QUO1,2,3",
        "QUO-1,0,0,0", "QUO1,2,3,4,5", "QUO,,,", "BOB,,", "BOB1,-1,1", "BOB1,1,99999999999", "BOB1,1,2147483647",
        "BOB1,2,-2147483648", "SOB1,99999", "SOB1,-1", "SOB0,0", "SOB1,4.5", "(CU 0", "(CU -1", "(CU 99999999999",
        "RMU1", "RMU", "RNT", "DLM", "RPU ", "(TGH29 Ann,secret,0.2.0", "(NTGH29 Zed,pw,1,,0.2.0",
        "(NTGH29 ", "(TGH29 ", std::string(300, 'A'), "MOV1" + std::string(296, ' '), ";" + std::string(400, 'x'),
        std::string("\x00\x00\x00", 3), std::string("MOV\x00" "1", 5), "\\", "\\\\\\", "%", "!", "!!", "@", "~",
        "SCM1,3", "MAC25,25,1,1,,1", "SUP1,1", "SIS1,3,Medkit,99,10,5,0,502,,0",
    };
    // A fixed seed makes the random byte strings the same on every run. Their lengths run from 0
    // to 39, and any byte value can appear, NUL included.
    std::mt19937 engine(12345);
    for (int i = 0; i < 300; ++i) {
        std::string bytes(static_cast<std::size_t>(engine() % 40), '\0');
        for (char& c : bytes)
            c = static_cast<char>(engine() % 256);
        garbage.push_back(std::move(bytes));
    }
    for (const std::string& g : garbage) {
        h.Advance(100); // slower than the commands-per-second cap, so that every command is looked at
        h.Say(ann, g);
        h.Say(bob, g);
        // The test stops at the first input that changes the world and prints that input.
        ASSERT_EQ(Take(h, names), before) << "after " << g;
        ASSERT_FALSE(h.Closed(ann));
        ASSERT_FALSE(h.Closed(bob));
    }
    // The server answers normally afterwards.
    h.Take(ann);
    // The answer "SUP26,22" shows that Ann is still where she began and that her connection still
    // works.
    h.Say(ann, "RPU");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SUP26,22"}));
}

TEST(Hostile, RandomCommandsKeepTheWorldConsistent)
{
    // Real command codes with random fields, from several connections that come and go.
    std::mt19937 engine(99);
    // The game draws from the same engine as the test, so both consume one seeded sequence and the
    // whole run repeats exactly.
    Harness h([&engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); });
    const std::vector<std::string> codes = {"MOV", "RPU", "DLM", "RMU", "RNT", "LCK", "GET", "ATT", "SIT", "<", ">",
                                            "USE", "DRP", "MIU", "MID", "VOB", "QUO", "RQS", "BOB", "SOB", "(VO ",
                                            "(USE ", "(CU ", "\\ARENA", "\\WHO", "\\STATS", ";", "-", ":", "\\DESC "};
    const std::vector<std::string> fields = {"", "0", "1", "2", "3", "4", "5", "6", "7", "20", "21", "22", "25",
                                             "30", "50", "51", "99", "-1", "x", "1.5", "32768", "2147483648"};
    std::vector<Account> accounts;
    for (int i = 0; i < 4; ++i) {
        // P0 and P2 start on map 1 and P1 and P3 on map 2, at x 20, 22, 24 and 26 on row 25.
        Account a = Harness::MakeAccount("P" + std::to_string(i), 1 + i % 2, {20 + 2 * i, 25});
        a.inventory[0] = {3, 10, false};
        a.inventory[1] = {1, 1, false};
        a.inventory[2] = {2, 1, false};
        h.db().Insert(a);
    }
    std::vector<ConnId> online;
    for (int i = 0; i < 4; ++i)
        online.push_back(h.Login("P" + std::to_string(i)));

    for (int step = 0; step < 20000; ++step) {
        h.Advance(10); // four players under the commands-per-second cap: every command is handled
        const std::size_t who = engine() % online.size();
        // At steps 4999, 9999, 14999 and 19999 one player leaves and logs in again. The continue
        // skips that step's command.
        if (step % 5000 == 4999) {
            // One player leaves and comes back.
            h.Disconnect(online[who]);
            online[who] = h.Login("P" + std::to_string(who));
            continue;
        }
        std::string m = codes[engine() % codes.size()];
        // Zero to three fields are joined by commas. For example, "BOB" with fields "1" and "-1"
        // becomes "BOB1,-1".
        const int n = static_cast<int>(engine() % 4);
        for (int f = 0; f < n; ++f)
            m += (f ? "," : "") + fields[engine() % fields.size()];
        // Walking is made more likely, so that players move about and meet.
        if (engine() % 3 == 0)
            m = "MOV" + std::to_string(1 + engine() % 6);
        h.Say(online[who], m);
        if (engine() % 50 == 0)
            h.Tick();
        // Only the speaker's inbox is drained here. The others keep collecting for the whole run.
        h.Take(online[who]);

        for (std::size_t i = 0; i < online.size(); ++i) {
            const auto c = h.game().CharacterByName("P" + std::to_string(i));
            ASSERT_TRUE(c) << "step " << step;
            ASSERT_TRUE(InGrid(c->at));
            // The cell lookup must return this same character. This catches two characters sharing
            // a cell and a cell index that disagrees with the character's position.
            const auto there = h.game().CharacterAt(c->map, c->at);
            ASSERT_TRUE(there && there->name == c->name) << "step " << step << " after " << m;
            const Account* a = h.game().OnlinePlayer(c->name);
            ASSERT_GE(a->credits, 0);
            // Every inventory slot is either empty (object 0) or holds between 1 and MaxStack
            // items.
            for (const InventoryItem& item : a->inventory)
                ASSERT_TRUE(item.obj == 0 || (item.amount >= 1 && item.amount <= MaxStack));
        }
    }
    for (ConnId c : online)
        h.Disconnect(c);
    // Once every player has disconnected, no session remains and P0 is gone from the world.
    EXPECT_EQ(h.game().SessionCount(), 0u);
    EXPECT_FALSE(h.game().CharacterByName("P0"));
}

} // namespace
} // namespace veyra::devserver::test
