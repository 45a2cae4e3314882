// Accounts and login: the two handshake messages, the checks of a new character, entering the world and
// saving a player's account.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>
#include <memory>

#ifndef VEYRA_CLIENT_MAJOR
#define VEYRA_CLIENT_MAJOR 0
#endif
#ifndef VEYRA_CLIENT_MINOR
#define VEYRA_CLIENT_MINOR 2
#endif

namespace veyra::devserver {
namespace {

constexpr std::size_t MaxPasswordLength = 10;

// The connect dialog's rule for names and passwords: printable ASCII without * " / : < > ? \ |.
bool IsAllowedNameChar(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126)
        return false;
    return std::string_view("*\"/:<>?\\|").find(ch) == std::string_view::npos;
}

// The refusal of an invalid name in OnCreate lists these rules; change both together.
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

std::string UpdateYourClient()
{
    return "This server speaks with clients of version " + N(VEYRA_CLIENT_MAJOR) + "." + N(VEYRA_CLIENT_MINOR) +
           ". Please update your client.";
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
    if (!LoginAllowed(s, body.substr(0, body.find(','))))
        return;
    const auto f = SplitFields(body, ',');
    if (f.size() < 3) {
        Refuse(s, "Your client sent an incomplete login.", "login refused: incomplete message");
        return;
    }
    const std::string name(f.front());
    const std::string password = Join(f, 1, f.size() - 1, ',');
    const std::string shownName = CleanText(name, MaxNameLength);
    if (!IsSupportedVersion(f.back())) {
        Refuse(s, UpdateYourClient(), "login refused for " + shownName + ": client version " + CleanText(f.back(), 20));
        return;
    }
    auto acc = db_.Find(name);
    if (!acc) {
        Refuse(s, "There is no character named " + shownName + ".",
               "login refused for " + shownName + ": no such character");
        return;
    }
    // The check takes a deliberately long time and much memory: it runs on a worker, and the session
    // waits without holding up anyone else.
    s.phase = Phase::Checking;
    auto ok = std::make_shared<bool>(false);
    std::string hash = acc->passwordHash;
    workers_->Submit([ok, hash = std::move(hash), password] { *ok = VerifyPassword(hash, password); },
                     [this, conn = s.conn, name = std::move(acc->name), ok] { FinishLogin(conn, name, *ok); });
}

void Game::FinishLogin(ConnId conn, const std::string& name, bool passwordOk)
{
    const auto it = sessions_.find(conn);
    if (it == sessions_.end() || it->second.phase != Phase::Checking)
        return; // the connection closed meanwhile
    Session& s = it->second;
    s.phase = Phase::Login;
    if (!passwordOk) {
        Refuse(s, "Wrong password.", "login refused for " + name + ": wrong password");
        return;
    }
    if (SessionByName(name)) {
        Refuse(s, name + " is already playing.", "login refused for " + name + ": already online");
        return;
    }
    // Read again: while the password was checked, a session of the same account may have changed it and
    // left. Entering with the copy read before the check would bring back what that session gave away.
    const auto acc = db_.Find(name);
    if (!acc) {
        Refuse(s, "There is no character named " + name + ".", "login refused for " + name + ": no such character");
        return;
    }
    Log("connection " + N(s.conn) + ": " + name + " logged in");
    Enter(s, *acc);
}

void Game::OnCreate(Session& s, std::string_view body)
{
    // name,password,body,appearance,version; the password may hold commas.
    if (!LoginAllowed(s, body.substr(0, body.find(','))))
        return;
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
        Refuse(s, UpdateYourClient(), "creation refused for " + shownName + ": client version " + CleanText(f.back(), 20));
        return;
    }
    if (f.size() > 5) {
        // A comma in the name or the password: the message cannot say where the name ends, and a name
        // cut at the wrong comma could never log in as the player typed it.
        Refuse(s, "Names and passwords of new characters may not contain a comma. Please choose others.",
               "creation refused for " + shownName + ": a comma in the name or password");
        return;
    }
    if (!IsValidName(name)) {
        Refuse(s,
               "Invalid name. Names have 1 to 30 plain ASCII characters, none of * \" / : < > ? \\ | , ~ and no "
               "blanks at either end.",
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
    if (db_.Find(name)) {
        Refuse(s, "The name " + name + " is already taken.", "creation refused for " + name + ": name taken");
        return;
    }
    Account acc;
    acc.name = name;
    acc.race = *race;
    acc.body = world_.bodies[static_cast<std::size_t>(*race - 1)];
    acc.colour = appearance;
    acc.credits = StartCredits;
    const Stats st = StatsOf(acc);
    acc.hp = st.maxHp;
    acc.energy = st.maxEnergy;
    acc.stamina = st.maxStamina;
    s.phase = Phase::Checking;
    auto account = std::make_shared<Account>(std::move(acc));
    workers_->Submit([account, password] { account->passwordHash = HashPassword(password); },
                     [this, conn = s.conn, account] { FinishCreate(conn, std::move(*account)); });
}

void Game::FinishCreate(ConnId conn, Account acc)
{
    const auto it = sessions_.find(conn);
    if (it == sessions_.end() || it->second.phase != Phase::Checking)
        return;
    Session& s = it->second;
    s.phase = Phase::Login;
    if (acc.passwordHash.empty()) {
        Refuse(s, "The server could not create your character. Please try again.",
               "creation failed for " + acc.name + ": password hashing failed");
        return;
    }
    // Another connection may have made the same name while the password was hashed.
    if (!db_.Insert(acc)) {
        Refuse(s, "The name " + acc.name + " is already taken.", "creation refused for " + acc.name + ": name taken");
        return;
    }
    Log("connection " + N(s.conn) + ": new character " + acc.name);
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
    const Stats st = StatsOf(acc);
    if (acc.hp < 1 || acc.hp > st.maxHp)
        acc.hp = st.maxHp;
    if (acc.energy < 0 || acc.energy > st.maxEnergy)
        acc.energy = st.maxEnergy;
    if (acc.stamina < 0 || acc.stamina > st.maxStamina)
        acc.stamina = st.maxStamina;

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
    SaveAccount(s);
    std::vector<std::string> heldBack;
    heldBack.swap(s.heldBack);
    for (const std::string& message : heldBack)
        Receive(s.conn, message);
}

bool Game::SaveAccount(Session& s)
{
    const auto c = chars_.find(s.charIndex);
    if (c != chars_.end()) {
        s.acc.map = c->second.map;
        s.acc.at = c->second.at;
    }
    s.positionDirty = false;
    return db_.Save(s.acc);
}

bool Game::SaveAccountAndGround(Session& s, int map, Cell at)
{
    // Both or neither: an object is never stored both held and on the ground, nor in neither place.
    const GroundItem& g = MapOf(map).ground[CellIndex(at)];
    Database::Transaction t(db_);
    return SaveAccount(s) && db_.SaveGround({map, at, g.obj, g.amount}) && t.Commit();
}

} // namespace veyra::devserver
