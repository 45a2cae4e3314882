// The server's player-state messages through the dispatcher: what they store and what they ask of the
// windows, and the messages they drop.
#include "RecordingUi.h"

#include "net/Dispatcher.h"
#include "world/Player.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace veyra::test {
namespace {

struct PlayerMessages : ::testing::Test {
    PlayerMessages()
    {
        context.protocol = &protocol;
        context.ui = &ui;
        context.world = world.get();
        context.player = &player;
    }
    void Dispatch(std::string_view message) { DispatchServerMessage(context, message); }

    ProtocolState protocol;
    RecordingUi ui;
    std::unique_ptr<World> world = std::make_unique<World>();
    Player player;
    ProtocolContext context;
};

TEST_F(PlayerMessages, InventorySlotIsStoredThenShown)
{
    Dispatch("SIS4,1234,Rifle,5,250,1,0,201,01020304,1");
    const InventorySlot& s = player.Inventory[4];
    EXPECT_EQ(s.ObjIndex, 1234);
    EXPECT_EQ(s.Name, "Rifle");
    EXPECT_EQ(s.Amount, 5);
    EXPECT_EQ(s.Value, 250);
    EXPECT_EQ(s.ObjType, OBJTYPE_WEAPON);
    EXPECT_EQ(s.Equipped, 0);
    EXPECT_EQ(s.Grh.GrhIndex, 201);
    EXPECT_EQ(s.Grh.ColourCode.Text(), "01020304");
    EXPECT_EQ(ui.events, (std::vector<std::string>{"UpdateInventorySlotDisplay 4 1"}));

    // The Grh and selection fields are numbers, read leniently.
    Dispatch("SIS20,7,Rope,0,3,0,1,12.5x,,");
    EXPECT_EQ(player.Inventory[20].Grh.GrhIndex, 12);
    EXPECT_EQ(player.Inventory[20].Equipped, 1);
    EXPECT_EQ(ui.events.back(), "UpdateInventorySlotDisplay 20 0");
}

TEST_F(PlayerMessages, BadInventorySlotsAreDroppedWhole)
{
    for (const char* message : {
             "SIS0,1,A,1,1,1,0,1,,0",       // slot 0
             "SIS21,1,A,1,1,1,0,1,,0",      // slot 21
             "SIS-1,1,A,1,1,1,0,1,,0",      // slot negative
             "SISx,1,A,1,1,1,0,1,,0",       // slot not a number
             "SIS3,1a,A,1,1,1,0,1,,0",      // object number not a complete number
             "SIS3,1,A,,1,1,0,1,,0",        // amount missing
             "SIS3,1,A,40000,1,1,0,1,,0",   // amount beyond 16 bits
             "SIS3,1,A,1,1,256,0,1,,0",     // kind beyond a byte
             "SIS3,1,A,1,1,1,0,99999,,0",   // Grh number beyond 16 bits
             "SIS3",
         })
        Dispatch(message);
    EXPECT_TRUE(ui.events.empty());
    for (const InventorySlot& s : player.Inventory.Slots)
        EXPECT_EQ(s.ObjIndex, 0);
}

TEST_F(PlayerMessages, EquipmentRefreshAndQuickUseChoices)
{
    Dispatch("REB");
    Dispatch("REBX"); // only the whole message
    Dispatch("SQO3,0,0,7");
    Dispatch("SQO21,0,0,0");
    Dispatch("SQO-1,0,0,0");
    Dispatch("SQO1,2,3,4,5"); // a fifth field is not read
    EXPECT_EQ(ui.events, (std::vector<std::string>{"RefreshEquipmentLists", "SetQuickUseChoices 3 0 0 7",
                                                   "SetQuickUseChoices 1 2 3 4"}));
}

TEST_F(PlayerMessages, VitalsLevelsAndAttributes)
{
    Dispatch("SMS120,30,80,40,50,45,123456");
    const PlayerStats& s = player.Stats;
    EXPECT_EQ(s.UserMaxHP, 120);
    EXPECT_EQ(s.UserHP, 30);
    EXPECT_EQ(s.UserMaxEnergy, 80);
    EXPECT_EQ(s.UserEnergy, 40);
    EXPECT_EQ(s.UserMaxStamina, 50);
    EXPECT_EQ(s.UserStamina, 45);
    EXPECT_EQ(s.UserCredits, 123456);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"UpdateVitalBars"}));

    Dispatch("SMS99999,1,1,1,1,1,1"); // beyond 16 bits: nothing stored
    EXPECT_EQ(s.UserMaxHP, 120);
    EXPECT_EQ(ui.events.size(), 1u);

    Dispatch("SLS12,3400/9000,8,120/800,4,30/200,0,");
    EXPECT_EQ(s.UserMainLevel, 12);
    EXPECT_EQ(s.UserMainExp, "3400/9000");
    EXPECT_EQ(s.UserFightingLevel, 8);
    EXPECT_EQ(s.UserFightingExp, "120/800");
    EXPECT_EQ(s.UserTechLevel, 4);
    EXPECT_EQ(s.UserTechExp, "30/200");
    EXPECT_EQ(s.UserPsionicsLevel, 0);

    Dispatch("SGS14,6,9,15,12,11,9,7,13");
    EXPECT_EQ(s.UserMaxHit, 14);
    EXPECT_EQ(s.UserMinHit, 6);
    EXPECT_EQ(s.UserDef, 9);
    EXPECT_EQ(s.UserStr, 15);
    EXPECT_EQ(s.UserDex, 12);
    EXPECT_EQ(s.UserFit, 11);
    EXPECT_EQ(s.UserMet, 9);
    EXPECT_EQ(s.UserLuc, 7);
    EXPECT_EQ(s.UserInt, 13);
    // Levels and attributes are only stored: the panel shows them at its next refresh.
    EXPECT_EQ(ui.events.size(), 1u);
}

TEST_F(PlayerMessages, LockStopsAndFreesWalking)
{
    Dispatch("SLK1");
    EXPECT_EQ(world->UserLocked, 1);
    Dispatch("SLK300"); // not a byte: dropped
    EXPECT_EQ(world->UserLocked, 1);
    Dispatch("SLK0");
    EXPECT_EQ(world->UserLocked, 0);
}

TEST_F(PlayerMessages, MerchantAndArenaMessagesReachTheirWindows)
{
    Dispatch("LMSTrader Jo, the Bold");
    Dispatch("SBS2,10,77,Stim,45,209,");
    Dispatch("SBS21,10,77,Stim,45,209,");
    Dispatch("SBS2,ten,77,Stim,45,209,");
    Dispatch("LASanything");
    Dispatch("SASZed");
    Dispatch("SASZed");
    EXPECT_EQ(ui.events, (std::vector<std::string>{"OpenMerchant Trader Jo, the Bold",
                                                   "SetMerchantGoods 2 10 77 Stim 45 209 ", "ShowArena",
                                                   "AddArenaName Zed", "AddArenaName Zed"}));
}

} // namespace
} // namespace veyra::test
