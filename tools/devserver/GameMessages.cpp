// The messages the game sends: to one player, to a map, and the texts of characters, slots, goods and
// player values.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>

namespace veyra::devserver {

void Game::Send(ConnId conn, std::string text)
{
    out_.push_back({conn, std::move(text), false});
}

void Game::Notice(const Session& s, const std::string& text, int r, int g, int b, bool bold)
{
    Send(s, "@" + CleanText(text, MaxNoticeLength) + "~" + N(r) + "~" + N(g) + "~" + N(b) + "~" + (bold ? "1" : "0"));
}

void Game::NoticeLines(const Session& s, std::string_view text)
{
    while (text.size() > MaxNoticeLength) {
        // The last blank that still lets the line end within the limit; a text without one is cut where
        // the line is full.
        std::size_t cut = text.rfind(' ', MaxNoticeLength);
        if (cut == std::string_view::npos || cut == 0)
            cut = MaxNoticeLength;
        Notice(s, std::string(text.substr(0, cut)));
        text.remove_prefix(cut);
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    }
    if (!text.empty())
        Notice(s, std::string(text));
}

void Game::ToMapViewers(int map, const std::string& text, ConnId except)
{
    for (const auto& [conn, s] : sessions_)
        if (conn != except && s.phase == Phase::InWorld && chars_.at(s.charIndex).map == map)
            Send(conn, text);
}

void Game::ToMapPlayers(int map, const std::string& text)
{
    for (const auto& [conn, s] : sessions_)
        if (s.loggedIn && s.phase != Phase::Closing && chars_.at(s.charIndex).map == map)
            Send(conn, text);
}

std::string Game::MakeCharMessage(const Character& c) const
{
    return "MAC" + N(c.at.x) + "," + N(c.at.y) + "," + N(c.index) + "," + N(c.body) + "," + c.colour + "," +
           N(c.heading);
}

std::string Game::SlotMessage(const Account& acc, int slot) const
{
    const InventoryItem& item = acc.inventory[static_cast<std::size_t>(slot - 1)];
    const ObjectDef* obj = world_.Object(item.obj);
    if (item.obj == 0 || !obj)
        return "SIS" + N(slot) + ",0,,0,0,0,0,0,,0";
    return "SIS" + N(slot) + "," + N(item.obj) + "," + obj->name + "," + N(item.amount) + "," + N(obj->value) + "," +
           N(obj->kind) + "," + (item.equipped ? "1" : "0") + "," + N(obj->grh) + "," + obj->colour + ",0";
}

std::string Game::GoodsMessage(const Merchant& m, std::size_t entry) const
{
    const GoodsDef& g = m.stock[entry];
    const ObjectDef* obj = world_.Object(g.obj);
    return "SBS" + N(static_cast<long long>(entry + 1)) + "," + N(g.amount) + "," + N(g.obj) + "," + obj->name + "," +
           N(obj->value) + "," + N(obj->grh) + "," + obj->colour;
}

void Game::SendSlot(const Session& s, int slot)
{
    Send(s, SlotMessage(s.acc, slot));
}

void Game::SendAddedToSlot(const Session& s, int slot, int added)
{
    SendSlot(s, slot);
    // The client rebuilds its weapon, armour, shield and helmet lists only on "REB"; without it they
    // would not offer an object that came into an empty slot (holding just what was added). Adding to a
    // stack changes no entry.
    const InventoryItem& item = s.acc.inventory[static_cast<std::size_t>(slot - 1)];
    const ObjectDef* obj = world_.Object(item.obj);
    if (item.amount == added && obj && IsWearable(obj->kind))
        Send(s, "REB");
}

void Game::SendVitals(const Session& s)
{
    const Stats st = StatsOf(s.acc);
    Send(s, "SMS" + N(st.maxHp) + "," + N(s.acc.hp) + "," + N(st.maxEnergy) + "," + N(s.acc.energy) + "," +
                N(st.maxStamina) + "," + N(s.acc.stamina) + "," + N(s.acc.credits));
}

void Game::SendLevels(const Session& s)
{
    const int level = 1 + s.acc.fightingExp / 100;
    const std::string exp = N(s.acc.fightingExp) + "/" + N(level * 100);
    Send(s, "SLS" + N(level) + "," + exp + "," + N(level) + "," + exp + ",1,0/100,0,0");
}

void Game::SendAttributes(const Session& s)
{
    const Stats st = StatsOf(s.acc);
    Send(s, "SGS" + N(st.maxHit) + "," + N(st.minHit) + "," + N(st.def) + "," + N(st.str) + "," + N(st.dex) + "," +
                N(st.fit) + "," + N(st.met) + "," + N(st.luc) + "," + N(st.intel));
}

void Game::SendSound(const Session& s, std::int16_t sound)
{
    if (sound > 0)
        Send(s, "PLW" + N(sound));
}

} // namespace veyra::devserver
