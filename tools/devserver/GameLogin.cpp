// Accounts and login: the two handshake messages, the checks of a new character, entering the world and
// saving a player's account.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>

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

} // namespace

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

} // namespace veyra::devserver
