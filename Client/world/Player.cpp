/*
 * Computes the rules declared alongside the player's mirror: slot labels, the equipment list
 * entries, whether a pick, drop or move acts, the drop amount, vital bar widths, level list lines
 * and the map cell under a mouse release. Each function reads only its arguments and returns a
 * fresh value, except PreviewSlot, which overwrites the preview and looks the Grh up in the table.
 * ClickTileAt turns window pixels into map coordinates around the user's cell, using floor
 * division for the staggered columns.
 */
#include "world/Player.h"

#include "shell/Numbers.h"
#include "world/GrhTable.h"

#include <algorithm>
#include <cmath>

namespace veyra {
namespace {

// Floor division: a click above the first row of an odd column gives a negative numerator.
int FloorDiv(int a, int b)
{
    // C++ division truncates toward zero, so FloorDiv(-15, 50) gives q = 0 with remainder -15 and
    // signs that differ, and returns -1.
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Subtracted from the view column and row so that a click in view column 5 lands on userX, and one
// in row 3 on userY.
constexpr int UserViewColumn = 5;
constexpr int UserViewRow = 3;

} // namespace

std::string SlotLabel(const InventorySlot& slot)
{
    std::string label;
    if (slot.Equipped == 1)
        label = "(Eqp)";
    if (slot.Amount > 0)
        label += "(" + std::to_string(slot.Amount) + ") ";
    label += slot.Name;
    return label;
}

std::vector<EquipmentEntry> EquipmentListEntries(const UserInventory& inventory, std::uint8_t kind)
{
    // Entry 0 starts blank and is overwritten by an equipped object of the kind; with several
    // equipped, the last in slot order takes it.
    std::vector<EquipmentEntry> entries{{" ", 0}};
    for (int slot = 1; slot <= MAX_INVENTORY_SLOTS; ++slot) {
        const InventorySlot& s = inventory[slot];
        if (s.ObjType != kind)
            continue;
        if (s.Equipped != 0)
            entries.front() = {s.Name, slot};
        else
            entries.push_back({s.Name, slot});
    }
    return entries;
}

int EquipmentChoiceSlot(std::uint8_t kind, int position, int itemData, bool equipmentPanelVisible)
{
    // Position -1 means no selection; a blank entry's itemData of 0 also yields 0.
    const bool acts = (kind == OBJTYPE_WEAPON || kind == OBJTYPE_ARMOUR) ? equipmentPanelVisible && position > 0
                                                                         : position != -1;
    return acts && itemData > 0 ? itemData : 0;
}

DropStep DropDecision(const UserInventory& inventory, int position)
{
    const InventorySlot* slot = inventory.AtPosition(position);
    if (slot == nullptr || slot->ObjIndex <= 0)
        return DropStep::Nothing;
    // An amount of 0 or below is not 1, so it asks rather than dropping.
    return slot->Amount == 1 ? DropStep::DropOne : DropStep::AskAmount;
}

bool CanMoveItem(const UserInventory& inventory, int position)
{
    const InventorySlot* slot = inventory.AtPosition(position);
    return slot != nullptr && slot->ObjIndex > 0;
}

double DropAmountToSend(std::string_view typed, std::int16_t held)
{
    const double asked = ReadNumberLenient(typed);
    // Held 5 with "8" typed: 5 - 8 is below 0, so 5 is sent.
    return held - asked >= 0 ? asked : held;
}

void PreviewSlot(GrhAnim& preview, const InventorySlot& slot, const GrhTable& table)
{
    preview = slot.Grh;
    // At 1 or less the copy keeps the slot's own counters untouched.
    if (preview.GrhIndex > 1)
        InitGrhAnim(preview, table, preview.GrhIndex, preview.ColourCode, 2);
}

int VitalBar::PixelWidth() const
{
    return static_cast<int>(std::lround(Width));
}

VitalBar ComputeVitalBar(std::string_view prefix, std::int16_t current, std::int16_t maximum)
{
    VitalBar bar;
    if (maximum > 0) {
        // Scaling both by 100 cancels out: 30 of 120 gives 0.25 x 100 = 25 pixels, and the clamp
        // keeps 150 of 120 at 100.
        const double width = (current / 100.0) / (maximum / 100.0) * VitalBarFullWidth;
        bar.Width = static_cast<float>(std::clamp(width, 0.0, static_cast<double>(VitalBarFullWidth)));
    }
    bar.ToolTip = std::string(prefix) + std::to_string(current) + "/" + std::to_string(maximum);
    return bar;
}

std::vector<std::string> LevelListLines(const PlayerStats& stats)
{
    std::vector<std::string> lines{
        "Fighting LVL: " + std::to_string(stats.UserFightingLevel),
        "EXP: " + stats.UserFightingExp,
        "Tech LVL: " + std::to_string(stats.UserTechLevel),
        "EXP: " + stats.UserTechExp,
    };
    if (stats.UserPsionicsLevel > 0) {
        lines.push_back("Psionics LVL: " + std::to_string(stats.UserPsionicsLevel));
        lines.push_back("EXP: " + stats.UserPsionicsExp);
    }
    return lines;
}

std::optional<TileClick> ClickTileAt(int button, int x, int y, int currentMap, int userX, int userY)
{
    if (button != LeftButton || currentMap <= 0)
        return std::nullopt;
    if (!(MainViewLeft < x && x < MainViewLeft + ViewWidth && MainViewTop < y && y < MainViewTop + ViewHeight))
        return std::nullopt;
    const int viewX = x - MainViewLeft;
    int viewY = y - MainViewTop;
    // For an even user column the view is read half a cell lower, so rows line up with how that
    // column's neighbours are drawn.
    if ((userX & 1) == 0)
        viewY += HalfCell;
    const int column = viewX / CellSize;
    const int mapX = userX + column - UserViewColumn;
    // With viewY 10 an odd column gives FloorDiv(-15, 50) + 1 = 0, the same row an even column
    // gets from FloorDiv(10, 50).
    const int row = (mapX & 1) != 0 ? FloorDiv(viewY - HalfCell, CellSize) + 1 : FloorDiv(viewY, CellSize);
    return TileClick{mapX, userY + row - UserViewRow};
}

} // namespace veyra
