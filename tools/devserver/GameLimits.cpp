// The limits that keep the server steady: login attempts per address, commands per second per
// connection, the time to log in and the time a player may stay idle; and the world's own clock work:
// ground objects coming back and positions written every few seconds.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>
#include <cctype>

namespace veyra::devserver {
namespace {

constexpr std::int64_t Minute = 60000;

} // namespace

bool Game::LoginAllowed(Session& s, std::string_view name)
{
    // Counted for each name an address tries: the server listens on this machine only, where every player
    // connects from the same address, and one player's mistyped passwords must not hold back the others.
    // Names are the same in any letter case, as the accounts are.
    std::string key = s.address + '\n';
    for (const char c : name.substr(0, MaxNameLength + 1))
        key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const std::int64_t now = Now();
    std::deque<std::int64_t>& attempts = loginAttempts_[key];
    while (!attempts.empty() && now - attempts.front() >= Minute)
        attempts.pop_front();
    if (static_cast<int>(attempts.size()) >= options_.loginAttemptsPerMinute) {
        Refuse(s,
               "Too many login attempts for this name from your address. Please wait a minute and try again.",
               "login refused for " + CleanText(name, MaxNameLength) + " from " +
                   (s.address.empty() ? std::string("an unknown address") : s.address) + ": more than " +
                   N(options_.loginAttemptsPerMinute) + " attempts in a minute");
        return false;
    }
    attempts.push_back(now);
    // Names whose attempts have all expired are forgotten, so that the table cannot grow for good.
    std::erase_if(loginAttempts_, [&](const auto& entry) {
        return !entry.second.empty() && now - entry.second.back() >= Minute;
    });
    return true;
}

bool Game::OverCommandRate(Session& s, std::string_view message)
{
    const std::int64_t now = Now();
    s.lastCommandAt = now;
    // A map download is answered cell by cell, far faster than anyone types; the download window
    // already bounds those answers. And a map change's one answer ("DLM" or "RMU") is never asked for
    // again: dropped, it would leave the player loading until the idle logout.
    if (s.phase == Phase::Downloading && message == "RNT")
        return false;
    if (s.phase == Phase::Loading && (message == "DLM" || message.starts_with("RMU")))
        return false;
    if (now - s.rateWindowStart >= 1000) {
        s.rateWindowStart = now;
        s.rateCount = 0;
    }
    if (++s.rateCount <= options_.commandsPerSecond)
        return false;
    if (s.rateCount == options_.commandsPerSecond + 1) {
        Log("connection " + N(s.conn) + ": more than " + N(options_.commandsPerSecond) +
            " commands in a second; the rest of the second is ignored");
        if (s.phase == Phase::InWorld)
            Notice(s, "You are sending commands too fast; some were ignored.", RefusalColour.r, RefusalColour.g,
                   RefusalColour.b);
    }
    return true;
}

void Game::CloseLimits()
{
    const std::int64_t now = Now();
    const std::int64_t idleLimit = static_cast<std::int64_t>(options_.idleMinutes) * Minute;
    for (auto& [conn, s] : sessions_) {
        if (s.phase == Phase::Closing || s.phase == Phase::Checking)
            continue;
        if (!s.loggedIn && now - s.connectedAt >= options_.loginTimeoutMs) {
            Refuse(s, "You did not log in in time. Please connect again.", "closed: no login within " +
                                                                              N(options_.loginTimeoutMs / 1000) + " s");
        } else if (s.loggedIn && now - s.lastCommandAt >= idleLimit) {
            Refuse(s, "You were idle for " + N(options_.idleMinutes) + " minutes and have been logged out.",
                   s.acc.name + " logged out after " + N(options_.idleMinutes) + " idle minutes");
        }
    }
}

bool Game::ScheduleRespawn(int map, Cell at)
{
    const bool own = std::any_of(world_.ground.begin(), world_.ground.end(),
                                 [&](const GroundDef& g) { return g.map == map && g.at == at; });
    if (!own || respawns_.count({map, {at.x, at.y}}))
        return true;
    const std::int64_t due = Now() + static_cast<std::int64_t>(world_.respawnMinutes) * Minute;
    respawns_[{map, {at.x, at.y}}] = due;
    return db_.SaveRespawn({map, at, due});
}

void Game::ReturnTakenGround()
{
    const std::int64_t now = Now();
    for (auto it = respawns_.begin(); it != respawns_.end();) {
        const auto& [key, due] = *it;
        if (due > now) {
            ++it;
            continue;
        }
        const int map = key.first;
        const Cell at{key.second.first, key.second.second};
        int obj = 0, amount = 0;
        for (const GroundDef& g : world_.ground)
            if (g.map == map && g.at == at && (obj == 0 || obj == g.obj)) {
                obj = g.obj;
                amount += g.amount;
            }
        if (!maps_.count(map) || obj == 0) {
            db_.DeleteRespawn(map, at);
            it = respawns_.erase(it);
            continue;
        }
        GroundItem& item = MapOf(map).ground[CellIndex(at)];
        if (item.obj != 0 && item.obj != obj) {
            ++it; // someone dropped something else there: try again on a later tick
            continue;
        }
        const bool wasEmpty = item.obj == 0;
        item.obj = obj;
        item.amount = std::max(item.amount, std::min(MaxGroundStack, amount));
        {
            Database::Transaction t(db_);
            db_.SaveGround({map, at, item.obj, item.amount});
            db_.DeleteRespawn(map, at);
            t.Commit();
        }
        if (wasEmpty) {
            const ObjectDef* def = world_.Object(obj);
            ToMapViewers(map, "MOB" + N(def->grh) + "," + def->colour + "," + N(at.x) + "," + N(at.y));
        }
        it = respawns_.erase(it);
    }
}

void Game::SavePositions()
{
    lastPositionSave_ = Now();
    Database::Transaction t(db_);
    for (auto& [conn, s] : sessions_)
        if (s.loggedIn && s.positionDirty)
            SaveAccount(s);
    t.Commit();
}

} // namespace veyra::devserver
