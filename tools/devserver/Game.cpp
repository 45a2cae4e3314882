#include "devserver/Game.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "shell/Numbers.h"

#ifndef VEYRA_CLIENT_MAJOR
#define VEYRA_CLIENT_MAJOR 0
#endif
#ifndef VEYRA_CLIENT_MINOR
#define VEYRA_CLIENT_MINOR 2
#endif

namespace veyra::devserver {
namespace {

constexpr std::size_t MaxNameLength = 30;
constexpr std::size_t MaxPasswordLength = 10;
constexpr std::size_t MaxChatLength = 250;
constexpr std::size_t MaxDescriptionLength = 299;
constexpr int WanderRange = 5;

struct Rgb {
    int r, g, b;
};
constexpr Rgb TalkColour{255, 255, 255};
constexpr Rgb ShoutColour{255, 255, 0};
constexpr Rgb EmoteColour{200, 160, 255};
constexpr Rgb RefusalColour{255, 90, 90};
constexpr Rgb TradeColour{120, 220, 120};
constexpr Rgb DuelColour{255, 170, 0};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[i]) != Upper(prefix[i]))
            return false;
    return true;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The connect dialog's rule for names and passwords: printable ASCII without * " / : < > ? \ |.
bool IsAllowedNameChar(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126)
        return false;
    return std::string_view("*\"/:<>?\\|").find(ch) == std::string_view::npos;
}

bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > MaxNameLength || name.front() == ' ' || name.back() == ' ')
        return false;
    // A comma would split the login message; a tilde the chat lines that carry the name.
    return std::all_of(name.begin(), name.end(), [](char c) { return IsAllowedNameChar(c) && c != ',' && c != '~'; });
}

bool IsValidPassword(std::string_view password)
{
    return !password.empty() && password.size() <= MaxPasswordLength &&
           std::all_of(password.begin(), password.end(), IsAllowedNameChar);
}

bool IsValidAppearance(std::string_view code)
{
    return code.empty() ||
           (code.size() == 8 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// "major.minor.revision" of a client this server speaks with.
bool IsSupportedVersion(std::string_view text)
{
    const auto parts = SplitFields(text, '.');
    if (parts.size() != 3)
        return false;
    const auto major = ReadInteger(parts[0]);
    const auto minor = ReadInteger(parts[1]);
    const auto revision = ReadInteger(parts[2]);
    return major && minor && revision && *revision >= 0 && *major == VEYRA_CLIENT_MAJOR &&
           *minor == VEYRA_CLIENT_MINOR;
}

std::string Join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to, char sep)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            out += sep;
        out += parts[i];
    }
    return out;
}

std::string N(long long value)
{
    return std::to_string(value);
}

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

bool IsWearable(int kind)
{
    return kind >= 1 && kind <= 4;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up

Game::Game(WorldDef world, AccountStore& accounts, RandomSource random, LogFn log, GameOptions options)
    : world_(std::move(world)), accounts_(accounts), random_(std::move(random)), log_(std::move(log)),
      options_(std::move(options))
{
    for (const auto& [number, def] : world_.maps) {
        MapState& m = maps_[number];
        m.def = &def;
        m.occupant.assign(static_cast<std::size_t>(MapWidth * MapHeight), 0);
        m.ground.assign(static_cast<std::size_t>(MapWidth * MapHeight), {});
    }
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
        c.merchant = merchants_.size();
        merchants_.push_back({def.name, c.index, def.goods});
        chars_[c.index] = c;
        Place(chars_[c.index], def.map, *at);
    }
    for (const GroundDef& g : world_.ground) {
        GroundItem& item = MapOf(g.map).ground[CellIndex(g.at)];
        if (item.obj != 0 && item.obj != g.obj) {
            Log("ground object " + N(g.obj) + " at " + N(g.at.x) + "," + N(g.at.y) + " on map " + N(g.map) +
                " dropped: the cell already holds another object");
            continue;
        }
        item.obj = g.obj;
        item.amount = std::min(MaxGroundStack, item.amount + g.amount);
    }
}

// ---------------------------------------------------------------------------------------------------
// Connections and dispatch

void Game::Connect(ConnId conn)
{
    Session s;
    s.conn = conn;
    sessions_[conn] = std::move(s);
}

void Game::Disconnect(ConnId conn)
{
    const auto it = sessions_.find(conn);
    if (it == sessions_.end())
        return;
    Session& s = it->second;
    if (s.loggedIn) {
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
    if (s.phase == Phase::Closing || message.size() > MaxCommandLength)
        return;
    if (!s.loggedIn) {
        // Nothing but the two handshake messages counts before a character is in the world.
        if (StartsWith(message, "(TGH29 "))
            OnLogin(s, message.substr(7));
        else if (StartsWith(message, "(NTGH29 "))
            OnCreate(s, message.substr(8));
        return;
    }
    for (const Command& cmd : Commands()) {
        const bool match = cmd.caseFree ? StartsWithNoCase(message, cmd.code) : StartsWith(message, cmd.code);
        if (!match)
            continue;
        if (cmd.whole && message.size() != cmd.code.size())
            return;
        (this->*cmd.handler)(s, message.substr(cmd.code.size()));
        return;
    }
}

std::vector<Output> Game::TakeOutput()
{
    std::vector<Output> out;
    out.swap(out_);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Handshake

void Game::Refuse(Session& s, const std::string& text, const std::string& logText)
{
    Send(s, "!" + text);
    out_.push_back({s.conn, {}, true});
    s.phase = Phase::Closing;
    Log("connection " + N(s.conn) + ": " + logText);
}

void Game::OnLogin(Session& s, std::string_view body)
{
    // name,password,version: a password may itself hold commas, so it is everything between the first
    // and the last field.
    const auto f = SplitFields(body, ',');
    if (f.size() < 3) {
        Refuse(s, "Your client sent an incomplete login.", "login refused: incomplete message");
        return;
    }
    const std::string name(f.front());
    const std::string password = Join(f, 1, f.size() - 1, ',');
    const std::string shownName = CleanText(name, MaxNameLength);
    if (!IsSupportedVersion(f.back())) {
        Refuse(s,
               "This server speaks with clients of version " + N(VEYRA_CLIENT_MAJOR) + "." + N(VEYRA_CLIENT_MINOR) +
                   ". Please update your client.",
               "login refused for " + shownName + ": client version " + CleanText(f.back(), 20));
        return;
    }
    const Account* acc = accounts_.Find(name);
    if (!acc) {
        Refuse(s, "There is no character named " + shownName + ".",
               "login refused for " + shownName + ": no such character");
        return;
    }
    if (!VerifyPassword(acc->passwordHash, password)) {
        Refuse(s, "Wrong password.", "login refused for " + acc->name + ": wrong password");
        return;
    }
    if (SessionByName(acc->name)) {
        Refuse(s, acc->name + " is already playing.", "login refused for " + acc->name + ": already online");
        return;
    }
    Log("connection " + N(s.conn) + ": " + acc->name + " logged in");
    Enter(s, *acc);
}

void Game::OnCreate(Session& s, std::string_view body)
{
    // name,password,body,appearance,version; the password may hold commas.
    const auto f = SplitFields(body, ',');
    if (f.size() < 5) {
        Refuse(s, "Your client sent an incomplete new character.", "creation refused: incomplete message");
        return;
    }
    const std::string name(f.front());
    const std::string password = Join(f, 1, f.size() - 3, ',');
    const std::string shownName = CleanText(name, MaxNameLength);
    const auto race = ReadInteger(f[f.size() - 3]);
    const std::string appearance(f[f.size() - 2]);
    if (!IsSupportedVersion(f.back())) {
        Refuse(s,
               "This server speaks with clients of version " + N(VEYRA_CLIENT_MAJOR) + "." + N(VEYRA_CLIENT_MINOR) +
                   ". Please update your client.",
               "creation refused for " + shownName + ": client version " + CleanText(f.back(), 20));
        return;
    }
    if (!IsValidName(name)) {
        Refuse(s, "Invalid name. Names have 1 to 30 characters, no commas and no blanks at either end.",
               "creation refused: invalid name " + shownName);
        return;
    }
    if (!IsValidPassword(password)) {
        Refuse(s, "Invalid password.", "creation refused for " + name + ": invalid password");
        return;
    }
    if (!race || *race < 1 || *race > 4 || !IsValidAppearance(appearance)) {
        Refuse(s, "Invalid character design.", "creation refused for " + name + ": invalid body or appearance");
        return;
    }
    if (accounts_.Find(name)) {
        Refuse(s, "The name " + name + " is already taken.", "creation refused for " + name + ": name taken");
        return;
    }
    Account acc;
    acc.name = name;
    acc.passwordHash = HashPassword(password);
    if (acc.passwordHash.empty()) {
        Refuse(s, "The server could not create your character. Please try again.",
               "creation failed for " + name + ": password hashing failed");
        return;
    }
    acc.race = *race;
    acc.body = world_.bodies[static_cast<std::size_t>(*race - 1)];
    acc.colour = appearance;
    acc.credits = StartCredits;
    acc.hp = StatsOf(acc).maxHp;
    accounts_.Add(acc);
    accounts_.Save();
    Log("connection " + N(s.conn) + ": new character " + name);
    Enter(s, acc);
}

void Game::Enter(Session& s, const Account& stored)
{
    const int index = AllocateIndex();
    if (index == 0) {
        Refuse(s, "The server is full. Please try again later.", "login refused for " + stored.name + ": full");
        return;
    }
    Account acc = stored;
    // The world may have changed since the account was saved: forget objects that no longer exist.
    for (InventoryItem& item : acc.inventory) {
        const ObjectDef* obj = world_.Object(item.obj);
        if (item.obj != 0 && (!obj || item.amount < 1)) {
            Log(acc.name + ": unknown object " + N(item.obj) + " removed from the inventory");
            item = {};
        }
        if (item.obj != 0) {
            item.amount = std::min(item.amount, MaxStack);
            item.equipped = item.equipped && IsWearable(obj->kind);
        }
    }
    for (int kind = 1; kind <= 4; ++kind) {
        bool seen = false;
        for (InventoryItem& item : acc.inventory)
            if (item.equipped && world_.Object(item.obj)->kind == kind) {
                item.equipped = !seen;
                seen = true;
            }
    }
    const int maxHp = StatsOf(acc).maxHp;
    if (acc.hp < 1 || acc.hp > maxHp)
        acc.hp = maxHp;

    int map = acc.map;
    Cell at = acc.at;
    if (!maps_.count(map) || !InGrid(at)) {
        map = world_.startMap;
        at = world_.start;
    }
    const auto free = CanEnter(map, at) ? std::optional<Cell>(at) : FindFreeCell(map, at);
    if (!free) {
        Refuse(s, "There is no room in the world. Please try again later.",
               "login refused for " + acc.name + ": no free cell on map " + N(map));
        return;
    }

    s.loggedIn = true;
    s.acc = acc;
    s.charIndex = index;
    Send(s, "SUI" + N(index));
    if (!options_.updateUrl.empty())
        Send(s, "UPD" + options_.updateUrl + "~" + options_.updateNotice);
    for (const std::string& line : world_.motd)
        Send(s, "%" + line);
    for (int slot = 1; slot <= MaxInventorySlots; ++slot)
        SendSlot(s, slot);
    Send(s, "REB");
    Send(s, "SQO" + N(acc.quick[0]) + "," + N(acc.quick[1]) + "," + N(acc.quick[2]) + "," + N(acc.quick[3]));
    SendVitals(s);
    SendLevels(s);
    SendAttributes(s);

    Character c;
    c.index = index;
    c.kind = Kind::Player;
    c.name = acc.name;
    c.body = acc.body;
    c.colour = acc.colour;
    c.conn = s.conn;
    chars_[index] = c;
    Place(chars_[index], map, *free);
    BeginMapChange(s);
}

// ---------------------------------------------------------------------------------------------------
// Movement, map change and download

void Game::OnMove(Session& s, std::string_view body)
{
    if (s.phase != Phase::InWorld || s.sitting)
        return;
    const auto heading = ReadInteger(body);
    if (!heading || *heading < 1 || *heading > 6)
        return;
    Character& c = chars_.at(s.charIndex);
    const Cell target = StepFrom(c.at, *heading);
    if (!CanEnter(c.map, target)) {
        // The client moved on its own copy of the world; put it back where the server has it.
        Send(s, "SUP" + N(c.at.x) + "," + N(c.at.y));
        return;
    }
    MoveCharacter(c, target, *heading, s.conn);
    SendSound(s, world_.sndStep);
    if (const ExitDef* exit = ExitAt(c.map, target))
        ChangeMap(s, exit->toMap, exit->to);
}

void Game::OnPositionRequest(Session& s, std::string_view)
{
    if (s.phase != Phase::InWorld)
        return;
    const Character& c = chars_.at(s.charIndex);
    Send(s, "SUP" + N(c.at.x) + "," + N(c.at.y));
}

void Game::BeginMapChange(Session& s)
{
    const Character& c = chars_.at(s.charIndex);
    s.phase = Phase::Loading;
    s.mapText = N(c.map);
    s.merchant.reset();
    s.arenaList.clear();
    Send(s, "SCM" + s.mapText + "," + N(MapOf(c.map).def->file.version));
}

void Game::OnRequestMap(Session& s, std::string_view body)
{
    if (s.phase != Phase::Loading || body != s.mapText)
        return;
    const MapFileData& file = MapOf(chars_.at(s.charIndex).map).def->file;
    s.phase = Phase::Downloading;
    s.cellsSent = 0;
    s.cellsAcked = 0;
    Send(s, "SMT" + N(file.version) + "-" + N(file.overlayEven) + "-" + N(file.overlayOdd));
    SendCells(s);
}

void Game::SendCells(Session& s)
{
    const MapFileData& file = MapOf(chars_.at(s.charIndex).map).def->file;
    constexpr int total = MapWidth * MapHeight;
    while (s.cellsSent < total && s.cellsSent - s.cellsAcked < DownloadWindow) {
        const Cell cell{s.cellsSent % MapWidth + 1, s.cellsSent / MapWidth + 1};
        const MapCellData& data = file.At(cell);
        std::string text = "CMT" + N(cell.x) + "," + N(cell.y) + "," + N(data.blocked);
        // Layers left out stay empty: the client cleared the grid when the header arrived.
        for (int l = 0; l < 5; ++l)
            if (data.layers[static_cast<std::size_t>(l)] != 0)
                text += "," + N(l + 1) + N(data.layers[static_cast<std::size_t>(l)]);
        Send(s, std::move(text));
        ++s.cellsSent;
    }
}

void Game::OnCellReceived(Session& s, std::string_view)
{
    if (s.phase != Phase::Downloading || s.cellsAcked >= s.cellsSent)
        return;
    ++s.cellsAcked;
    SendCells(s);
    if (s.cellsAcked == MapWidth * MapHeight) {
        s.phase = Phase::Loading;
        Send(s, "EMT" + s.mapText);
    }
}

void Game::OnMapLoaded(Session& s, std::string_view)
{
    if (s.phase != Phase::Loading)
        return;
    SendArrival(s);
}

void Game::SendArrival(Session& s)
{
    const Character& self = chars_.at(s.charIndex);
    const MapState& m = MapOf(self.map);
    const MapDef& def = *m.def;
    // Loading the map wiped objects and characters on the client. Objects may come back at once; the
    // character messages must wait for "DSM", as the client drops them during a map change.
    Send(s, "SMN" + def.name);
    Send(s, "SSP" + N(self.at.x) + "," + N(self.at.y));
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            const GroundItem& g = m.ground[CellIndex({x, y})];
            if (g.obj == 0)
                continue;
            const ObjectDef* obj = world_.Object(g.obj);
            Send(s, "MOB" + N(obj->grh) + "," + obj->colour + "," + N(x) + "," + N(y));
        }
    Send(s, "SMG" + N(def.musicMode) + "-" + N(def.music[0]) + "-" + N(def.music[1]) + "-" + N(def.music[2]));
    Send(s, "SWG" + N(def.ambientChance) + "-" + N(def.ambient[0]) + "-" + N(def.ambient[1]) + "-" +
                N(def.ambient[2]));
    Send(s, "DSM");
    s.phase = Phase::InWorld;
    for (const auto& [index, c] : chars_)
        if (c.map == self.map)
            Send(s, MakeCharMessage(c));
    Send(s, "SUC" + N(self.index));
    if (s.sitting)
        Send(s, "SCA" + N(self.index) + ",9");
}

void Game::ChangeMap(Session& s, int toMap, Cell to)
{
    Character& c = chars_.at(s.charIndex);
    const int fromMap = c.map;
    const Cell from = c.at;
    Remove(c);
    const auto free = CanEnter(toMap, to) ? std::optional<Cell>(to) : FindFreeCell(toMap, to);
    if (!free) {
        Place(c, fromMap, from);
        Notice(s, "The way is crowded; try again in a moment.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    Place(c, toMap, *free);
    BeginMapChange(s);
}

// ---------------------------------------------------------------------------------------------------
// Actions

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
    if (const int index = m.occupant[CellIndex(cell)]; index != 0) {
        const Character& c = chars_.at(index);
        if (c.kind == Kind::Merchant) {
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
                Notice(s, other->acc.description);
        return;
    }
    if (const GroundItem& g = m.ground[CellIndex(cell)]; g.obj != 0)
        Notice(s, "You see " + world_.Object(g.obj)->name + " (" + N(g.amount) + ").");
}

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
    if (g.amount == 0) {
        g.obj = 0;
        ToMapViewers(c.map, "EOB" + N(c.at.x) + "," + N(c.at.y));
    }
    SendSlot(s, slot);
    ToMapViewers(c.map, "SCA" + N(c.index) + ",2");
    SendSound(s, world_.sndPickUp);
    Notice(s, "You pick up " + obj->name + " (" + N(taken) + ").");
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
    const Stats mine = StatsOf(s.acc);
    const Stats theirs = StatsOf(other->acc);
    const int damage = std::max(1, RandomInt(mine.minHit, mine.maxHit) - theirs.def / 2);
    other->acc.hp -= damage;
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
}

void Game::OnSit(Session& s, std::string_view)
{
    if (s.phase != Phase::InWorld)
        return;
    const Character& c = chars_.at(s.charIndex);
    s.sitting = !s.sitting;
    ToMapViewers(c.map, "SCA" + N(c.index) + (s.sitting ? ",9" : ",10"));
    Send(s, s.sitting ? "SLK1" : "SLK0");
}

void Game::OnTurnLeft(Session& s, std::string_view)
{
    Turn(s, -1);
}

void Game::OnTurnRight(Session& s, std::string_view)
{
    Turn(s, 1);
}

void Game::Turn(Session& s, int delta)
{
    if (s.phase != Phase::InWorld)
        return;
    Character& c = chars_.at(s.charIndex);
    c.heading = (c.heading - 1 + delta + 6) % 6 + 1;
    ToMapViewers(c.map, "CHC" + N(c.index) + "," + N(c.body) + "," + c.colour + "," + N(c.heading));
}

// ---------------------------------------------------------------------------------------------------
// Inventory

void Game::OnUse(Session& s, std::string_view body)
{
    const auto slot = ReadInteger(body);
    if (!slot || *slot < 1 || *slot > MaxInventorySlots)
        return;
    InventoryItem& item = s.acc.inventory[static_cast<std::size_t>(*slot - 1)];
    if (item.obj == 0)
        return;
    const ObjectDef* obj = world_.Object(item.obj);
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
    Send(s, "REB");
    SendAttributes(s);
}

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
    const InventoryItem item = s.acc.inventory[static_cast<std::size_t>(*slot - 1)];
    if (item.obj == 0 || *amount < 1 || *amount > item.amount)
        return;
    Character& c = chars_.at(s.charIndex);
    GroundItem& g = MapOf(c.map).ground[CellIndex(c.at)];
    if ((g.obj != 0 && g.obj != item.obj) || g.amount + *amount > MaxGroundStack) {
        Notice(s, "There is no room here to drop that.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    const ObjectDef* obj = world_.Object(item.obj);
    RemoveFromSlot(s, *slot, *amount);
    g.obj = item.obj;
    g.amount += *amount;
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
    const ObjectDef* obj = number ? world_.Object(*number) : nullptr;
    if (!obj)
        return;
    Notice(s, obj->name + ": " + KindText(obj->kind) + ", worth " + N(obj->value) + " credits.");
}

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
}

// ---------------------------------------------------------------------------------------------------
// Statistics, chat and typed commands

void Game::OnStatsRequest(Session& s, std::string_view)
{
    SendVitals(s);
    SendLevels(s);
    SendAttributes(s);
}

void Game::OnDescription(Session& s, std::string_view body)
{
    s.acc.description = CleanText(body, MaxDescriptionLength);
}

void Game::OnTypedCommand(Session& s, std::string_view body)
{
    std::string_view word = body.substr(0, body.find(' '));
    if (EqualNoCase(word, "WHO")) {
        std::vector<std::string> names;
        for (const auto& [conn, other] : sessions_)
            if (other.loggedIn)
                names.push_back(other.acc.name);
        Notice(s, N(static_cast<long long>(names.size())) + (names.size() == 1 ? " player" : " players") + " online:");
        for (std::size_t i = 0; i < names.size(); i += 10) {
            std::string line;
            for (std::size_t j = i; j < std::min(names.size(), i + 10); ++j)
                line += (j > i ? ", " : "") + names[j];
            Notice(s, line);
        }
    } else if (EqualNoCase(word, "STATS")) {
        const Stats st = StatsOf(s.acc);
        static const char* races[4] = {"Terran male", "Terran female", "Trrl male", "Trrl female"};
        Notice(s, s.acc.name + ", " + races[s.acc.race - 1] + ", level " + N(1 + s.acc.fightingExp / 100) + ".", 0,
               255, 255, true);
        Notice(s, "Health " + N(s.acc.hp) + "/" + N(st.maxHp) + ", energy " + N(st.maxEnergy) + "/" + N(st.maxEnergy) +
                      ", stamina " + N(st.maxStamina) + "/" + N(st.maxStamina) + ", credits " + N(s.acc.credits) + ".");
        Notice(s, "STR " + N(st.str) + ", DEX " + N(st.dex) + ", FIT " + N(st.fit) + ", MET " + N(st.met) + ", Luc " +
                      N(st.luc) + ", Int " + N(st.intel) + "; hit " + N(st.minHit) + " to " + N(st.maxHit) +
                      ", defense " + N(st.def) + ".");
    } else if (EqualNoCase(word, "ARENA")) {
        OpenArena(s);
    } else if (EqualNoCase(word, "HELP")) {
        Notice(s, "Commands: \\WHO, \\STATS, \\ARENA, \\DESC text, \\HELP.");
        Notice(s, "Talk to your map by typing; -text shouts to everyone; :text acts.");
    } else {
        Notice(s, "Unknown command. Type \\HELP for the list.");
    }
}

void Game::OnTalk(Session& s, std::string_view body)
{
    const std::string text = CleanText(body, MaxChatLength);
    if (text.empty() || !s.charIndex)
        return;
    ToMapPlayers(chars_.at(s.charIndex).map,
                 "@" + s.acc.name + ": " + text + "~" + N(TalkColour.r) + "~" + N(TalkColour.g) + "~" + N(TalkColour.b) + "~0");
}

void Game::OnShout(Session& s, std::string_view body)
{
    const std::string text = CleanText(body, MaxChatLength);
    if (text.empty())
        return;
    for (const auto& [conn, other] : sessions_)
        if (other.loggedIn && other.phase != Phase::Closing)
            Send(other, "@" + s.acc.name + " shouts: " + text + "~" + N(ShoutColour.r) + "~" + N(ShoutColour.g) + "~" +
                            N(ShoutColour.b) + "~1");
}

void Game::OnEmote(Session& s, std::string_view body)
{
    const std::string text = CleanText(body, MaxChatLength);
    if (text.empty())
        return;
    ToMapPlayers(chars_.at(s.charIndex).map, "@* " + s.acc.name + " " + text + "~" + N(EmoteColour.r) + "~" +
                                                 N(EmoteColour.g) + "~" + N(EmoteColour.b) + "~0");
}

// ---------------------------------------------------------------------------------------------------
// Trade

void Game::OpenTrade(Session& s, std::size_t merchant)
{
    const Merchant& m = merchants_.at(merchant);
    s.merchant = merchant;
    Send(s, "LMS" + m.name);
    for (std::size_t entry = 0; entry < m.stock.size(); ++entry)
        Send(s, GoodsMessage(m, entry));
}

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
    if (!m || *entry < 1 || static_cast<std::size_t>(*entry) > m->stock.size())
        return;
    GoodsDef& goods = m->stock[static_cast<std::size_t>(*entry - 1)];
    const ObjectDef* obj = world_.Object(goods.obj);
    if (*amount > goods.amount) {
        Notice(s, m->name + " does not have that many.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    const long long cost = static_cast<long long>(obj->value) * *amount;
    if (cost > s.acc.credits) {
        Notice(s, "You cannot afford that.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    int slot = 0;
    if (AddToInventory(s.acc, goods.obj, *amount, slot, true) < *amount) {
        Notice(s, "You cannot carry that many.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    AddToInventory(s.acc, goods.obj, *amount, slot, false);
    s.acc.credits -= static_cast<std::int32_t>(cost);
    goods.amount -= *amount;
    SendSlot(s, slot);
    SendVitals(s);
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
    const InventoryItem item = s.acc.inventory[static_cast<std::size_t>(*slot - 1)];
    if (item.obj == 0 || *amount > item.amount)
        return;
    const ObjectDef* obj = world_.Object(item.obj);
    const long long earned = static_cast<long long>(obj->value) * *amount;
    if (s.acc.credits + earned > std::numeric_limits<std::int32_t>::max()) {
        Notice(s, "You cannot hold any more credits.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    RemoveFromSlot(s, *slot, *amount);
    s.acc.credits += static_cast<std::int32_t>(earned);
    SendVitals(s);
    const std::size_t merchant = static_cast<std::size_t>(m - merchants_.data());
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

// ---------------------------------------------------------------------------------------------------
// Arena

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
    s.arenaList.clear();
    Send(s, "LAS");
    for (const auto& [conn, other] : sessions_) {
        if (conn == s.conn || other.phase != Phase::InWorld || chars_.at(other.charIndex).map != world_.arenaMap)
            continue;
        s.arenaList.push_back(other.acc.name);
        Send(s, "SAS" + other.acc.name);
    }
    if (s.arenaList.empty())
        Notice(s, "Nobody else is in the arena yet.");
}

void Game::OnChallenge(Session& s, std::string_view body)
{
    const auto pos = ReadInteger(body);
    if (s.phase != Phase::InWorld || !pos || *pos < 1 || static_cast<std::size_t>(*pos) > s.arenaList.size())
        return;
    const std::string name = s.arenaList[static_cast<std::size_t>(*pos - 1)];
    Session* other = SessionByName(name);
    if (!other || other->phase != Phase::InWorld || chars_.at(other->charIndex).map != world_.arenaMap ||
        chars_.at(s.charIndex).map != world_.arenaMap) {
        Notice(s, name + " is no longer in the arena.");
        return;
    }
    Notice(s, "You challenge " + name + " to a duel. Face them and attack!", DuelColour.r, DuelColour.g, DuelColour.b,
           true);
    Notice(*other, s.acc.name + " challenges you to a duel!", DuelColour.r, DuelColour.g, DuelColour.b, true);
}

// ---------------------------------------------------------------------------------------------------
// Timer

void Game::Tick()
{
    for (auto& [index, c] : chars_) {
        if (!c.wander || random_() >= 0.4)
            continue;
        const int heading = std::clamp(1 + static_cast<int>(random_() * 6), 1, 6);
        const Cell target = StepFrom(c.at, heading);
        if (!CanEnter(c.map, target) || ExitAt(c.map, target) || HexDistance(target, c.home) > WanderRange)
            continue;
        MoveCharacter(c, target, heading, 0);
    }
    for (auto& [conn, s] : sessions_) {
        if (!s.sitting || s.phase != Phase::InWorld)
            continue;
        const int maxHp = StatsOf(s.acc).maxHp;
        if (s.acc.hp < maxHp) {
            s.acc.hp = std::min(maxHp, s.acc.hp + 2);
            SendVitals(s);
        }
    }
}

void Game::Shutdown()
{
    for (const auto& [conn, s] : sessions_)
        if (s.loggedIn && s.phase != Phase::Closing)
            Send(s, "!!The server is shutting down. Goodbye!");
    SaveAll();
}

void Game::SaveAll()
{
    for (auto& [conn, s] : sessions_)
        if (s.loggedIn)
            SaveAccount(s);
}

// ---------------------------------------------------------------------------------------------------
// World bookkeeping

int Game::AllocateIndex() const
{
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
    return it != maps_.end() && InLegalBand(c) && !it->second.def->file.Blocked(c) &&
           it->second.occupant[CellIndex(c)] == 0;
}

std::optional<Cell> Game::FindFreeCell(int map, Cell near) const
{
    if (!maps_.count(map))
        return std::nullopt;
    const Cell start{std::clamp(near.x, LegalMinX, LegalMaxX), std::clamp(near.y, LegalMinY, LegalMaxY)};
    std::vector<bool> seen(static_cast<std::size_t>(MapWidth * MapHeight), false);
    std::deque<Cell> queue{start};
    seen[CellIndex(start)] = true;
    // Nearest first: a breadth-first walk over the legal band, through blocked and occupied cells too.
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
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
    ToMapViewers(map, MakeCharMessage(c), c.conn);
}

void Game::Remove(Character& c)
{
    int& occupant = MapOf(c.map).occupant[CellIndex(c.at)];
    if (occupant == c.index)
        occupant = 0;
    ToMapViewers(c.map, "ERC" + N(c.index), c.conn);
}

void Game::MoveCharacter(Character& c, Cell to, int heading, ConnId except)
{
    MapState& m = MapOf(c.map);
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

// ---------------------------------------------------------------------------------------------------
// Player values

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

void Game::RemoveFromSlot(Session& s, int slot, int amount)
{
    InventoryItem& item = s.acc.inventory[static_cast<std::size_t>(slot - 1)];
    item.amount -= amount;
    const bool wasEquipped = item.equipped;
    if (item.amount <= 0)
        item = {};
    SendSlot(s, slot);
    if (wasEquipped && item.obj == 0) {
        Send(s, "REB");
        SendAttributes(s);
    }
}

int Game::RandomInt(int low, int high)
{
    if (high <= low)
        return low;
    return std::clamp(low + static_cast<int>(random_() * (high - low + 1)), low, high);
}

// ---------------------------------------------------------------------------------------------------
// Messages

void Game::Send(ConnId conn, std::string text)
{
    out_.push_back({conn, std::move(text), false});
}

void Game::Notice(const Session& s, const std::string& text, int r, int g, int b, bool bold)
{
    Send(s, "@" + CleanText(text, 280) + "~" + N(r) + "~" + N(g) + "~" + N(b) + "~" + (bold ? "1" : "0"));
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

void Game::SendVitals(const Session& s)
{
    const Stats st = StatsOf(s.acc);
    Send(s, "SMS" + N(st.maxHp) + "," + N(s.acc.hp) + "," + N(st.maxEnergy) + "," + N(st.maxEnergy) + "," +
                N(st.maxStamina) + "," + N(st.maxStamina) + "," + N(s.acc.credits));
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

void Game::SaveAccount(Session& s)
{
    Account* stored = accounts_.Find(s.acc.name);
    if (!stored)
        return;
    const auto c = chars_.find(s.charIndex);
    if (c != chars_.end()) {
        s.acc.map = c->second.map;
        s.acc.at = c->second.at;
    }
    *stored = s.acc;
    accounts_.Save();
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
    if (merchant >= merchants_.size() || entry >= merchants_[merchant].stock.size())
        return -1;
    return merchants_[merchant].stock[entry].amount;
}

} // namespace veyra::devserver
