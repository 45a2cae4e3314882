/*
 * Parses the comma-separated bodies of server messages about the player and stores them in the
 * Player or World the context points to, or passes them on to the user interface. Most handlers
 * split the body into fields numbered from 1 and parse every integer field before storing
 * anything; they return with nothing changed if a field fails or a needed pointer is null. Text
 * fields are taken as they stand. The Strict parsers demand a complete number, while the Number
 * helpers accept a leading one. Where a handler stores values and also calls the ui, the ui call
 * comes after the stores, so the display reads the new values.
 */
#include "net/PlayerMessages.h"

#include "net/Framing.h"
#include "shell/Numbers.h"
#include "world/Player.h"
#include "world/World.h"

#include <array>
#include <optional>
#include <string>

// Every message is checked whole before anything is stored: a slot or entry number outside 1 to 20, an
// integer field that is not a complete number, or a number that does not fit its field drops the message.

namespace veyra {
namespace {

constexpr char Comma = ',';

// A field copied into its own string, as the merchant goods call takes its texts.
std::string Field(const MessageFields& fields, int n)
{
    return std::string(fields(n));
}

// A field of the kind "number": its leading number, rounded, if it fits the width.
VEYRA_ALWAYS_INLINE std::optional<std::int16_t> Number16(const MessageFields& fields, int n)
{
    return LeadingInt16(fields(n));
}

VEYRA_ALWAYS_INLINE std::optional<std::int32_t> Number32(const MessageFields& fields, int n)
{
    return LeadingInt32(fields(n));
}

// A slot or entry number: a complete number from 1 to 20.
VEYRA_ALWAYS_INLINE std::optional<int> SlotField(const MessageFields& fields, int n)
{
    // Text that is not a complete number, such as "3x", or a value Contains refuses, such as "0"
    // or "21", gives nothing.
    const auto value = StrictByte(fields(n));
    if (!value || !UserInventory::Contains(*value))
        return std::nullopt;
    return *value;
}

} // namespace

void HandleInventorySlot(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    if (context.player == nullptr)
        return;
    // Fields 3 and 9 are texts and are not checked; all the other fields must parse before the
    // slot is touched.
    const auto slot = SlotField(fields, 1);
    const auto objIndex = StrictInt16(fields(2));
    const auto amount = StrictInt16(fields(4));
    const auto value = StrictInt32(fields(5));
    const auto kind = StrictByte(fields(6));
    const auto equipped = StrictByte(fields(7));
    const auto grh = Number16(fields, 8);
    const auto select = Number16(fields, 10);
    if (!slot || !objIndex || !amount || !value || !kind || !equipped || !grh || !select)
        return;

    // The texts are assigned in place: a name too long for the string's own buffer then reuses the slot's
    // allocation instead of making one per update.
    InventorySlot& s = context.player->Inventory[*slot];
    s.ObjIndex = *objIndex;
    s.Name.assign(fields(3));
    s.Amount = *amount;
    s.Value = *value;
    s.ObjType = *kind;
    s.Equipped = *equipped;
    s.Grh.GrhIndex = *grh;
    s.Grh.ColourCode = ColourCodeText(fields(9));
    // The slot is redrawn only after it has been written whole; select goes to the display alone
    // and is not stored in the slot.
    if (context.ui != nullptr)
        context.ui->UpdateInventorySlotDisplay(*slot, *select);
}

void HandleRefreshEquipment(ProtocolContext& context, std::string_view)
{
    if (context.ui != nullptr)
        context.ui->RefreshEquipmentLists();
}

void HandleQuickUseChoices(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    std::array<int, 4> choices{};
    // All four choices are checked before any reaches the ui, so one bad field leaves the previous
    // choices in place.
    for (int n = 1; n <= 4; ++n) {
        // 0 clears the list's choice; 1 to 20 choose that slot.
        const auto slot = Number16(fields, n);
        // The bound comes from MAX_INVENTORY_SLOTS instead of SlotField because 0 is allowed here.
        if (!slot || *slot < 0 || *slot > MAX_INVENTORY_SLOTS)
            return;
        // Field n goes to index n - 1, so field 1 fills choices[0].
        choices[static_cast<std::size_t>(n - 1)] = *slot;
    }
    if (context.ui != nullptr)
        context.ui->SetQuickUseChoices(choices);
}

void HandleOpenArena(ProtocolContext& context, std::string_view)
{
    if (context.ui != nullptr)
        context.ui->ShowArena();
}

void HandleArenaName(ProtocolContext& context, std::string_view body)
{
    // The whole body is the name; it is not split, so any commas stay in it.
    if (context.ui != nullptr)
        context.ui->AddArenaName(std::string(body));
}

void HandleOpenMerchant(ProtocolContext& context, std::string_view body)
{
    if (context.ui != nullptr)
        context.ui->OpenMerchant(std::string(body));
}

void HandleMerchantGoods(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    // Fields 4 and 7 are texts passed on unchecked; here the graphic in field 6 must be a complete
    // number, unlike the inventory's leading-number graphic.
    const auto entry = SlotField(fields, 1);
    const auto amount = StrictInt16(fields(2));
    const auto objIndex = StrictInt16(fields(3));
    const auto price = StrictInt32(fields(5));
    const auto grh = StrictInt16(fields(6));
    if (!entry || !amount || !objIndex || !price || !grh || context.ui == nullptr)
        return;
    context.ui->SetMerchantGoods(*entry, *amount, *objIndex, Field(fields, 4), *price, *grh, Field(fields, 7));
}

void HandleVitals(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    if (context.player == nullptr)
        return;
    // The six values are gathered first, so a bad field late in the list leaves every vital as it
    // was.
    std::array<std::int16_t, 6> vitals{};
    for (int n = 1; n <= 6; ++n) {
        const auto v = Number16(fields, n);
        if (!v)
            return;
        vitals[static_cast<std::size_t>(n - 1)] = *v;
    }
    // Credits are read as 32 bits, unlike the 16-bit vitals before them.
    const auto credits = Number32(fields, 7);
    if (!credits)
        return;
    PlayerStats& s = context.player->Stats;
    // The fields come in pairs, maximum first: fields 1 and 2 are maximum and current HP.
    s.UserMaxHP = vitals[0];
    s.UserHP = vitals[1];
    s.UserMaxEnergy = vitals[2];
    s.UserEnergy = vitals[3];
    s.UserMaxStamina = vitals[4];
    s.UserStamina = vitals[5];
    s.UserCredits = *credits;
    if (context.ui != nullptr)
        context.ui->UpdateVitalBars();
}

void HandleLevels(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    if (context.player == nullptr)
        return;
    const auto main = Number16(fields, 1);
    // Each level sits in an odd field and its experience text in the even field after it; those
    // texts are stored without being parsed.
    const auto fighting = Number16(fields, 3);
    const auto tech = Number16(fields, 5);
    const auto psionics = Number16(fields, 7);
    if (!main || !fighting || !tech || !psionics)
        return;
    PlayerStats& s = context.player->Stats;
    s.UserMainLevel = *main;
    s.UserMainExp.assign(fields(2));
    s.UserFightingLevel = *fighting;
    s.UserFightingExp.assign(fields(4));
    s.UserTechLevel = *tech;
    s.UserTechExp.assign(fields(6));
    s.UserPsionicsLevel = *psionics;
    s.UserPsionicsExp.assign(fields(8));
}

void HandleAttributes(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    if (context.player == nullptr)
        return;
    // The nine attributes are stored in field order, from maximum hit to intelligence; nothing is
    // redrawn.
    std::array<std::int16_t, 9> values{};
    for (int n = 1; n <= 9; ++n) {
        const auto v = Number16(fields, n);
        if (!v)
            return;
        values[static_cast<std::size_t>(n - 1)] = *v;
    }
    PlayerStats& s = context.player->Stats;
    s.UserMaxHit = values[0];
    s.UserMinHit = values[1];
    s.UserDef = values[2];
    s.UserStr = values[3];
    s.UserDex = values[4];
    s.UserFit = values[5];
    s.UserMet = values[6];
    s.UserLuc = values[7];
    s.UserInt = values[8];
}

void HandleLock(ProtocolContext& context, std::string_view body)
{
    // The body has no fields: its leading number is the lock, and a body without one leaves the
    // lock unchanged.
    const auto locked = LeadingByte(body);
    if (locked && context.world != nullptr)
        context.world->UserLocked = *locked;
}

} // namespace veyra
