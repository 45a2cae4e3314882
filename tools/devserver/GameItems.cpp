// Objects: looking at cells, picking up and dropping, the inventory's slots, what a player wears, and the
// values that follow from it.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>

namespace veyra::devserver {
namespace {

// Turns an object's kind number into a word for OnViewObject; any kind other than 1 to 4,
// including 0, reads as "item". Kind 1 is also what StatsOf and OnAttack count as a weapon.
std::string KindText(int kind)
{
    switch (kind) {
    case 1: return "weapon";
    case 2: return "armour";
    case 3: return "force shield";
    case 4: return "helmet";
    default: return "item";
    }
}

} // namespace

// The body is "x,y". A character on the clicked cell takes precedence over the ground there, so an
// object under someone's feet is not reported.
void Game::OnClick(Session& s, std::string_view body)
{
    if (s.phase != Phase::InWorld)
        return;
    const auto f = SplitFields(body, ',');
    if (f.size() != 2)
        return;
    const auto x = ReadInteger(f[0]);
    const auto y = ReadInteger(f[1]);
    if (!x || !y || !InGrid({*x, *y}))
        return;
    const Cell cell{*x, *y};
    const Character& self = chars_.at(s.charIndex);
    const MapState& m = MapOf(self.map);
    // The occupant grid holds a character index, with 0 for an empty cell.
    if (const int index = m.occupant[CellIndex(cell)]; index != 0) {
        const Character& c = chars_.at(index);
        if (c.kind == Kind::Merchant) {
            // A merchant opens trade only within TradeDistance (3) steps of the player; further
            // away, only a hint is sent.
            if (HexDistance(self.at, c.at) <= TradeDistance)
                OpenTrade(s, c.merchant);
            else
                Notice(s, c.name + " is too far away to trade. Walk closer.");
            return;
        }
        if (c.index == self.index) {
            Notice(s, "That is you, " + c.name + ".");
            return;
        }
        Notice(s, "You see " + c.name + ".");
        if (c.kind == Kind::Player)
            if (const Session* other = SessionOf(c); other && !other->acc.description.empty())
                NoticeLines(s, other->acc.description); // stored descriptions run to 299 characters
        return;
    }
    // Reached only when no character stands on the cell.
    if (const GroundItem& g = m.ground[CellIndex(cell)]; g.obj != 0)
        Notice(s, "You see " + world_.Object(g.obj)->name + " (" + N(g.amount) + ").");
}

// Picks up from the cell the player stands on. AddToInventory may take only part of the ground
// stack: with 50 on the ground and 80 already held, MaxStack 99 allows 19, and 31 stay on the
// cell.
void Game::OnGet(Session& s, std::string_view)
{
    if (s.phase != Phase::InWorld || s.sitting)
        return;
    Character& c = chars_.at(s.charIndex);
    GroundItem& g = MapOf(c.map).ground[CellIndex(c.at)];
    if (g.obj == 0) {
        Notice(s, "There is nothing here to pick up.");
        return;
    }
    int slot = 0;
    const int taken = AddToInventory(s.acc, g.obj, g.amount, slot, false);
    if (taken == 0) {
        Notice(s, "You cannot carry any more of that.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    const ObjectDef* obj = world_.Object(g.obj);
    g.amount -= taken;
    // The cell is cleared for viewers only when the last unit was taken; a partial pick-up leaves
    // the ground graphic as it was.
    if (g.amount == 0) {
        g.obj = 0;
        ToMapViewers(c.map, "EOB" + N(c.at.x) + "," + N(c.at.y));
    }
    {
        // One change: a pick-up stored without its object's return would leave the world's own object
        // gone for good after a crash between the two.
        Database::Transaction t(db_);
        // The transaction is committed only when both the account and ground write and the respawn
        // entry succeed.
        if (SaveAccountAndGround(s, c.map, c.at) && ScheduleRespawn(c.map, c.at))
            t.Commit();
    }
    SendAddedToSlot(s, slot, taken);
    ToMapViewers(c.map, "SCA" + N(c.index) + ",2");
    SendSound(s, world_.sndPickUp);
    Notice(s, "You pick up " + obj->name + " (" + N(taken) + ").");
}

// Consumables are handled first. A wearable object toggles between worn and not worn, and any
// other object is refused with a notice.
void Game::OnUse(Session& s, std::string_view body)
{
    const auto slot = ReadInteger(body);
    if (!slot || *slot < 1 || *slot > MaxInventorySlots)
        return;
    InventoryItem& item = s.acc.inventory[static_cast<std::size_t>(*slot - 1)];
    if (item.obj == 0)
        return;
    const ObjectDef* obj = world_.Object(item.obj);
    if (IsConsumable(*obj)) {
        Consume(s, *slot, *obj);
        return;
    }
    if (!IsWearable(obj->kind)) {
        Notice(s, "You cannot use " + obj->name + ".");
        return;
    }
    if (item.equipped) {
        item.equipped = false;
        SendSlot(s, *slot);
    } else {
        // One object of each kind is worn at a time.
        for (int other = 1; other <= MaxInventorySlots; ++other) {
            InventoryItem& o = s.acc.inventory[static_cast<std::size_t>(other - 1)];
            if (o.equipped && world_.Object(o.obj)->kind == obj->kind) {
                o.equipped = false;
                SendSlot(s, other);
            }
        }
        item.equipped = true;
        SendSlot(s, *slot);
    }
    // "REB" rebuilds the client's equipment lists, and the attributes are sent again because
    // StatsOf depends on what is worn.
    SaveAccount(s);
    Send(s, "REB");
    SendAttributes(s);
}

// Works on a copy of the account so that nothing changes, and nothing is used up, unless at least
// one value rises. For example, hp 50 of 80 with restoreHp 40 ends at 80.
void Game::Consume(Session& s, int slot, const ObjectDef& obj)
{
    const Stats st = StatsOf(s.acc);
    const auto restore = [](int& value, int amount, int max) {
        const int before = value;
        value = std::min(max, value + amount);
        return value != before;
    };
    Account after = s.acc;
    // Bitwise | rather than || makes all three restores run even after the first one has helped.
    const bool helped = restore(after.hp, obj.restoreHp, st.maxHp) |
                        restore(after.energy, obj.restoreEnergy, st.maxEnergy) |
                        restore(after.stamina, obj.restoreStamina, st.maxStamina);
    if (!helped) {
        Notice(s, "You do not need " + obj.name + " now.");
        return;
    }
    s.acc.hp = after.hp;
    s.acc.energy = after.energy;
    s.acc.stamina = after.stamina;
    InventoryItem& item = s.acc.inventory[static_cast<std::size_t>(slot - 1)];
    // Using the last unit empties the slot entirely.
    if (--item.amount <= 0)
        item = {};
    SaveAccount(s);
    SendSlot(s, slot);
    SendVitals(s);
    Notice(s, "You use " + obj.name + ".");
}

// The body is "slot,amount". The amount must lie between 1 and the slot's count.
void Game::OnDrop(Session& s, std::string_view body)
{
    if (s.phase != Phase::InWorld || s.sitting)
        return;
    const auto f = SplitFields(body, ',');
    if (f.size() != 2)
        return;
    const auto slot = ReadInteger(f[0]);
    // The drop dialog sends the typed amount as read, which may hold a fraction.
    const auto number = ReadNumberStrict(f[1]);
    const auto amount = number ? NarrowInt32(*number) : std::nullopt;
    if (!slot || *slot < 1 || *slot > MaxInventorySlots || !amount)
        return;
    // A copy is taken because RemoveFromSlot may clear the slot before item.obj is written to the
    // ground.
    const InventoryItem item = s.acc.inventory[static_cast<std::size_t>(*slot - 1)];
    if (item.obj == 0 || *amount < 1 || *amount > item.amount)
        return;
    Character& c = chars_.at(s.charIndex);
    GroundItem& g = MapOf(c.map).ground[CellIndex(c.at)];
    // A ground cell holds one kind of object, at most MaxGroundStack (30000). With 29990 already
    // there, dropping 20 is refused.
    if ((g.obj != 0 && g.obj != item.obj) || g.amount + *amount > MaxGroundStack) {
        Notice(s, "There is no room here to drop that.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    // The definition is looked up while the slot still names the object.
    const ObjectDef* obj = world_.Object(item.obj);
    RemoveFromSlot(s, *slot, *amount);
    g.obj = item.obj;
    g.amount += *amount;
    // The account and the ground cell are written together. Unlike OnGet, no respawn is scheduled
    // for a drop.
    SaveAccountAndGround(s, c.map, c.at);
    ToMapViewers(c.map, "MOB" + N(obj->grh) + "," + obj->colour + "," + N(c.at.x) + "," + N(c.at.y));
    SendSound(s, world_.sndDrop);
}

void Game::OnMoveUp(Session& s, std::string_view body)
{
    SwapSlots(s, body, -1);
}

void Game::OnMoveDown(Session& s, std::string_view body)
{
    SwapSlots(s, body, 1);
}

// delta -1 moves a slot up and +1 moves it down. Moving slot 1 up or the last slot down is
// ignored, and so is moving an empty slot, although a filled neighbour may still be swapped into
// an empty one.
void Game::SwapSlots(Session& s, std::string_view body, int delta)
{
    const auto slot = ReadInteger(body);
    if (!slot || *slot < 1 || *slot > MaxInventorySlots)
        return;
    const int other = *slot + delta;
    if (other < 1 || other > MaxInventorySlots || s.acc.inventory[static_cast<std::size_t>(*slot - 1)].obj == 0)
        return;
    std::swap(s.acc.inventory[static_cast<std::size_t>(*slot - 1)], s.acc.inventory[static_cast<std::size_t>(other - 1)]);
    SendSlot(s, *slot);
    SendSlot(s, other);
    // The equipment lists name slots, so they must be rebuilt.
    Send(s, "REB");
}

void Game::OnViewObject(Session& s, std::string_view body)
{
    const auto number = ReadInteger(body);
    // An unknown object number yields null, and then no answer is sent.
    const ObjectDef* obj = number ? world_.Object(*number) : nullptr;
    if (!obj)
        return;
    Notice(s, obj->name + ": " + KindText(obj->kind) + ", worth " + N(obj->value) + " credits.");
}

// Takes four slot numbers, each from 0 to MaxInventorySlots. A single bad field discards all four.
void Game::OnQuickUse(Session& s, std::string_view body)
{
    const auto f = SplitFields(body, ',');
    if (f.size() != 4)
        return;
    std::array<int, 4> quick{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto q = ReadInteger(f[i]);
        if (!q || *q < 0 || *q > MaxInventorySlots)
            return;
        quick[i] = *q;
    }
    // Kept for the next login; echoing "SQO" now could make a client answer with "QUO" again.
    s.acc.quick = quick;
    SaveAccount(s);
}

// Base attributes depend only on race: races 3 and up use the second set. Derived values for a
// race below 3: fit 10 gives maxHp 80, and str 10 gives hits of 3 to 5. A worn weapon worth 300
// adds a bonus of 300/20 = 15, with minHit +7 and maxHit +15. Other worn objects add defense of
// value/40, clamped to 1 through 20.
Game::Stats Game::StatsOf(const Account& acc) const
{
    Stats st;
    const bool trrl = acc.race >= 3;
    st.str = trrl ? 13 : 10;
    st.dex = trrl ? 9 : 11;
    st.fit = trrl ? 12 : 10;
    st.met = trrl ? 9 : 10;
    st.luc = trrl ? 9 : 10;
    st.intel = trrl ? 8 : 11;
    st.maxHp = 40 + st.fit * 4;
    st.maxEnergy = 20 + st.intel * 3 + st.met * 2;
    st.maxStamina = 30 + st.fit * 3 + st.dex;
    st.minHit = 1 + st.str / 5;
    st.maxHit = 2 + st.str / 3;
    st.def = st.dex / 4;
    for (const InventoryItem& item : acc.inventory) {
        const ObjectDef* obj = item.equipped ? world_.Object(item.obj) : nullptr;
        if (!obj)
            continue;
        if (obj->kind == 1) {
            const int bonus = std::clamp(obj->value / 20, 1, 40);
            st.minHit += bonus / 2;
            st.maxHit += bonus;
        } else if (IsWearable(obj->kind)) {
            st.def += std::clamp(obj->value / 40, 1, 20);
        }
    }
    return st;
}

// Chooses the first slot already holding the object, otherwise the first empty slot, and returns
// how many fit under MaxStack. A full matching stack yields 0 rather than starting a second stack.
// With dryRun set, the count is computed but the account is left unchanged.
int Game::AddToInventory(Account& acc, int obj, int amount, int& slot, bool dryRun) const
{
    slot = 0;
    for (int i = 1; i <= MaxInventorySlots && slot == 0; ++i)
        if (acc.inventory[static_cast<std::size_t>(i - 1)].obj == obj)
            slot = i;
    for (int i = 1; i <= MaxInventorySlots && slot == 0; ++i)
        if (acc.inventory[static_cast<std::size_t>(i - 1)].obj == 0)
            slot = i;
    if (slot == 0)
        return 0;
    InventoryItem& item = acc.inventory[static_cast<std::size_t>(slot - 1)];
    const int held = item.obj == obj ? item.amount : 0;
    const int taken = std::clamp(MaxStack - held, 0, amount);
    if (!dryRun && taken > 0) {
        item.obj = obj;
        item.amount = held + taken;
    }
    return taken;
}

// The worn and wearable flags are read before the slot may be cleared, since an emptied slot no
// longer names its object.
void Game::RemoveFromSlot(Session& s, int slot, int amount)
{
    InventoryItem& item = s.acc.inventory[static_cast<std::size_t>(slot - 1)];
    item.amount -= amount;
    const bool wasEquipped = item.equipped;
    const ObjectDef* obj = world_.Object(item.obj);
    const bool wasWearable = obj && IsWearable(obj->kind);
    if (item.amount <= 0)
        item = {};
    SendSlot(s, slot);
    if (item.obj != 0)
        return;
    // The client's equipment lists would still name the object of an emptied slot, worn or not, and
    // picking it would use whatever comes into the slot next; the attributes change only when it was worn.
    if (wasWearable)
        Send(s, "REB");
    if (wasEquipped)
        SendAttributes(s);
}

} // namespace veyra::devserver
