// The arena: the list of players to challenge, challenges and duels.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>

namespace veyra::devserver {
namespace {

constexpr int AttackStamina = 1;

} // namespace

void Game::OpenArena(Session& s)
{
    if (s.phase != Phase::InWorld)
        return;
    if (world_.arenaMap == 0) {
        Notice(s, "There is no arena in this world.");
        return;
    }
    if (chars_.at(s.charIndex).map != world_.arenaMap) {
        Notice(s, "Go to the arena (" + world_.Map(world_.arenaMap)->name + ") to challenge someone.");
        return;
    }
    // The client's arena window forgets its list whenever it closes, also by its title bar, which the
    // server does not see: so every opening sends the whole list, and a challenge's number counts in it.
    Send(s, "LAS");
    s.arenaBefore = std::move(s.arenaList);
    s.arenaList.clear();
    for (const auto& [conn, other] : sessions_) {
        if (conn == s.conn || !InArena(other))
            continue;
        s.arenaList.push_back(other.acc.name);
        Send(s, "SAS" + other.acc.name);
    }
    if (s.arenaList.empty())
        Notice(s, "Nobody else is in the arena yet.");
}

bool Game::InArena(const Session& s) const
{
    return s.phase == Phase::InWorld && world_.arenaMap != 0 && chars_.at(s.charIndex).map == world_.arenaMap;
}

void Game::OnChallenge(Session& s, std::string_view body)
{
    const auto pos = ReadInteger(body);
    if (s.phase != Phase::InWorld || !pos || *pos < 1)
        return;
    // A window that is still open keeps its entries and adds the next list after them. It holds the
    // keyboard, so this happens only when \ARENA was typed again before the first answer arrived: its
    // entries past the last list are those of the list before followed by the last one (players are
    // listed in the order they connected, so its first entries name the same players as the last list).
    const auto index = static_cast<std::size_t>(*pos - 1);
    const std::size_t before = s.arenaBefore.size();
    std::string name;
    if (index < s.arenaList.size())
        name = s.arenaList[index];
    else if (index < before)
        name = s.arenaBefore[index];
    else if (index < before + s.arenaList.size())
        name = s.arenaList[index - before];
    else
        return;
    // Sending a challenge closes the arena window, which forgets its list.
    s.arenaList.clear();
    s.arenaBefore.clear();
    Session* other = SessionByName(name);
    if (!other || !InArena(*other) || !InArena(s)) {
        Notice(s, name + " is no longer in the arena.");
        return;
    }
    Notice(s, "You challenge " + name + " to a duel. Face them and attack!", DuelColour.r, DuelColour.g, DuelColour.b,
           true);
    Notice(*other, s.acc.name + " challenges you to a duel!", DuelColour.r, DuelColour.g, DuelColour.b, true);
}

void Game::OnAttack(Session& s, std::string_view)
{
    if (s.phase != Phase::InWorld || s.sitting)
        return;
    Character& c = chars_.at(s.charIndex);
    const bool armed = std::any_of(s.acc.inventory.begin(), s.acc.inventory.end(), [&](const InventoryItem& i) {
        return i.equipped && world_.Object(i.obj)->kind == 1;
    });
    ToMapViewers(c.map, "SCA" + N(c.index) + "," + (armed ? "4" : "5"));
    const Cell front = StepFrom(c.at, c.heading);
    if (!InGrid(front))
        return;
    const int index = MapOf(c.map).occupant[CellIndex(front)];
    if (index == 0)
        return;
    Character& target = chars_.at(index);
    Session* other = SessionOf(target);
    if (target.kind != Kind::Player || !other) {
        Notice(s, target.name + " ignores your attack.");
        return;
    }
    if (world_.arenaMap == 0 || c.map != world_.arenaMap) {
        Notice(s, "You can only fight other players in the arena.", RefusalColour.r, RefusalColour.g,
               RefusalColour.b);
        return;
    }
    // A blow costs stamina, a shot also a unit of the weapon's energy; rations and energy cells restore
    // them, as does sitting down.
    if (s.acc.stamina < AttackStamina || (armed && s.acc.energy < 1)) {
        Notice(s, s.acc.stamina < AttackStamina ? "You are too exhausted to attack. Sit down to rest."
                                                 : "Your weapon has no energy left.",
               RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    s.acc.stamina -= AttackStamina;
    if (armed)
        --s.acc.energy;
    SendVitals(s);
    const Stats mine = StatsOf(s.acc);
    const Stats theirs = StatsOf(other->acc);
    const int damage = std::max(1, RandomInt(mine.minHit, mine.maxHit) - theirs.def / 2);
    other->acc.hp -= damage;
    // A blow knocks a sitting player up: every client shows the hit and then the character standing.
    if (other->sitting) {
        other->sitting = false;
        Send(*other, "SLK0");
    }
    ToMapViewers(c.map, "SCA" + N(target.index) + ",7");
    SendSound(s, world_.sndHit);
    SendSound(*other, world_.sndHit);
    Notice(s, "You hit " + target.name + " for " + N(damage) + ".", DuelColour.r, DuelColour.g, DuelColour.b);
    Notice(*other, c.name + " hits you for " + N(damage) + ".", DuelColour.r, DuelColour.g, DuelColour.b);
    if (other->acc.hp <= 0) {
        // Duels are for sport: the loser is healed at once and the winner gains fighting experience.
        other->acc.hp = theirs.maxHp;
        s.acc.fightingExp += 10;
        for (auto& [conn, viewer] : sessions_)
            if (viewer.phase == Phase::InWorld && chars_.at(viewer.charIndex).map == c.map)
                Notice(viewer, c.name + " has won a duel against " + target.name + "!", DuelColour.r, DuelColour.g,
                       DuelColour.b, true);
        SendLevels(s);
    }
    SendVitals(*other);
    Database::Transaction t(db_);
    SaveAccount(s);
    SaveAccount(*other);
    t.Commit();
}

} // namespace veyra::devserver
