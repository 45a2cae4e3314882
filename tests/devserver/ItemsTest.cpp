// Picking up, dropping, equipping and arranging the inventory.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "DevWorld.h"

namespace veyra::devserver::test {
namespace {

// The whole slot 1 message that tests expect once that slot has been emptied, either by a full
// drop or by a move down.
const char* const EmptySlot1 = "SIS1,0,,0,0,0,0,0,,0";

// Ann and Bob are both logged in and their login output is drained, so each test's Take calls
// return only what that test caused. Bob's output shows what a bystander receives.
class Items : public ::testing::Test {
protected:
    void SetUp() override
    {
        ann = h.Create("Ann"); // index 3 at (25,25); Medkits lie at (26,25), a Rifle at (27,25)
        bob = h.Create("Bob"); // index 4 at (25,24)
        h.Take(ann);
        h.Take(bob);
    }
    // Looks only at map 1. It is empty when nothing lies on the cell, which the tests use to check
    // that nothing was dropped or that a stack was taken whole.
    std::optional<Game::GroundView> Ground(Cell c) { return h.game().GroundAt(1, c); }
    // Slots are numbered from 1, as in the commands, so Slot(1) reads inventory[0]. This assumes
    // Ann is online, since the pointer is dereferenced without a check.
    const InventoryItem& Slot(int n) { return h.game().OnlinePlayer("Ann")->inventory[static_cast<std::size_t>(n - 1)]; }

    Harness h;
    ConnId ann = 0;
    ConnId bob = 0;
};

TEST_F(Items, PickUpTakesTheStackAndEveryoneSeesItGo)
{
    h.Say(ann, "GET");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@There is nothing here to pick up.~190~190~190~0"}));
    // Steps Ann onto the Medkits at (26,25). The two Take calls clear the move's messages from
    // both queues.
    h.Say(ann, "MOV3");
    h.Take(ann);
    h.Take(bob);
    h.Say(ann, "GET");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"EOB26,25", "SIS1,3,Medkit,5,10,5,0,502,01020304,0", "SCA3,2",
                                                      "PLW3", "@You pick up Medkit (5).~190~190~190~0"}));
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"EOB26,25", "SCA3,2"}));
    EXPECT_FALSE(Ground({26, 25}));
    EXPECT_EQ(Slot(1).amount, 5);
}

// A pick-up of the world's own object is stored with the time it comes back, as one change: when the
// file refuses the latter, neither is stored (never an object taken for good by a crash between them).
TEST_F(Items, APickUpIsStoredWithItsObjectsReturnOrNotAtAll)
{
    // Opens a second connection to the same file so that a trigger can make only the write of the
    // object's return fail.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(h.db().Path().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TRIGGER refuse BEFORE INSERT ON respawn BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    h.Say(ann, "MOV3");
    h.Say(ann, "GET"); // the Medkits at (26,25)
    // The trigger is removed before the checks, so the only write it affects is the one made by
    // the pick-up.
    ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_EQ(Slot(1).amount, 5); // the game goes on; only the file is behind

    const auto stored = h.db().Find("Ann");
    ASSERT_TRUE(stored);
    // An empty first slot in the stored account shows that the pick-up was rolled back together
    // with the failed return.
    EXPECT_EQ(stored->inventory[0].obj, 0) << "the pick-up was stored without its object's return";
    bool medkitsStored = false;
    // The Medkits must still be stored on the ground with all 5, at map 1, cell (26,25).
    for (const GroundDef& g : h.db().LoadGround())
        medkitsStored |= g.map == 1 && g.at == Cell{26, 25} && g.amount == 5;
    EXPECT_TRUE(medkitsStored);
}

TEST_F(Items, DropChecksSlotAndAmount)
{
    h.Say(ann, "MOV3");
    h.Say(ann, "GET");
    h.Say(ann, "MOV6"); // back to (25,25), an empty cell
    h.Take(ann);
    h.Take(bob);

    // Every one of these is refused with no answer: amount 0, more than held (6 of 5), negative
    // amounts, slots outside 1..20, empty slot 2, a missing or extra field, text, an exponent, an
    // overflowing number, a negative slot, and 0.4, which rounds to 0.
    for (const char* bad : {"DRP1,0", "DRP1,6", "DRP1,-1", "DRP0,1", "DRP21,1", "DRP2,1", "DRP1", "DRP1,1,1",
                            "DRP1,x", "DRP1,", "DRP,1", "DRP1,1e3", "DRP1,99999999999", "DRP-1,1", "DRP1,0.4"}) {
        h.Say(ann, bad);
        EXPECT_TRUE(h.Take(ann).empty()) << bad;
        EXPECT_EQ(Slot(1).amount, 5) << bad;
        EXPECT_FALSE(Ground({25, 25})) << bad;
    }

    // Dropping 2 of 5 leaves 3 in the slot. Both players are shown the object at (25,25).
    h.Say(ann, "DRP1,2");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SIS1,3,Medkit,3,10,5,0,502,01020304,0",
                                                      "MOB502,01020304,25,25", "PLW4"}));
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"MOB502,01020304,25,25"}));
    EXPECT_EQ(Ground({25, 25})->amount, 2);

    // The drop dialog may send a fraction: it is rounded, a half to the even neighbour.
    h.Say(ann, "DRP1,2.5");
    h.Take(ann);
    // 2.5 rounds to 2, so 3 - 2 leaves 1 in the slot, and the ground stack grows from 2 to 4.
    EXPECT_EQ(Slot(1).amount, 1);
    EXPECT_EQ(Ground({25, 25})->amount, 4);
    // The last Medkit joins the stack already on the cell, which brings it to 5, and slot 1
    // becomes empty.
    h.Say(ann, "DRP1,1");
    EXPECT_EQ(FindMessage(h.Take(ann), "SIS1"), EmptySlot1);
    EXPECT_EQ(Ground({25, 25})->amount, 5);
}

TEST_F(Items, NothingIsDroppedOntoAnotherObject)
{
    h.Say(ann, "MOV3");
    h.Say(ann, "GET");
    h.Say(ann, "MOV2"); // (27,25): the Rifle
    h.Take(ann);
    // The cell holds the Rifle, object 1, so the Medkits stay in the slot and the Rifle's stack is
    // untouched.
    h.Say(ann, "DRP1,1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@There is no room here to drop that.~255~90~90~0"}));
    EXPECT_EQ(Slot(1).amount, 5);
    EXPECT_EQ(Ground({27, 25})->obj, 1);
    EXPECT_EQ(Ground({27, 25})->amount, 1);
}

TEST_F(Items, EquippingTogglesAndKeepsOneOfAKind)
{
    h.Say(ann, "MOV3");
    h.Say(ann, "MOV2");
    h.Say(ann, "GET"); // the Rifle into slot 1
    h.Take(ann);
    // The seventh field flips between 1 and 0. Each toggle also sends REB and an SGS whose first
    // two values move between 10,5 and 5,3.
    h.Say(ann, "USE1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SIS1,1,Rifle,1,100,1,1,500,,0", "REB", "SGS10,5,2,10,11,10,10,10,11"}));
    h.Say(ann, "USE1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SIS1,1,Rifle,1,100,1,0,500,,0", "REB", "SGS5,3,2,10,11,10,10,10,11"}));

    // An empty slot, slot 0, slot 21 and a missing number are all ignored without an answer.
    h.Say(ann, "USE2"); // empty slot
    h.Say(ann, "USE0");
    h.Say(ann, "USE21");
    h.Say(ann, "USE");
    EXPECT_TRUE(h.Take(ann).empty());
    // After the two toggles the Rifle was off, so this form of the command equips it again.
    h.Say(ann, "(USE 1"); // the merchant window's use
    EXPECT_TRUE(Slot(1).equipped);

    // A second weapon takes the first one's place.
    Account cy = Harness::MakeAccount("Cy", 1, {10, 10});
    cy.inventory[0] = {1, 1, true};
    cy.inventory[1] = {1, 1, true}; // a damaged file may claim two: only the first stays worn
    cy.inventory[2] = {3, 4, false};
    const ConnId c = h.LoginAccount(cy);
    const auto login = h.Take(c);
    EXPECT_EQ(FindMessage(login, "SIS1,"), "SIS1,1,Rifle,1,100,1,1,500,,0");
    EXPECT_EQ(FindMessage(login, "SIS2,"), "SIS2,1,Rifle,1,100,1,0,500,,0");
    // Equipping slot 2 first takes off the Rifle in slot 1, so only one weapon is worn.
    h.Say(c, "USE2");
    EXPECT_EQ(h.Take(c), (std::vector<std::string>{"SIS1,1,Rifle,1,100,1,0,500,,0", "SIS2,1,Rifle,1,100,1,1,500,,0",
                                                    "REB", "SGS10,5,2,10,11,10,10,10,11"}));
    h.Say(c, "USE3");
    EXPECT_EQ(h.Take(c), (std::vector<std::string>{"@You cannot use Medkit.~190~190~190~0"}));
}

TEST_F(Items, DroppingAllOfAWornObjectTakesItOff)
{
    h.Say(ann, "MOV3");
    h.Say(ann, "MOV2");
    h.Say(ann, "GET");
    h.Say(ann, "USE1");
    h.Say(ann, "MOV6"); // (26,24), nothing on the ground
    h.Take(ann);
    // The worn Rifle leaves with the whole stack, so the attributes return to the unworn 5,3
    // before the object appears on the ground.
    h.Say(ann, "DRP1,1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{EmptySlot1, "REB", "SGS5,3,2,10,11,10,10,10,11", "MOB500,,26,24",
                                                      "PLW4"}));
}

TEST_F(Items, PickingUpOrDroppingAWeaponRebuildsTheEquipmentLists)
{
    h.Say(ann, "MOV3");
    h.Say(ann, "MOV2"); // (27,25): the Rifle
    h.Take(ann);
    h.Say(ann, "GET");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"EOB27,25", "SIS1,1,Rifle,1,100,1,0,500,,0", "REB", "SCA3,2",
                                                      "PLW3", "@You pick up Rifle (1).~190~190~190~0"}));
    h.Say(ann, "MOV6"); // (26,24), nothing on the ground
    h.Take(ann);
    // Not worn: the attributes stay as they are.
    h.Say(ann, "DRP1,1");
    // Unlike the worn case, REB is still sent, but no SGS.
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{EmptySlot1, "REB", "MOB500,,26,24", "PLW4"}));
}

TEST_F(Items, StacksStopAtNinetyNineAndAFullInventoryTakesNothing)
{
    // Starting with 97 Medkits in slot 5 while 5 lie on the cell, the pick-up fills the stack to
    // 99, and 5 - 2 leaves 3 on the ground.
    Account cy = Harness::MakeAccount("Cy", 1, {26, 25}); // on the Medkits
    cy.inventory[4] = {3, 97, false};
    const ConnId c = h.LoginAccount(cy);
    h.Take(c);
    h.Say(c, "GET");
    EXPECT_EQ(FindMessage(h.Take(c), "SIS"), "SIS5,3,Medkit,99,10,5,0,502,01020304,0");
    EXPECT_EQ(Ground({26, 25})->amount, 3); // the rest stays
    // At 99 the stack has no room left, so this pick-up is refused.
    h.Say(c, "GET");
    EXPECT_EQ(h.Take(c), (std::vector<std::string>{"@You cannot carry any more of that.~255~90~90~0"}));

    Account dee = Harness::MakeAccount("Dee", 1, {27, 25}); // on the Rifle
    // All slots hold object 2, leaving neither a matching stack nor a free slot for the Rifle.
    for (auto& item : dee.inventory)
        item = {2, 1, false};
    const ConnId d = h.LoginAccount(dee);
    h.Take(d);
    h.Say(d, "GET");
    EXPECT_EQ(h.Take(d), (std::vector<std::string>{"@You cannot carry any more of that.~255~90~90~0"}));
    EXPECT_EQ(Ground({27, 25})->amount, 1);
}

TEST_F(Items, SlotsMoveUpAndDownAndQuickChoicesSurviveALogin)
{
    h.Say(ann, "MOV3");
    h.Say(ann, "GET");
    h.Take(ann);
    // Slot 1 cannot move up, slot 2 is empty and slot 0 does not exist, so none of these produces
    // an answer.
    h.Say(ann, "MIU1"); // no slot above the first
    h.Say(ann, "MID2"); // empty slot
    h.Say(ann, "MIU0");
    EXPECT_TRUE(h.Take(ann).empty());
    // Moving slot 1 down swaps it with the empty slot 2. The move also sends REB.
    h.Say(ann, "MID1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{EmptySlot1, "SIS2,3,Medkit,5,10,5,0,502,01020304,0", "REB"}));
    // Slot 20 is the last one, so it has nothing below it.
    h.Say(ann, "MID20");
    EXPECT_TRUE(h.Take(ann).empty());

    // Only four numbers with a slot from 1 to 20 are accepted. The quick choice and the moved slot
    // are both shown again at the next login.
    h.Say(ann, "QUO2,0,0,7");
    h.Say(ann, "QUO1,2,3"); // malformed: ignored
    h.Say(ann, "QUO21,0,0,0");
    EXPECT_TRUE(h.Take(ann).empty());
    h.Disconnect(ann);
    const ConnId again = h.Login("Ann");
    const auto login = h.Take(again);
    EXPECT_EQ(FindMessage(login, "SQO"), "SQO2,0,0,7");
    EXPECT_EQ(FindMessage(login, "SIS2,"), "SIS2,3,Medkit,5,10,5,0,502,01020304,0");
}

TEST_F(Items, ViewingAnObjectDescribesIt)
{
    // Objects can be viewed by number, either as VOB1 or as "(VO 3". Unknown number 9, number 0
    // and a missing number give no answer, so only two descriptions come back.
    h.Say(ann, "VOB1");
    h.Say(ann, "(VO 3");
    h.Say(ann, "VOB9");
    h.Say(ann, "VOB0");
    h.Say(ann, "VOB");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@Rifle: weapon, worth 100 credits.~190~190~190~0",
                                                      "@Medkit: item, worth 10 credits.~190~190~190~0"}));
}

} // namespace
} // namespace veyra::devserver::test
