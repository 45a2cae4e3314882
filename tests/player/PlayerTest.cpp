/*
 * Tests the widget-free functions behind the player panels, each from a table of cases: slot
 * labels, equipment list order and which slot a pick uses, whether drop and move may act, how a
 * typed drop amount is cut, how a slot's picture becomes the preview, vital bar width and tooltip,
 * level list lines, and which map cell a click hits. Inventories are built with the Item helper,
 * and every function is called with plain values, so no window or server is involved.
 */
#include "world/GrhTable.h"
#include "world/Player.h"

#include <gtest/gtest.h>

namespace veyra {

// Lets gtest print a TileClick as "(X, Y)" in failure messages instead of raw bytes.
void PrintTo(const TileClick& click, std::ostream* out)
{
    *out << "(" << click.X << ", " << click.Y << ")";
}

namespace {

// objIndex defaults to 1 so the slot counts as holding something; passing 0 gives an empty slot
// that still has a name.
InventorySlot Item(std::string name, std::int16_t amount, std::uint8_t equipped, std::uint8_t kind = 0,
                   std::int16_t objIndex = 1)
{
    InventorySlot slot;
    slot.ObjIndex = objIndex;
    slot.Name = std::move(name);
    slot.Amount = amount;
    slot.Equipped = equipped;
    slot.ObjType = kind;
    return slot;
}

TEST(SlotLabel, EquippedMarkAmountAndName)
{
    struct Case {
        InventorySlot slot;
        const char* label;
    };
    // A negative amount shows no count, an equipped value of 2 is not worn, and a default slot
    // gives an empty label.
    const Case cases[] = {
        {Item("Laser", 3, 1), "(Eqp)(3) Laser"},
        {Item("Laser", 0, 1), "(Eqp)Laser"},
        {Item("Rifle", 5, 0), "(5) Rifle"},
        {Item("Rifle", 0, 0), "Rifle"},
        {Item("Rifle", -2, 0), "Rifle"},
        {Item("Rifle", 1, 2), "(1) Rifle"}, // only the value 1 means worn
        {InventorySlot{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotLabel(c.slot), c.label) << c.label;
}

TEST(EquipmentList, EquippedFirstThenUnequippedInSlotOrder)
{
    UserInventory inventory;
    inventory[2] = Item("Pistol", 1, 0, OBJTYPE_WEAPON);
    inventory[7] = Item("Laser", 1, 1, OBJTYPE_WEAPON);
    inventory[9] = Item("Knife", 1, 0, OBJTYPE_WEAPON);
    inventory[4] = Item("Helm", 1, 1, OBJTYPE_HELM);

    EXPECT_EQ(EquipmentListEntries(inventory, OBJTYPE_WEAPON),
              (std::vector<EquipmentEntry>{{"Laser", 7}, {"Pistol", 2}, {"Knife", 9}}));
    EXPECT_EQ(EquipmentListEntries(inventory, OBJTYPE_HELM), (std::vector<EquipmentEntry>{{"Helm", 4}}));
    // A kind with no items yields one blank entry whose slot is 0.
    EXPECT_EQ(EquipmentListEntries(inventory, OBJTYPE_SHIELD), (std::vector<EquipmentEntry>{{" ", 0}}));

    inventory[7].Equipped = 0;
    // With none worn, a blank entry leads and all items follow in slot order, the laser now
    // between pistol and knife.
    EXPECT_EQ(EquipmentListEntries(inventory, OBJTYPE_WEAPON),
              (std::vector<EquipmentEntry>{{" ", 0}, {"Pistol", 2}, {"Laser", 7}, {"Knife", 9}}));
}

TEST(EquipmentList, ChoiceRulesDifferByKind)
{
    struct Case {
        std::uint8_t kind;
        int position;
        int itemData;
        bool panelVisible;
        int slot;
    };
    // Arguments are kind, list position, the entry's slot, and whether the equipment panel shows.
    // Weapons and armour give 0 at entry 0, the worn item, and act elsewhere only with the panel
    // shown. Shields and helms act at entry 0, blank gives 0, position -1 gives 0.
    const Case cases[] = {
        {OBJTYPE_WEAPON, 1, 2, true, 2},
        {OBJTYPE_WEAPON, 0, 7, true, 0}, // the worn weapon again
        {OBJTYPE_WEAPON, 1, 2, false, 0},
        {OBJTYPE_ARMOUR, 2, 5, true, 5},
        {OBJTYPE_ARMOUR, 0, 5, true, 0},
        {OBJTYPE_SHIELD, 0, 4, false, 4}, // shield and helm act on entry 0, panel or not
        {OBJTYPE_HELM, 0, 4, true, 4},
        {OBJTYPE_HELM, 0, 0, true, 0}, // the blank entry
        {OBJTYPE_SHIELD, -1, 4, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EquipmentChoiceSlot(c.kind, c.position, c.itemData, c.panelVisible), c.slot)
            << int(c.kind) << " " << c.position;
}

TEST(InventoryButtons, DropAndMoveNeedASelectedNonEmptySlot)
{
    UserInventory inventory;
    inventory[1] = Item("Rifle", 1, 0);
    inventory[2] = Item("Ammo", 5, 0);
    inventory[3] = Item("Ghost", 1, 0, 0, 0);
    inventory[20] = Item("Last", 0, 0);

    // DropDecision takes a 0-based position: position 0 is slot 1 with amount 1 and drops at once,
    // and position 1 holds 5 and asks.
    EXPECT_EQ(DropDecision(inventory, 0), DropStep::DropOne);
    EXPECT_EQ(DropDecision(inventory, 1), DropStep::AskAmount);
    EXPECT_EQ(DropDecision(inventory, 2), DropStep::Nothing);
    EXPECT_EQ(DropDecision(inventory, 19), DropStep::AskAmount);
    // Positions -1 and 20 lie outside the slots, and the empty Ghost slot at position 2 also gives
    // Nothing.
    EXPECT_EQ(DropDecision(inventory, -1), DropStep::Nothing);
    EXPECT_EQ(DropDecision(inventory, 20), DropStep::Nothing);

    // Moving needs a valid position holding an object: only position 1 here.
    EXPECT_TRUE(CanMoveItem(inventory, 1));
    EXPECT_FALSE(CanMoveItem(inventory, 2));
    EXPECT_FALSE(CanMoveItem(inventory, -1));
    EXPECT_FALSE(CanMoveItem(inventory, 20));
}

TEST(DropAmount, TypedNumberCutToTheAmountHeld)
{
    struct Case {
        const char* typed;
        std::int16_t held;
        double sent;
    };
    // Leading spaces are skipped and parsing stops at the first non-digit, so "  4x" gives 4. Text
    // that is no number gives 0. Values above the 5 held are cut to 5, even one too large for any
    // integer, while fractions and negatives pass unchanged.
    const Case cases[] = {
        {"7", 5, 5}, {"3", 5, 3}, {"5", 5, 5}, {"abc", 5, 0}, {"", 5, 0}, {"  4x", 5, 4},
        {"2.5", 5, 2.5}, {"-3", 5, -3}, {"99999999999999999999999", 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropAmountToSend(c.typed, c.held), c.sent) << c.typed;
}

TEST(ObjectPreview, AnimatedGrhRestartsAndStillGrhStaysStopped)
{
    GrhTable table;
    // Entries up to 12 become available; entry 10 is a still picture and entry 12 is animated with
    // two frames at speed 3.
    table.Reset(12);
    table.Find(10)->NumFrames = 1;
    table.Find(10)->Frames[0] = 10;
    GrhEntry& anim = *table.Find(12);
    anim.NumFrames = 2;
    anim.Speed = 3;
    anim.Frames[0] = 10;
    anim.Frames[1] = 10;

    InventorySlot slot;
    slot.Grh.GrhIndex = 12;
    slot.Grh.ColourCode = ColourCodeText("01020304");
    slot.Grh.FrameCounter = 2;
    GrhAnim preview;
    // The preview copies index and colour code; for an animated Grh, Started is 1, FrameCounter
    // restarts at 1 from the slot's 2 and SpeedCounter takes the speed 3.
    PreviewSlot(preview, slot, table);
    EXPECT_EQ(preview.GrhIndex, 12);
    EXPECT_EQ(preview.ColourCode.Text(), "01020304");
    EXPECT_EQ(preview.Started, 1);
    EXPECT_EQ(preview.FrameCounter, 1);
    EXPECT_EQ(preview.SpeedCounter, 3);

    slot.Grh.GrhIndex = 10;
    // A one-frame Grh leaves the preview stopped.
    PreviewSlot(preview, slot, table);
    EXPECT_EQ(preview.GrhIndex, 10);
    EXPECT_EQ(preview.Started, 0);

    slot.Grh = GrhAnim{};
    // An empty slot picture clears the preview to index 0.
    PreviewSlot(preview, slot, table);
    EXPECT_EQ(preview.GrhIndex, 0);
}

TEST(VitalBars, WidthIsThePercentageWithinTheFrame)
{
    struct Case {
        std::int16_t current, maximum;
        int pixels;
        const char* toolTip;
    };
    // Width is current over maximum as a rounded percentage, 1/3 giving 33 and 2/3 giving 67; a
    // maximum of 0 or less, or a negative current, gives 0, and anything over the maximum gives
    // 100. The tooltip always shows the raw pair.
    const Case cases[] = {
        {30, 120, 25, "HP: 30/120"}, {120, 120, 100, "HP: 120/120"}, {60, 120, 50, "HP: 60/120"},
        {1, 3, 33, "HP: 1/3"},       {2, 3, 67, "HP: 2/3"},          {0, 120, 0, "HP: 0/120"},
        {10, 0, 0, "HP: 10/0"},      {10, -5, 0, "HP: 10/-5"},       {-10, 100, 0, "HP: -10/100"},
        {300, 120, 100, "HP: 300/120"},
    };
    for (const Case& c : cases) {
        const VitalBar bar = ComputeVitalBar("HP: ", c.current, c.maximum);
        EXPECT_EQ(bar.PixelWidth(), c.pixels) << c.toolTip;
        EXPECT_EQ(bar.ToolTip, c.toolTip);
    }
}

TEST(LevelList, PsionicsLinesOnlyAboveLevelZero)
{
    PlayerStats stats;
    stats.UserFightingLevel = 3;
    stats.UserFightingExp = "10/200";
    stats.UserTechLevel = -1;
    stats.UserTechExp = "";
    stats.UserPsionicsExp = "5/9";
    // Each skill gives a level line and an EXP line; a tech level of -1 is still listed, and
    // psionics only appears once its level is above 0.
    EXPECT_EQ(LevelListLines(stats),
              (std::vector<std::string>{"Fighting LVL: 3", "EXP: 10/200", "Tech LVL: -1", "EXP: "}));
    stats.UserPsionicsLevel = 1;
    const auto lines = LevelListLines(stats);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "Psionics LVL: 1");
    EXPECT_EQ(lines[5], "EXP: 5/9");
}

TEST(ClickTile, CellUnderTheMouse)
{
    // The player's own cell, and the up-right neighbour drawn 25 pixels higher on the same row number.
    EXPECT_EQ(ClickTileAt(LeftButton, 516, 155, 1, 10, 20), (TileClick{10, 20}));
    EXPECT_EQ(ClickTileAt(LeftButton, 240 + 310, 4 + 100, 1, 10, 20), (TileClick{11, 20}));
    // Odd centre: no half-cell shift; the top strip of an odd column belongs to the row above.
    EXPECT_EQ(ClickTileAt(LeftButton, 240 + 260, 4 + 10, 1, 11, 20), (TileClick{11, 17}));
    EXPECT_EQ(ClickTileAt(LeftButton, 240 + 260, 4 + 30, 1, 11, 20), (TileClick{11, 18}));
    // Corners of the view: first and last column, first and last row.
    EXPECT_EQ(ClickTileAt(LeftButton, 241, 5, 1, 10, 20), (TileClick{5, 18}));
    EXPECT_EQ(ClickTileAt(LeftButton, 789, 353, 1, 10, 20), (TileClick{15, 24}));
    // Near the grid's edge the cell need not exist: the server decides.
    EXPECT_EQ(ClickTileAt(LeftButton, 241, 5, 1, 1, 1), (TileClick{-4, -2}));
}

TEST(ClickTile, NothingOutsideTheStrictFrameOrForOtherButtons)
{
    // The frame lines themselves (x 240 and 790, y 4 and 354) and anything beyond them give no
    // cell.
    for (const auto& [x, y] : {std::pair{240, 100}, {790, 100}, {400, 4}, {400, 354}, {239, 100}, {400, 0}})
        EXPECT_FALSE(ClickTileAt(LeftButton, x, y, 1, 10, 20)) << x << "," << y;
    // Only the left button counts, and map 0 gives nothing even inside the view.
    EXPECT_FALSE(ClickTileAt(RightButton, 516, 155, 1, 10, 20));
    EXPECT_FALSE(ClickTileAt(4, 516, 155, 1, 10, 20));
    EXPECT_FALSE(ClickTileAt(LeftButton, 516, 155, 0, 10, 20));
}

} // namespace
} // namespace veyra
