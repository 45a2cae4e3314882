// The game's set-up, the command table every message is dispatched through, the world's timer and the
// bookkeeping of characters on the maps. The commands themselves live in one file per concern: login,
// movement, items, trade, arena, chat.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

namespace veyra::devserver {
namespace {

// A wandering character never steps farther than this many hex steps from its home cell.
constexpr int WanderRange = 5;
// Messages arriving while a session is checking are kept up to this count; later ones are dropped.
constexpr std::size_t MaxHeldBack = 8;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up

Game::Game(WorldDef world, Database& db, RandomSource random, LogFn log, GameOptions options)
    : world_(std::move(world)), db_(db), random_(std::move(random)), log_(std::move(log)),
      options_(std::move(options))
{
    // With no clock injected, Now reads wall-clock milliseconds since the epoch.
    if (!options_.clock)
        options_.clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    // With hashThreads unset, the pool gets one thread fewer than the reported hardware threads,
    // e.g. 8 gives 7.
    workers_ = std::make_unique<WorkerPool>(
        options_.hashThreads > 0 ? options_.hashThreads : static_cast<int>(std::thread::hardware_concurrency()) - 1);
    // The save interval starts at construction, so the first periodic position save comes one full
    // interval later.
    lastPositionSave_ = Now();
    for (const auto& [number, def] : world_.maps) {
        MapState& m = maps_[number];
        // Points into world_.maps, so that map must not be moved or erased while maps_ is in use.
        m.def = &def;
        // 0 marks an empty cell; character indices handed out start at 1.
        m.occupant.assign(static_cast<std::size_t>(MapWidth * MapHeight), 0);
        m.ground.assign(static_cast<std::size_t>(MapWidth * MapHeight), {});
    }
    // An off-grid position yields nothing. A blocked or occupied cell falls back to the nearest
    // free cell in the legal band.
    const auto placeAt = [&](int map, Cell at) -> std::optional<Cell> {
        if (!InGrid(at))
            return std::nullopt;
        if (!MapOf(map).def->file.Blocked(at) && MapOf(map).occupant[CellIndex(at)] == 0)
            return at;
        return FindFreeCell(map, at);
    };
    for (const NpcDef& def : world_.npcs) {
        const auto at = placeAt(def.map, def.at);
        if (!at) {
            Log("no room for " + def.name + " on map " + N(def.map));
            continue;
        }
        Character c;
        c.index = AllocateIndex();
        c.kind = Kind::Npc;
        c.name = def.name;
        c.body = def.body;
        c.colour = def.colour;
        c.wander = def.wander;
        c.home = *at;
        // Stored before Place, so that Place works on the copy held in chars_.
        chars_[c.index] = c;
        Place(chars_[c.index], def.map, *at);
    }
    for (const MerchantDef& def : world_.merchants) {
        const auto at = placeAt(def.map, def.at);
        if (!at) {
            Log("no room for " + def.name + " on map " + N(def.map));
            continue;
        }
        Character c;
        c.index = AllocateIndex();
        c.kind = Kind::Merchant;
        c.name = def.name;
        c.body = def.body;
        c.colour = def.colour;
        c.home = *at;
        // The position merchants_ is about to take, so merchant and the merchants_ entry pushed
        // next stay in step.
        c.merchant = merchants_.size();
        merchants_.push_back({def.name, c.index, def.goods});
        chars_[c.index] = c;
        Place(chars_[c.index], def.map, *at);
    }
    LoadGround();
}

Game::~Game() = default;

void Game::LoadGround()
{
    // The world's own objects are written once; from then on the database holds what lies where, so that
    // what was picked up stays gone across restarts and comes back only by its respawn time.
    if (db_.GroundSeeded()) {
        for (const GroundDef& g : db_.LoadGround()) {
            // Stored rows for a map, cell or object the world lacks are skipped and logged, not
            // deleted. Stacks are capped at MaxGroundStack.
            if (!maps_.count(g.map) || !InGrid(g.at) || !world_.Object(g.obj) || g.amount < 1) {
                Log("stored ground object " + N(g.obj) + " at " + N(g.at.x) + "," + N(g.at.y) + " on map " +
                    N(g.map) + " ignored: the world has no such map, cell or object");
                continue;
            }
            MapOf(g.map).ground[CellIndex(g.at)] = {g.obj, std::min(MaxGroundStack, g.amount)};
        }
        for (const Respawn& r : db_.LoadRespawns())
            respawns_[{r.map, {r.at.x, r.at.y}}] = r.due;
        return;
    }
    // Seeding and the seeded mark commit together, so a crash part way leaves neither, and the
    // next start seeds again.
    Database::Transaction t(db_);
    for (const GroundDef& g : world_.ground) {
        GroundItem& item = MapOf(g.map).ground[CellIndex(g.at)];
        // Two definitions of the same object on one cell add up, e.g. 3 and 4 give 7, capped at
        // MaxGroundStack. A different object on a filled cell is dropped.
        if (item.obj != 0 && item.obj != g.obj) {
            Log("ground object " + N(g.obj) + " at " + N(g.at.x) + "," + N(g.at.y) + " on map " + N(g.map) +
                " dropped: the cell already holds another object");
            continue;
        }
        item.obj = g.obj;
        item.amount = std::min(MaxGroundStack, item.amount + g.amount);
        db_.SaveGround({g.map, g.at, item.obj, item.amount});
    }
    db_.MarkGroundSeeded();
    t.Commit();
}

// ---------------------------------------------------------------------------------------------------
// Connections and dispatch

void Game::Connect(ConnId conn, const std::string& address)
{
    Session s;
    s.conn = conn;
    s.address = address;
    // All three timers start at connection time.
    s.connectedAt = s.lastCommandAt = s.rateWindowStart = Now();
    sessions_[conn] = std::move(s);
}

void Game::Disconnect(ConnId conn)
{
    const auto it = sessions_.find(conn);
    if (it == sessions_.end())
        return;
    Session& s = it->second;
    if (s.loggedIn) {
        // Saved before the character leaves the maps, while the session still holds the account
        // state.
        SaveAccount(s);
        Log(s.acc.name + " left the world");
        const auto c = chars_.find(s.charIndex);
        if (c != chars_.end()) {
            Remove(c->second);
            chars_.erase(c);
        }
    }
    sessions_.erase(it);
}

const std::vector<Game::Command>& Game::Commands()
{
    // Checked in this order; the first row whose code starts the message takes it.
    static const std::vector<Command> table = {
        {"MOV", false, false, &Game::OnMove},
        {"RPU", true, false, &Game::OnPositionRequest},
        {"DLM", true, false, &Game::OnMapLoaded},
        {"RMU", false, false, &Game::OnRequestMap},
        {"RNT", true, false, &Game::OnCellReceived},
        {"LCK", false, false, &Game::OnClick},
        {"GET", true, false, &Game::OnGet},
        {"ATT", true, false, &Game::OnAttack},
        {"SIT", true, false, &Game::OnSit},
        {"<", true, false, &Game::OnTurnLeft},
        {">", true, false, &Game::OnTurnRight},
        {"USE", false, false, &Game::OnUse},
        {"DRP", false, false, &Game::OnDrop},
        {"MIU", false, false, &Game::OnMoveUp},
        {"MID", false, false, &Game::OnMoveDown},
        {"VOB", false, false, &Game::OnViewObject},
        {"QUO", false, false, &Game::OnQuickUse},
        {"RQS", true, false, &Game::OnStatsRequest},
        {"BOB", false, false, &Game::OnBuy},
        {"SOB", false, false, &Game::OnSell},
        {"(VO ", false, false, &Game::OnViewObject},
        {"(USE ", false, false, &Game::OnUse},
        {"(CU ", false, false, &Game::OnChallenge},
        {"\\DESC ", false, true, &Game::OnDescription},
        {"\\", false, true, &Game::OnTypedCommand},
        {";", false, false, &Game::OnTalk},
        {"'", false, false, &Game::OnTalk},
        {"/", false, false, &Game::OnTalk},
        {"-", false, false, &Game::OnShout},
        {":", false, false, &Game::OnEmote},
    };
    return table;
}

void Game::Receive(ConnId conn, std::string_view message)
{
    const auto it = sessions_.find(conn);
    if (it == sessions_.end())
        return;
    Session& s = it->second;
    // Overlong messages and anything from a closing session are dropped without a reply.
    if (s.phase == Phase::Closing || message.size() > MaxCommandLength)
        return;
    if (s.phase == Phase::Checking) {
        // The client sends its description right behind a new character; it is handled once the
        // character is in the world.
        if (s.heldBack.size() < MaxHeldBack)
            s.heldBack.emplace_back(message);
        return;
    }
    // The rate limit applies before login too, so handshake messages count against it.
    if (OverCommandRate(s, message))
        return;
    if (!s.loggedIn) {
        // Nothing but the two handshake messages counts before a character is in the world.
        if (StartsWith(message, "(TGH29 "))
            OnLogin(s, message.substr(7));
        else if (StartsWith(message, "(NTGH29 "))
            OnCreate(s, message.substr(8));
        return;
    }
    // A message that matches no code is ignored. Longer codes such as "\\DESC " must stay above
    // shorter ones they begin with, such as "\\".
    for (const Command& cmd : Commands()) {
        const bool match = cmd.caseFree ? StartsWithNoCase(message, cmd.code) : StartsWith(message, cmd.code);
        if (!match)
            continue;
        // A whole-message code followed by more text is rejected, not offered to later rows, e.g.
        // "SITX" is dropped.
        if (cmd.whole && message.size() != cmd.code.size())
            return;
        (this->*cmd.handler)(s, message.substr(cmd.code.size()));
        return;
    }
}

std::vector<Output> Game::TakeOutput()
{
    std::vector<Output> out;
    // The swap hands over the buffered messages and leaves out_ empty for the next round.
    out.swap(out_);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Timer

void Game::Tick()
{
    CloseLimits();
    ReturnTakenGround();
    if (Now() - lastPositionSave_ >= options_.positionSaveMs)
        SavePositions();
    for (auto& [index, c] : chars_) {
        // A wandering character tries a step only when the draw is below 0.4.
        if (!c.wander || random_() >= 0.4)
            continue;
        // A second draw picks heading 1 to 6, e.g. 0.5 gives 1 + 3 = 4. The clamp keeps a draw of
        // 1.0 at 6.
        const int heading = std::clamp(1 + static_cast<int>(random_() * 6), 1, 6);
        const Cell target = StepFrom(c.at, heading);
        // A step onto a blocked or taken cell, onto an exit, or beyond WanderRange from home is
        // skipped for this tick, not retried.
        if (!CanEnter(c.map, target) || ExitAt(c.map, target) || HexDistance(target, c.home) > WanderRange)
            continue;
        MoveCharacter(c, target, heading, 0);
    }
    for (auto& [conn, s] : sessions_) {
        if (!s.sitting || s.phase != Phase::InWorld)
            continue;
        const Stats st = StatsOf(s.acc);
        // Sitting regains 2 hp, 1 energy and 2 stamina per tick, up to the maxima. Vitals are sent
        // only when something was below its maximum.
        if (s.acc.hp < st.maxHp || s.acc.energy < st.maxEnergy || s.acc.stamina < st.maxStamina) {
            s.acc.hp = std::min(st.maxHp, s.acc.hp + 2);
            s.acc.energy = std::min(st.maxEnergy, s.acc.energy + 1);
            s.acc.stamina = std::min(st.maxStamina, s.acc.stamina + 2);
            SendVitals(s);
        }
    }
}

void Game::Shutdown()
{
    for (const auto& [conn, s] : sessions_)
        if (s.loggedIn && s.phase != Phase::Closing)
            Send(s, "!!The server is shutting down. Goodbye!");
    // Saves after the goodbye messages are queued.
    SaveAll();
}

void Game::SaveAll()
{
    // A Transaction opened by a save inside this one becomes a savepoint, so one failed save rolls
    // back only its own writes.
    Database::Transaction t(db_);
    for (auto& [conn, s] : sessions_)
        if (s.loggedIn)
            SaveAccount(s);
    t.Commit();
}

// ---------------------------------------------------------------------------------------------------
// World bookkeeping

int Game::AllocateIndex() const
{
    // Returns the lowest free index, relying on chars_ iterating in ascending index order, e.g.
    // indices 1, 2 and 4 give 3. Returns 0 when all MaxCharacters are taken.
    int expected = 1;
    for (const auto& [index, c] : chars_) {
        if (index != expected)
            break;
        ++expected;
    }
    return expected <= MaxCharacters ? expected : 0;
}

bool Game::CanEnter(int map, Cell c) const
{
    const auto it = maps_.find(map);
    // Only cells in the legal band can be entered, even where the grid extends further.
    return it != maps_.end() && InLegalBand(c) && !it->second.def->file.Blocked(c) &&
           it->second.occupant[CellIndex(c)] == 0;
}

std::optional<Cell> Game::FindFreeCell(int map, Cell near) const
{
    if (!maps_.count(map))
        return std::nullopt;
    // The search starts from the nearest cell inside the legal band.
    const Cell start{std::clamp(near.x, LegalMinX, LegalMaxX), std::clamp(near.y, LegalMinY, LegalMaxY)};
    std::vector<bool> seen(static_cast<std::size_t>(MapWidth * MapHeight), false);
    std::deque<Cell> queue{start};
    seen[CellIndex(start)] = true;
    // Nearest first: a breadth-first walk over the legal band, through blocked and occupied cells too.
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        // Breadth-first order makes the first enterable cell the nearest in hex steps. Nothing is
        // returned when the band has no free cell.
        if (CanEnter(map, c))
            return c;
        for (int h = 1; h <= 6; ++h) {
            const Cell n = StepFrom(c, h);
            if (!InLegalBand(n) || seen[CellIndex(n)])
                continue;
            seen[CellIndex(n)] = true;
            queue.push_back(n);
        }
    }
    return std::nullopt;
}

const ExitDef* Game::ExitAt(int map, Cell c) const
{
    // Linear scan of the map's exits; maps_.at throws for a map that does not exist.
    for (const ExitDef& e : maps_.at(map).def->exits)
        if (e.at == c)
            return &e;
    return nullptr;
}

void Game::Place(Character& c, int map, Cell at)
{
    c.map = map;
    c.at = at;
    MapOf(map).occupant[CellIndex(at)] = c.index;
    // The character's own connection is left out of the announcement.
    ToMapViewers(map, MakeCharMessage(c), c.conn);
}

void Game::Remove(Character& c)
{
    int& occupant = MapOf(c.map).occupant[CellIndex(c.at)];
    // Clears the cell only when this character still holds it, so another occupant is never
    // erased.
    if (occupant == c.index)
        occupant = 0;
    ToMapViewers(c.map, "ERC" + N(c.index), c.conn);
}

void Game::MoveCharacter(Character& c, Cell to, int heading, ConnId except)
{
    MapState& m = MapOf(c.map);
    // Nothing is checked here, so the caller must already have tested the target, e.g. with
    // CanEnter; its occupant is overwritten.
    m.occupant[CellIndex(c.at)] = 0;
    m.occupant[CellIndex(to)] = c.index;
    c.at = to;
    c.heading = heading;
    ToMapViewers(c.map, "MOC" + N(c.index) + "," + N(heading) + "," + N(to.x) + "," + N(to.y), except);
}

Game::Session* Game::SessionOf(const Character& c)
{
    if (c.kind != Kind::Player)
        return nullptr;
    const auto it = sessions_.find(c.conn);
    return it == sessions_.end() ? nullptr : &it->second;
}

Game::Session* Game::SessionByName(std::string_view name)
{
    for (auto& [conn, s] : sessions_)
        if (s.loggedIn && EqualNoCase(s.acc.name, name))
            return &s;
    return nullptr;
}

int Game::RandomInt(int low, int high)
{
    // An empty or inverted range returns low, e.g. (5,5) or (5,3) give 5. Otherwise both ends are
    // inclusive, e.g. (1,6) turns a draw of 0.5 into 4.
    if (high <= low)
        return low;
    return std::clamp(low + static_cast<int>(random_() * (high - low + 1)), low, high);
}

void Game::Log(const std::string& text)
{
    if (log_)
        log_(text);
}

// ---------------------------------------------------------------------------------------------------
// Views

std::optional<Game::CharacterView> Game::CharacterAt(int map, Cell at) const
{
    const auto m = maps_.find(map);
    if (m == maps_.end() || !InGrid(at))
        return std::nullopt;
    const int index = m->second.occupant[CellIndex(at)];
    if (index == 0)
        return std::nullopt;
    // Relies on every nonzero occupant having an entry in chars_; at throws otherwise.
    const Character& c = chars_.at(index);
    return CharacterView{c.index, c.name, c.map, c.at, c.heading};
}

std::optional<Game::CharacterView> Game::CharacterByName(std::string_view name) const
{
    for (const auto& [index, c] : chars_)
        if (c.name == name)
            return CharacterView{c.index, c.name, c.map, c.at, c.heading};
    return std::nullopt;
}

const Account* Game::OnlinePlayer(std::string_view name) const
{
    for (const auto& [conn, s] : sessions_)
        if (s.loggedIn && EqualNoCase(s.acc.name, name))
            return &s.acc;
    return nullptr;
}

std::optional<Game::GroundView> Game::GroundAt(int map, Cell at) const
{
    const auto m = maps_.find(map);
    if (m == maps_.end() || !InGrid(at))
        return std::nullopt;
    const GroundItem& g = m->second.ground[CellIndex(at)];
    if (g.obj == 0)
        return std::nullopt;
    return GroundView{g.obj, g.amount};
}

int Game::MerchantStock(std::size_t merchant, std::size_t entry) const
{
    // -1 marks an unknown merchant or entry, distinct from a stock of 0.
    if (merchant >= merchants_.size() || entry >= merchants_[merchant].stock.size())
        return -1;
    return merchants_[merchant].stock[entry].amount;
}

} // namespace veyra::devserver
