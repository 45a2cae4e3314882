#pragma once
// The client's mirror of the player: the 20 inventory slots, the object preview, the vital values,
// levels and attributes; and the plain rules of the panels and inputs that show and use them. The server
// owns all of it: nothing here changes a possession or a value on the player's behalf.
#include "world/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

class GrhTable;

inline constexpr int MAX_INVENTORY_SLOTS = 20;

// Object kinds that can be worn; every other kind cannot.
inline constexpr std::uint8_t OBJTYPE_WEAPON = 1;
inline constexpr std::uint8_t OBJTYPE_ARMOUR = 2;
inline constexpr std::uint8_t OBJTYPE_SHIELD = 3;
inline constexpr std::uint8_t OBJTYPE_HELM = 4;

struct InventorySlot {
    std::int16_t ObjIndex = 0; // 0 or less: the slot is empty
    std::string Name;
    GrhAnim Grh;
    std::int16_t Amount = 0;
    std::int32_t Value = 0; // of one unit
    std::uint8_t ObjType = 0;
    std::uint8_t Equipped = 0; // 1: worn or held
};

// Slots 1 to 20, the numbers used on the wire.
struct UserInventory {
    std::array<InventorySlot, MAX_INVENTORY_SLOTS> Slots;

    static constexpr bool Contains(int slot) { return slot >= 1 && slot <= MAX_INVENTORY_SLOTS; }
    InventorySlot& operator[](int slot) { return Slots[static_cast<std::size_t>(slot - 1)]; }
    const InventorySlot& operator[](int slot) const { return Slots[static_cast<std::size_t>(slot - 1)]; }
    // The slot shown at a 0-based list position, or nullptr for -1 (no selection) and other positions.
    const InventorySlot* AtPosition(int position) const
    {
        return Contains(position + 1) ? &(*this)[position + 1] : nullptr;
    }
};

struct PlayerStats {
    std::int16_t UserMaxHP = 0;
    std::int16_t UserHP = 0;
    std::int16_t UserMaxEnergy = 0;
    std::int16_t UserEnergy = 0;
    std::int16_t UserMaxStamina = 0;
    std::int16_t UserStamina = 0;
    std::int32_t UserCredits = 0;

    std::int16_t UserMainLevel = 0;
    std::string UserMainExp; // experience values are the server's own texts, shown as they come
    std::int16_t UserFightingLevel = 0;
    std::string UserFightingExp;
    std::int16_t UserTechLevel = 0;
    std::string UserTechExp;
    std::int16_t UserPsionicsLevel = 0;
    std::string UserPsionicsExp;

    std::int16_t UserMaxHit = 0;
    std::int16_t UserMinHit = 0;
    std::int16_t UserDef = 0;
    std::int16_t UserStr = 0;
    std::int16_t UserDex = 0;
    std::int16_t UserFit = 0;
    std::int16_t UserMet = 0;
    std::int16_t UserLuc = 0;
    std::int16_t UserInt = 0;
};

struct Player {
    UserInventory Inventory;
    GrhAnim ObjectPreviewGrh; // the picture in the preview area; Grh 0 shows nothing
    PlayerStats Stats;
};

// ---- Inventory and equipment ----

// "(Eqp)" when equipped, then "(amount) " when the amount is above 0, then the name:
// "(Eqp)(3) Laser", "(Eqp)Laser", "(5) Rifle", "Rifle".
std::string SlotLabel(const InventorySlot& slot);

struct EquipmentEntry {
    std::string Text;
    int ItemData = 0; // the slot the entry stands for; 0 for the blank entry
    bool operator==(const EquipmentEntry&) const = default;
};

// The entries of the equipment list of one kind: entry 0 is the equipped object of that kind or a single
// blank, then the unequipped objects of that kind in slot order.
std::vector<EquipmentEntry> EquipmentListEntries(const UserInventory& inventory, std::uint8_t kind);

// The kinds in the order the four lists are rebuilt: weapon, shield, armour, helm.
inline constexpr std::array<std::uint8_t, 4> EquipmentRefreshOrder{OBJTYPE_WEAPON, OBJTYPE_SHIELD, OBJTYPE_ARMOUR,
                                                                    OBJTYPE_HELM};

// The slot to send "USE" for when the player picks an entry of an equipment list, or 0 for nothing.
// The weapon and armour lists act only while the equipment panel shows and never for entry 0 (picking
// the worn object again); the shield and helm lists act on any entry, entry 0 included.
int EquipmentChoiceSlot(std::uint8_t kind, int position, int itemData, bool equipmentPanelVisible);

enum class DropStep {
    Nothing,   // no selection, or an empty slot
    DropOne,   // exactly one held: drop it at once
    AskAmount, // more (or a count the server left at 0 or below): the drop-amount dialog asks
};
DropStep DropDecision(const UserInventory& inventory, int position);

// Move up / move down act on a selected, non-empty slot.
bool CanMoveItem(const UserInventory& inventory, int position);

// The amount the drop-amount dialog sends for the typed text: the number read from the start of the text
// (0 when there is none), cut down to the amount held when more is asked.
double DropAmountToSend(std::string_view typed, std::int16_t held);

// Shows the slot's picture in the preview: a copy of its Grh, restarted so that it animates when the Grh
// is an animation. A Grh number of 1 or less is copied as it is.
void PreviewSlot(GrhAnim& preview, const InventorySlot& slot, const GrhTable& table);

// ---- Statistics ----

struct VitalBar {
    float Width = 0; // pixels; 0 to 100
    std::string ToolTip;
    int PixelWidth() const;
};
inline constexpr int VitalBarFullWidth = 100;

// The bar for current of maximum: its width is the percentage. A maximum of 0 or below, or a current value
// of 0 or below, draws an empty bar; a current value above the maximum draws a full bar, never one longer
// than its frame. The tool tip is the prefix, then current/maximum as received.
VitalBar ComputeVitalBar(std::string_view prefix, std::int16_t current, std::int16_t maximum);

// The lines of the level list: fighting and tech level and experience, and psionics only when its level
// is above 0 (so four or six lines).
std::vector<std::string> LevelListLines(const PlayerStats& stats);

// ---- Mouse ----

// Mouse buttons as numbered by the window system's events.
inline constexpr int LeftButton = 1;
inline constexpr int RightButton = 2;

// The frame of the map view in the main window's client area.
inline constexpr int MainViewLeft = 240;
inline constexpr int MainViewTop = 4;

struct TileClick {
    int X = 0;
    int Y = 0;
    bool operator==(const TileClick&) const = default;
};

// The cell under a mouse release at (x, y) of the main window's client area, or nothing: not the left
// button, no map loaded, or not strictly inside the view's frame. Every cell counts as a 50 x 50 square
// in its column, odd map columns drawn 25 pixels higher; the cell need not exist on the map.
std::optional<TileClick> ClickTileAt(int button, int x, int y, int currentMap, int userX, int userY);

} // namespace veyra
