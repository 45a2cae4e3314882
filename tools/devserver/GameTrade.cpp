// Trade with the merchants: the goods list, buying and selling against the merchant's own stock.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>
#include <limits>

namespace veyra::devserver {

// Stores the merchant's index on the session, where TradingWith and the stock updates in OnBuy and
// OnSell read it. Then it sends the merchant's name and one goods message per stock entry, so the
// client's entry 1 is stock[0].
void Game::OpenTrade(Session& s, std::size_t merchant)
{
    const Merchant& m = merchants_.at(merchant);
    s.merchant = merchant;
    Send(s, "LMS" + m.name);
    for (std::size_t entry = 0; entry < m.stock.size(); ++entry)
        Send(s, GoodsMessage(m, entry));
}

// This check runs on every buy and sell, not only when trade opens. The session must be in the
// world and its character on the merchant's map within TradeDistance hex steps; otherwise the
// result is null, and only the distance case sends a refusal.
Game::Merchant* Game::TradingWith(Session& s)
{
    if (s.phase != Phase::InWorld || !s.merchant)
        return nullptr;
    Merchant& m = merchants_.at(*s.merchant);
    const Character& mc = chars_.at(m.charIndex);
    const Character& self = chars_.at(s.charIndex);
    if (mc.map != self.map || HexDistance(mc.at, self.at) > TradeDistance) {
        Notice(s, "You are too far away from " + m.name + ".", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return nullptr;
    }
    return &m;
}

// Body is "clientStock,entry,amount". A malformed field returns silently, while too little stock,
// credits or room sends a refusal and changes nothing.
void Game::OnBuy(Session& s, std::string_view body)
{
    // Field 1 is the client's copy of the stock, shown to the player; the server's own count decides.
    const auto f = SplitFields(body, ',');
    if (f.size() != 3 || !ReadInteger(f[0]))
        return;
    const auto entry = ReadInteger(f[1]);
    const auto amount = ReadInteger(f[2]);
    if (!entry || !amount || *amount < 1)
        return;
    Merchant* m = TradingWith(s);
    // Entries are 1-based: with two goods, entry 2 is stock[1] and entry 3 is ignored.
    if (!m || *entry < 1 || static_cast<std::size_t>(*entry) > m->stock.size())
        return;
    GoodsDef& goods = m->stock[static_cast<std::size_t>(*entry - 1)];
    const ObjectDef* obj = world_.Object(goods.obj);
    if (*amount > goods.amount) {
        Notice(s, m->name + " does not have that many.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    // The product of two ints always fits in a long long, so a large value times a large amount
    // cannot overflow before the credit check.
    const long long cost = static_cast<long long>(obj->value) * *amount;
    if (cost > s.acc.credits) {
        Notice(s, "You cannot afford that.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    int slot = 0;
    // The purchase goes on only when the call with true reports that the whole amount fits. The
    // call with false is the one followed by charging, and slot then tells the client where the
    // goods went.
    if (AddToInventory(s.acc, goods.obj, *amount, slot, true) < *amount) {
        Notice(s, "You cannot carry that many.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    AddToInventory(s.acc, goods.obj, *amount, slot, false);
    // Here cost is at most credits, so the narrowing keeps its value.
    s.acc.credits -= static_cast<std::int32_t>(cost);
    goods.amount -= *amount;
    SaveAccount(s);
    SendAddedToSlot(s, slot, *amount);
    SendVitals(s);
    // m points into merchants_, so the difference is the index OpenTrade stores on sessions. Each
    // session with this merchant open, the buyer included, gets the new count.
    const std::size_t merchant = static_cast<std::size_t>(m - merchants_.data());
    for (const auto& [conn, other] : sessions_)
        if (other.merchant == merchant)
            Send(other, GoodsMessage(*m, static_cast<std::size_t>(*entry - 1)));
    SendSound(s, world_.sndBuy);
    Notice(s, "You buy " + obj->name + " (" + N(*amount) + ") for " + N(cost) + " credits.", TradeColour.r,
           TradeColour.g, TradeColour.b);
}

void Game::OnSell(Session& s, std::string_view body)
{
    const auto f = SplitFields(body, ',');
    if (f.size() != 2)
        return;
    const auto slot = ReadInteger(f[0]);
    const auto amount = ReadInteger(f[1]);
    if (!slot || !amount || *slot < 1 || *slot > MaxInventorySlots || *amount < 1)
        return;
    Merchant* m = TradingWith(s);
    if (!m)
        return;
    // This is a copy, so the object and amount can still be read after RemoveFromSlot changes the
    // slot.
    const InventoryItem item = s.acc.inventory[static_cast<std::size_t>(*slot - 1)];
    if (item.obj == 0 || *amount > item.amount)
        return;
    const ObjectDef* obj = world_.Object(item.obj);
    const long long earned = static_cast<long long>(obj->value) * *amount;
    // With credits at 2,000,000,000 and earned at 200,000,000, the sum passes the int32 limit and
    // the sale is refused before anything changes.
    if (s.acc.credits + earned > std::numeric_limits<std::int32_t>::max()) {
        Notice(s, "You cannot hold any more credits.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    RemoveFromSlot(s, *slot, *amount);
    s.acc.credits += static_cast<std::int32_t>(earned);
    SaveAccount(s);
    SendVitals(s);
    const std::size_t merchant = static_cast<std::size_t>(m - merchants_.data());
    // Only the first stock entry for this object grows, up to MaxGroundStack. If the merchant
    // stocks none, the sale still pays and nothing is restocked.
    for (std::size_t e = 0; e < m->stock.size(); ++e) {
        if (m->stock[e].obj != item.obj)
            continue;
        m->stock[e].amount = std::min(MaxGroundStack, m->stock[e].amount + *amount);
        for (const auto& [conn, other] : sessions_)
            if (other.merchant == merchant)
                Send(other, GoodsMessage(*m, e));
        break;
    }
    SendSound(s, world_.sndBuy);
    Notice(s, "You sell " + obj->name + " (" + N(*amount) + ") for " + N(earned) + " credits.", TradeColour.r,
           TradeColour.g, TradeColour.b);
}

} // namespace veyra::devserver
