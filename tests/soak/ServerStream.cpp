/*
 * Builds a repeatable stream of server messages for a soak test and checks, window by window, that
 * the client ended up with the state each message describes. MakeStream drives a Generator that
 * keeps its own model of characters, occupied cells, objects and the lock. For every message it
 * appends the wire text to bytes and an Expectation to expected, and it closes each window of 4 to
 * 12 message slots with a numbered chat line. PrepareWorld writes body and Grh data whose frame
 * numbers come from BodyGrh, so the checks can compare plain numbers. StreamChecker stands in for
 * the windows: its window methods record calls, and each chat line, which must arrive in stream
 * order, makes it check the whole window and clear what it recorded.
 */
#include "ServerStream.h"

#include "audio/Audio.h"
#include "net/Framing.h"
#include "net/Protocol.h"
#include "world/GrhTable.h"
#include "world/Player.h"
#include "world/World.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace veyra::soak {
namespace {

// The position of a word is its word number in BodyGrh. Walk is 0, Stand is 6 and PSI is 9, the
// numbers Check uses.
constexpr std::array<const char*, 10> ActionWords = {"Walk", "Pickup", "Manip", "Hit", "Die",
                                                    "Sit",  "Stand",  "Shoot", "Fist", "PSI"};
// Object and body frames are drawn from 1 to this value, and PrepareWorld defines exactly these
// Grh numbers.
constexpr int StreamLastGrh = 800;
// The generator's first character gets index 1 + 0 = 1, so this is the user's index.
constexpr std::int16_t UserIndex = 1;
constexpr int StreamLastObject = 400;

// Names hold what the wire allows inside a field: spaces, the chat separator, anything but a comma.
constexpr std::array<const char*, 12> ItemNames = {
    "Rifle",       "Laser pistol",  "Med kit",          "Ration pack",   "Kevlar vest", "Riot shield",
    "Combat helm", "Psi amplifier", "Stim (small)",     "Ammo clip x20", "Data chip",   "Map ~ old town & docks"};
// Names taken whole, commas and all.
constexpr std::array<const char*, 4> MerchantNames = {"Bob, the trader", "Mara's Supplies", "Old Kess, scrap, parts",
                                                     "Depot 7"};
// Anna appears twice so the arena list receives a repeated name, and one name holds a comma.
constexpr std::array<const char*, 6> ArenaNames = {"Anna", "Grim-Jo", "Ka'tar", "Vex ~ 2", "Lee, Jr.", "Anna"};

// The selection of a slot whose display was not updated in the current window.
constexpr int NotCalled = -1;

// The kinds whose handler makes one call to the windows (the chat line closes each window).
bool ReachesWindows(Kind kind)
{
    // AppendChatLine compares call counts only for these kinds. The others, such as moves, sounds,
    // levels and the lock, change state without a window call.
    switch (kind) {
    case Kind::MapName:
    case Kind::MessageBox:
    case Kind::InventorySlot:
    case Kind::RefreshEquipment:
    case Kind::QuickUse:
    case Kind::Vitals:
    case Kind::OpenMerchant:
    case Kind::MerchantGoods:
    case Kind::OpenArena:
    case Kind::ArenaName:
        return true;
    default:
        return false;
    }
}

// splitmix64: the same stream on every machine for a given seed.
class Rng {
public:
    // The seed becomes the whole state, so equal seeds give equal streams.
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    // The state advances by a fixed step before it is mixed, so even the first output differs from
    // the bare seed.
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included, and high must not be below low. Range(4, 12) takes Next() modulo 9
    // and adds 4, giving 4 to 12.
    int Range(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1)); }

private:
    std::uint64_t state_;
};

// Turns 1-based map coordinates into a row-major index: (1, 1) gives 0, (2, 1) gives 1 and (1, 2)
// gives MapWidth.
std::size_t CellOf(int x, int y)
{
    return static_cast<std::size_t>((y - 1) * MapWidth + (x - 1));
}

// Characters are kept inside this band, while objects may lie anywhere on the map.
bool InBand(int x, int y)
{
    return x >= LegalMinX && x <= LegalMaxX && y >= LegalMinY && y <= LegalMaxY;
}

std::string CodeText(const std::array<char, 8>& code)
{
    // A code whose first byte is zero reads as no code at all; otherwise all eight characters are
    // sent.
    return code[0] == 0 ? std::string() : std::string(code.data(), code.size());
}

// What the generator believes the client holds, advanced message by message.
class Generator {
public:
    // Character indexes are spread over 1 to MaxChars - 1, the multiplication coming before the
    // division. Every character starts inactive at (0, 0) until Setup places it.
    Generator(StreamData& out, int characters, std::uint32_t seed) : out_(out), rng_(seed)
    {
        for (int i = 0; i < characters; ++i)
            chars_.push_back({static_cast<std::int16_t>(1 + i * (MaxChars - 1) / std::max(characters, 1)), 0, 0, false});
    }

    // Must run once before any Window. It places every character on a free cell, announces the
    // first one as the user with SUC, and closes window 0.
    void Setup()
    {
        for (Char& c : chars_) {
            const auto cell = FreeCell();
            MakeCharacter(c, cell.first, cell.second);
        }
        const Char& user = chars_[0];
        Expectation e{Kind::UserChar};
        e.index = user.index;
        e.x = user.x;
        e.y = user.y;
        Emit("SUC" + std::to_string(user.index), e);
        CloseWindow();
    }

    // A slot may fail because its entity is already touched or a move has nowhere to go. After 20
    // failed attempts the slot stays empty, so a window can hold fewer messages than length.
    void Window()
    {
        touched_.clear();
        const int length = rng_.Range(4, 12);
        for (int n = 0; n < length; ++n) {
            for (int attempt = 0; attempt < 20; ++attempt)
                if (OneMessage())
                    break;
        }
        CloseWindow();
    }

    // Counts every expectation, chat lines included.
    std::size_t Messages() const { return out_.expected.size(); }

private:
    struct Char {
        std::int16_t index;
        std::int16_t x;
        std::int16_t y;
        bool active;
    };

    // Text and expectation are appended together, so expected[p] always describes the p-th message
    // in bytes, and sent keeps a count per kind.
    void Emit(const std::string& text, const Expectation& e)
    {
        out_.bytes.append(text);
        out_.bytes.push_back(MessageTerminator);
        out_.expected.push_back(e);
        ++out_.sent[static_cast<std::size_t>(e.kind)];
    }

    // The chat line's own position is recorded in windowEnds. For window 300 the text is
    // @#300~44~128~255~0: 300 % 256 = 44 and 300 % 2 = 0.
    void CloseWindow()
    {
        const std::size_t window = out_.windowEnds.size();
        Expectation e{Kind::Chat};
        e.index = static_cast<std::int32_t>(window);
        out_.windowEnds.push_back(out_.expected.size());
        Emit("@#" + std::to_string(window) + "~" + std::to_string(window % 256) + "~128~255~" +
                 std::to_string(window % 2),
             e);
    }

    // Marks an entity (a character, a cell's object, one of the single values) as used in this window.
    bool Touch(int entity)
    {
        // Checks run only at the end of a window, so a second message about the same entity would
        // hide the first one's effect. Keeping one message per entity lets each check see its own
        // message's result. Objects use 100000 plus the cell, single values 200000 and up,
        // inventory slots 300000 plus the slot and goods entries 400000 plus the entry.
        if (std::find(touched_.begin(), touched_.end(), entity) != touched_.end())
            return false;
        touched_.push_back(entity);
        return true;
    }

    std::pair<int, int> FreeCell()
    {
        // Draws until it finds an empty cell inside the band, and never returns if every such cell
        // is taken.
        for (;;) {
            const int x = rng_.Range(LegalMinX, LegalMaxX);
            const int y = rng_.Range(LegalMinY, LegalMaxY);
            if (occupant_[CellOf(x, y)] == 0)
                return {x, y};
        }
    }

    std::array<char, 8> RandomCode()
    {
        std::array<char, 8> code{};
        // Half of the codes are all zero, which CodeText sends as no code. The rest have four
        // two-digit parts from 01 to 11, such as 0711.
        if (rng_.Range(0, 1) == 0)
            return code;
        for (int part = 0; part < 4; ++part) {
            const int value = rng_.Range(1, 11);
            code[static_cast<std::size_t>(part * 2)] = static_cast<char>('0' + value / 10);
            code[static_cast<std::size_t>(part * 2 + 1)] = static_cast<char>('0' + value % 10);
        }
        return code;
    }

    Char* PickChar(bool active, bool allowUser)
    {
        // Touch runs only after the state and user tests pass, so a character turned down is not
        // marked used. After eight misses there is no pick.
        for (int attempt = 0; attempt < 8; ++attempt) {
            Char& c = chars_[static_cast<std::size_t>(rng_.Range(0, static_cast<int>(chars_.size()) - 1))];
            if (c.active == active && (allowUser || c.index != UserIndex) && Touch(c.index))
                return &c;
        }
        return nullptr;
    }

    // Serves only inactive characters, whose old cell is already free. The heading goes out as the
    // last field, and the expectation keeps it in small for the heading check.
    void MakeCharacter(Char& c, int x, int y)
    {
        Expectation e{Kind::MakeChar};
        e.index = c.index;
        e.x = static_cast<std::int16_t>(x);
        e.y = static_cast<std::int16_t>(y);
        e.a = static_cast<std::int16_t>(rng_.Range(1, StreamBodies));
        e.small = static_cast<std::uint8_t>(rng_.Range(1, 6));
        e.code = RandomCode();
        Emit("MAC" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(c.index) + "," +
                 std::to_string(e.a) + "," + CodeText(e.code) + "," + std::to_string(e.small),
             e);
        c.x = e.x;
        c.y = e.y;
        c.active = true;
        occupant_[CellOf(x, y)] = c.index;
    }

    // The shares follow a busy map: most traffic is characters stepping and acting; characters
    // appear, vanish or change their looks far less often; objects come and go; the player's own values
    // (vitals in a fight above all, then inventory slots) are about a tenth; the rest is rare.
    bool OneMessage()
    {
        // The roll splits a thousand: moves take 520 of them (52%), actions 110, vitals 40 and
        // inventory slots 30.
        const int roll = rng_.Range(0, 999);
        if (roll < 520)
            return Move();
        if (roll < 630)
            return Action();
        if (roll < 640)
            return Change();
        if (roll < 655)
            return Respawn();
        if (roll < 670)
            return Erase();
        if (roll < 750)
            return DropObject();
        if (roll < 805)
            return PickUpObject();
        if (roll < 845)
            return PlaceUser();
        if (roll < 855)
            return MapName();
        if (roll < 860)
            return Box();
        if (roll < 870)
            return UserNumber();
        if (roll < 880)
            return Music();
        if (roll < 890)
            return Ambient();
        if (roll < 930)
            return Vitals();
        if (roll < 960)
            return InventorySlot();
        if (roll < 968)
            return Levels();
        if (roll < 974)
            return Attributes();
        if (roll < 979)
            return RefreshEquipment();
        if (roll < 983)
            return QuickUse();
        if (roll < 987)
            return Lock();
        if (roll < 989)
            return OpenMerchant();
        if (roll < 995)
            return MerchantGoods();
        if (roll < 996)
            return OpenArena();
        return ArenaName();
    }

    bool Move()
    {
        Char* c = PickChar(true, false);
        if (c == nullptr)
            return false;
        const int dx = rng_.Range(-1, 1);
        const int dy = rng_.Range(-1, 1);
        const int x = c->x + dx;
        const int y = c->y + dy;
        // A rejected step returns false so Window tries again. The character is already marked
        // used, so it gets no other message in this window.
        if ((dx == 0 && dy == 0) || !InBand(x, y) || occupant_[CellOf(x, y)] != 0)
            return false;
        Expectation e{Kind::MoveChar};
        e.index = c->index;
        e.x = static_cast<std::int16_t>(x);
        e.y = static_cast<std::int16_t>(y);
        // The old cell goes into a and b so the check can see that it has been left.
        e.a = c->x;
        e.b = c->y;
        // The heading field is random and left unchecked.
        Emit("MOC" + std::to_string(c->index) + "," + std::to_string(rng_.Range(1, 6)) + "," + std::to_string(x) +
                 "," + std::to_string(y),
             e);
        // The old cell is cleared before the new one is set, keeping one cell per character in
        // occupant_.
        occupant_[CellOf(c->x, c->y)] = 0;
        occupant_[CellOf(x, y)] = c->index;
        c->x = e.x;
        c->y = e.y;
        return true;
    }

    bool Action()
    {
        // Unlike a move, an action or a change of looks may target the user.
        Char* c = PickChar(true, true);
        if (c == nullptr)
            return false;
        Expectation e{Kind::CharAction};
        e.index = c->index;
        e.small = static_cast<std::uint8_t>(rng_.Range(1, 10));
        Emit("SCA" + std::to_string(c->index) + "," + std::to_string(e.small), e);
        return true;
    }

    bool Change()
    {
        Char* c = PickChar(true, true);
        if (c == nullptr)
            return false;
        Expectation e{Kind::ChangeChar};
        e.index = c->index;
        e.a = static_cast<std::int16_t>(rng_.Range(1, StreamBodies));
        e.code = RandomCode();
        e.small = static_cast<std::uint8_t>(rng_.Range(1, 6));
        Emit("CHC" + std::to_string(c->index) + "," + std::to_string(e.a) + "," + CodeText(e.code) + "," +
                 std::to_string(e.small),
             e);
        return true;
    }

    bool Respawn()
    {
        // Brings back a character that was erased in an earlier window, never the user.
        Char* c = PickChar(false, false);
        if (c == nullptr)
            return false;
        const auto cell = FreeCell();
        MakeCharacter(*c, cell.first, cell.second);
        return true;
    }

    bool Erase()
    {
        Char* c = PickChar(true, false);
        if (c == nullptr)
            return false;
        Expectation e{Kind::EraseChar};
        e.index = c->index;
        // The old cell is kept so the check can see that it no longer names the character.
        e.x = c->x;
        e.y = c->y;
        Emit("ERC" + std::to_string(c->index), e);
        occupant_[CellOf(c->x, c->y)] = 0;
        c->active = false;
        return true;
    }

    bool DropObject()
    {
        const int x = rng_.Range(1, MapWidth);
        const int y = rng_.Range(1, MapHeight);
        // Drops and pick-ups share the cell's entity, so a cell gets at most one object message
        // per window.
        if (!Touch(100000 + static_cast<int>(CellOf(x, y))))
            return false;
        Expectation e{Kind::MakeObject};
        e.index = static_cast<std::int16_t>(rng_.Range(1, StreamLastGrh));
        e.x = static_cast<std::int16_t>(x);
        e.y = static_cast<std::int16_t>(y);
        e.code = RandomCode();
        Emit("MOB" + std::to_string(e.index) + "," + CodeText(e.code) + "," + std::to_string(x) + "," +
                 std::to_string(y),
             e);
        objects_[CellOf(x, y)] = true;
        return true;
    }

    bool PickUpObject()
    {
        const int x = rng_.Range(1, MapWidth);
        const int y = rng_.Range(1, MapHeight);
        // The object test comes first, so Touch marks only cells that really hold an object.
        if (!objects_[CellOf(x, y)] || !Touch(100000 + static_cast<int>(CellOf(x, y))))
            return false;
        Expectation e{Kind::EraseObject};
        e.x = static_cast<std::int16_t>(x);
        e.y = static_cast<std::int16_t>(y);
        Emit("EOB" + std::to_string(x) + "," + std::to_string(y), e);
        objects_[CellOf(x, y)] = false;
        return true;
    }

    bool PlaceUser()
    {
        Char& user = chars_[0];
        // This shares the user's entity with actions and changes, so the user is moved by only one
        // of them per window.
        if (!Touch(user.index))
            return false;
        // The user's current cell is occupied, so the new cell always differs from the old one,
        // which the check expects to be left.
        const auto cell = FreeCell();
        Expectation e{Kind::PlaceUser};
        e.x = static_cast<std::int16_t>(cell.first);
        e.y = static_cast<std::int16_t>(cell.second);
        e.a = user.x;
        e.b = user.y;
        Emit("SUP" + std::to_string(cell.first) + "," + std::to_string(cell.second), e);
        occupant_[CellOf(user.x, user.y)] = 0;
        occupant_[CellOf(cell.first, cell.second)] = user.index;
        user.x = e.x;
        user.y = e.y;
        return true;
    }

    bool MapName()
    {
        if (!Touch(200000))
            return false;
        Expectation e{Kind::MapName};
        // The name's position in mapNames lets the checker compare the exact text.
        e.index = static_cast<std::int32_t>(out_.mapNames.size());
        // Names may hold any separator: the whole body is the name.
        out_.mapNames.push_back("Ridge " + std::to_string(rng_.Range(1, 99)) + ", north-west ~ of town");
        Emit("SMN" + out_.mapNames.back(), e);
        return true;
    }

    bool Box()
    {
        if (!Touch(200001))
            return false;
        Expectation e{Kind::MessageBox};
        e.index = static_cast<std::int32_t>(out_.boxTexts.size());
        out_.boxTexts.push_back("The arena opens in " + std::to_string(rng_.Range(1, 60)) + " minutes.");
        // Both prefixes carry the same text, and only the text after them is expected.
        Emit((rng_.Range(0, 1) == 0 ? "!" : "!!") + out_.boxTexts.back(), e);
        return true;
    }

    bool UserNumber()
    {
        if (!Touch(200002))
            return false;
        Expectation e{Kind::UserNumber};
        e.index = static_cast<std::int16_t>(rng_.Range(1, 32000));
        Emit("SUI" + std::to_string(e.index), e);
        return true;
    }

    bool Music()
    {
        if (!Touch(200003))
            return false;
        Expectation e{Kind::Music};
        e.small = static_cast<std::uint8_t>(rng_.Range(1, 4));
        e.a = static_cast<std::int16_t>(rng_.Range(1, 9));
        e.b = static_cast<std::int16_t>(rng_.Range(1, 9));
        e.c = static_cast<std::int16_t>(rng_.Range(1, 9));
        Emit("SMG" + std::to_string(e.small) + "-" + std::to_string(e.a) + "-" + std::to_string(e.b) + "-" +
                 std::to_string(e.c),
             e);
        return true;
    }

    bool Ambient()
    {
        if (!Touch(200004))
            return false;
        Expectation e{Kind::Ambient};
        e.index = static_cast<std::int16_t>(rng_.Range(0, 100));
        e.a = static_cast<std::int16_t>(rng_.Range(1, 20));
        e.b = static_cast<std::int16_t>(rng_.Range(1, 20));
        e.c = static_cast<std::int16_t>(rng_.Range(1, 20));
        Emit("SWG" + std::to_string(e.index) + "-" + std::to_string(e.a) + "-" + std::to_string(e.b) + "-" +
                 std::to_string(e.c),
             e);
        return true;
    }

    // Appends the values to the numbers table and answers where they start.
    std::int32_t Numbers(std::initializer_list<std::int32_t> values)
    {
        // CheckPlayer reads numbers[index + i] in this order, so the order given here must match
        // its reading.
        const auto at = static_cast<std::int32_t>(out_.numbers.size());
        out_.numbers.insert(out_.numbers.end(), values);
        return at;
    }

    static std::string Join(std::initializer_list<std::string> fields)
    {
        // Fields go in unescaped, so names with commas reach the wire as they are.
        std::string text;
        for (const std::string& field : fields) {
            if (!text.empty())
                text.push_back(',');
            text += field;
        }
        return text;
    }

    bool InventorySlot()
    {
        const int slot = rng_.Range(1, MAX_INVENTORY_SLOTS);
        if (!Touch(300000 + slot))
            return false;
        Expectation e{Kind::InventorySlot};
        e.small = static_cast<std::uint8_t>(slot);
        // A slot emptied (used up, dropped, sold) now and then; otherwise an object in it.
        const bool empty = rng_.Range(0, 6) == 0;
        const int objIndex = empty ? 0 : rng_.Range(1, StreamLastObject);
        const int kind = empty ? 0 : rng_.Range(1, 12);
        // Only kinds from OBJTYPE_WEAPON to OBJTYPE_HELM are ever equipped, and those only one
        // time in three.
        const int equipped = kind >= OBJTYPE_WEAPON && kind <= OBJTYPE_HELM && rng_.Range(0, 2) == 0 ? 1 : 0;
        const int amount = empty ? 0 : (rng_.Range(0, 3) == 0 ? rng_.Range(2, 30000) : 1);
        const int value = empty ? 0 : rng_.Range(1, 2000000); // wider than 16 bits
        const int grh = empty ? 0 : rng_.Range(1, StreamLastGrh);
        const int select = rng_.Range(0, 4) == 0 ? 1 : 0;
        if (!empty)
            e.code = RandomCode();
        // The table order differs from the wire order, where the name follows the object and the
        // code comes before the selection; CheckPlayer follows the table.
        e.index = Numbers({objIndex, amount, value, kind, equipped, grh, select});
        Emit("SIS" + Join({std::to_string(slot), std::to_string(objIndex), ItemName(objIndex), std::to_string(amount),
                           std::to_string(value), std::to_string(kind), std::to_string(equipped),
                           std::to_string(grh), CodeText(e.code), std::to_string(select)}),
             e);
        return true;
    }

    bool RefreshEquipment()
    {
        if (!Touch(200010))
            return false;
        Emit("REB", Expectation{Kind::RefreshEquipment});
        return true;
    }

    bool QuickUse()
    {
        if (!Touch(200011))
            return false;
        Expectation e{Kind::QuickUse};
        // 0 clears a key's choice.
        const auto choice = [&] { return static_cast<std::int16_t>(rng_.Range(0, 3) == 0 ? 0 : rng_.Range(1, 20)); };
        // The four choices are kept in key order, F1 to F4, as the check compares them.
        e.x = choice();
        e.y = choice();
        e.a = choice();
        e.b = choice();
        Emit("SQO" + Join({std::to_string(e.x), std::to_string(e.y), std::to_string(e.a), std::to_string(e.b)}), e);
        return true;
    }

    bool Vitals()
    {
        if (!Touch(200012))
            return false;
        Expectation e{Kind::Vitals};
        const int maxHp = rng_.Range(20, 2500);
        const int maxEnergy = rng_.Range(0, 800);
        const int maxStamina = rng_.Range(10, 400);
        // A dead player's health, an exhausted one's stamina: 0 is common in a fight.
        const int hp = rng_.Range(0, 5) == 0 ? 0 : rng_.Range(1, maxHp);
        const int energy = rng_.Range(0, maxEnergy);
        const int stamina = rng_.Range(0, maxStamina);
        // One time in ten the credits are large, up to 2000000000, which still fits in 32 bits.
        const int credits = rng_.Range(0, 9) == 0 ? rng_.Range(0, 2000000000) : rng_.Range(0, 50000);
        e.index = Numbers({maxHp, hp, maxEnergy, energy, maxStamina, stamina, credits});
        Emit("SMS" + Join({std::to_string(maxHp), std::to_string(hp), std::to_string(maxEnergy), std::to_string(energy),
                           std::to_string(maxStamina), std::to_string(stamina), std::to_string(credits)}),
             e);
        return true;
    }

    std::string ExperienceText(int level)
    {
        // Level 3 gives 100 * 9 + 100 = 1000, so the text reads like 417/1000.
        const int next = 100 * level * level + 100;
        return std::to_string(rng_.Range(0, next - 1)) + "/" + std::to_string(next);
    }

    bool Levels()
    {
        if (!Touch(200013))
            return false;
        Expectation e{Kind::Levels};
        const int main = rng_.Range(1, 60);
        const int fighting = rng_.Range(1, 60);
        const int tech = rng_.Range(1, 60);
        const int psionics = rng_.Range(0, 2) == 0 ? rng_.Range(1, 40) : 0; // most players have none
        // The offset into experience is taken before the four texts are added, and it is stored as
        // the fifth number for CheckPlayer.
        const auto first = static_cast<std::int32_t>(out_.experience.size());
        for (const int level : {main, fighting, tech, psionics})
            out_.experience.push_back(level == 0 ? "0" : ExperienceText(level));
        e.index = Numbers({main, fighting, tech, psionics, first});
        const auto& x = out_.experience;
        const auto at = static_cast<std::size_t>(first);
        Emit("SLS" + Join({std::to_string(main), x[at], std::to_string(fighting), x[at + 1], std::to_string(tech),
                           x[at + 2], std::to_string(psionics), x[at + 3]}),
             e);
        return true;
    }

    bool Attributes()
    {
        if (!Touch(200014))
            return false;
        Expectation e{Kind::Attributes};
        const int maxHit = rng_.Range(2, 90);
        const int minHit = rng_.Range(1, maxHit);
        // The arguments of a braced list are evaluated from left to right, so the draws happen in
        // this order and the stream stays the same for a seed.
        e.index = Numbers({maxHit, minHit, rng_.Range(0, 150), rng_.Range(1, 40), rng_.Range(1, 40), rng_.Range(1, 40),
                           rng_.Range(1, 40), rng_.Range(1, 40), rng_.Range(1, 40)});
        std::string text = "SGS";
        // The text is built from the table itself, so the wire and the table cannot differ.
        for (int n = 0; n < 9; ++n)
            text += (n == 0 ? "" : ",") + std::to_string(out_.numbers[static_cast<std::size_t>(e.index + n)]);
        Emit(text, e);
        return true;
    }

    // The server locks the player (a trade, a cut scene) and frees it again.
    bool Lock()
    {
        if (!Touch(200015))
            return false;
        // Each lock message flips the state, so SLK alternates 1, 0, 1 from the start of the
        // stream.
        locked_ = !locked_;
        Expectation e{Kind::Lock};
        e.small = locked_ ? 1 : 0;
        Emit("SLK" + std::to_string(e.small), e);
        return true;
    }

    bool OpenMerchant()
    {
        if (!Touch(200016))
            return false;
        Expectation e{Kind::OpenMerchant};
        e.index = rng_.Range(0, static_cast<int>(MerchantNames.size()) - 1);
        Emit("LMS" + std::string(MerchantNames[static_cast<std::size_t>(e.index)]), e);
        return true;
    }

    bool MerchantGoods()
    {
        const int entry = rng_.Range(1, MAX_INVENTORY_SLOTS);
        if (!Touch(400000 + entry))
            return false;
        Expectation e{Kind::MerchantGoods};
        e.small = static_cast<std::uint8_t>(entry);
        const int amount = rng_.Range(1, 500);
        const int objIndex = rng_.Range(1, StreamLastObject);
        const int price = rng_.Range(1, 250000);
        const int grh = rng_.Range(1, StreamLastGrh);
        e.code = RandomCode();
        // The table holds amount, object, price and frame, the order CheckPlayer reads.
        e.index = Numbers({amount, objIndex, price, grh});
        Emit("SBS" + Join({std::to_string(entry), std::to_string(amount), std::to_string(objIndex), ItemName(objIndex),
                           std::to_string(price), std::to_string(grh), CodeText(e.code)}),
             e);
        return true;
    }

    bool OpenArena()
    {
        if (!Touch(200017))
            return false;
        Emit("LAS", Expectation{Kind::OpenArena});
        return true;
    }

    // The arena list only grows; the same name may come twice.
    bool ArenaName()
    {
        if (!Touch(200018))
            return false;
        Expectation e{Kind::ArenaName};
        e.index = rng_.Range(0, static_cast<int>(ArenaNames.size()) - 1);
        Emit("SAS" + std::string(ArenaNames[static_cast<std::size_t>(e.index)]), e);
        return true;
    }

    // The generator writes straight into the caller's StreamData, which must outlive it.
    StreamData& out_;
    Rng rng_;
    std::vector<Char> chars_;
    // Holds the index of the character on each cell, or 0 when the cell is free.
    std::array<std::int16_t, MapWidth * MapHeight> occupant_{};
    std::array<bool, MapWidth * MapHeight> objects_{};
    // The entities used in the current window, cleared at the start of each window.
    std::vector<int> touched_;
    bool locked_ = false;
};

} // namespace

const char* KindName(Kind kind)
{
    // The names must follow the order of Kind, one per kind up to KindCount.
    static constexpr std::array<const char*, KindCount> names = {
        "chat line (@)",     "make character (MAC)", "erase character (ERC)", "move character (MOC)",
        "change body (CHC)", "action (SCA)",         "make object (MOB)",     "erase object (EOB)",
        "place user (SUP)",  "user character (SUC)", "map name (SMN)",        "message box (!)",
        "user number (SUI)", "music (SMG)",          "ambient sounds (SWG)",  "inventory slot (SIS)",
        "refresh equipment (REB)", "quick-use choices (SQO)", "vitals (SMS)", "levels (SLS)", "attributes (SGS)",
        "lock (SLK)",        "open merchant (LMS)",  "merchant goods (SBS)",  "open arena (LAS)",
        "arena name (SAS)"};
    return names[static_cast<std::size_t>(kind)];
}

std::string ItemName(int objIndex)
{
    // Zero or a negative index is an empty slot and gets no name; others cycle through the list,
    // so object 13 is named Laser pistol.
    return objIndex <= 0 ? std::string() : ItemNames[static_cast<std::size_t>(objIndex) % ItemNames.size()];
}

std::string MerchantName(int n)
{
    return MerchantNames[static_cast<std::size_t>(n) % MerchantNames.size()];
}

std::string ArenaPlayerName(int n)
{
    return ArenaNames[static_cast<std::size_t>(n) % ArenaNames.size()];
}

int BodyGrh(int body, int word, int heading)
{
    // Body 3 with word 9 and heading 6 gives 396. Numbers stay distinct while word and heading are
    // below 10.
    return body * 100 + word * 10 + heading;
}

StreamData MakeStream(std::size_t messages, int characters, std::uint32_t seed)
{
    StreamData out;
    out.bytes.reserve(messages * 22);
    out.expected.reserve(messages + 16);
    out.windowEnds.reserve(messages / 4 + 2);
    Generator generator(out, characters, seed);
    generator.Setup();
    // Windows are never cut short, so the stream may hold more messages than asked for and always
    // ends with a chat line.
    while (generator.Messages() < messages)
        generator.Window();
    return out;
}

void PrepareWorld(World& world, const std::string& folder)
{
    std::string body;
    // Each body gets a [BODYb] section with keys such as Walk1; for body 1 that key holds
    // BodyGrh(1, 0, 1) = 101.
    for (int b = 1; b <= StreamBodies; ++b) {
        body += "[BODY" + std::to_string(b) + "]\r\n";
        for (int h = 1; h <= 6; ++h)
            for (int w = 0; w < static_cast<int>(ActionWords.size()); ++w)
                body += std::string(ActionWords[static_cast<std::size_t>(w)]) + std::to_string(h) + "=" +
                        std::to_string(BodyGrh(b, w, h)) + "\r\n";
    }
    // Binary mode keeps the CRLF line ends. The temporary stream is closed at the end of the
    // statement, before SetFile names the file.
    std::ofstream(folder + "Body.dat", std::ios::binary) << body;
    world.Bodies.SetFile(folder + "Body.dat");

    // Every Grh a body or an object names is a still frame of sheet 1.
    std::string dat(10, '\0');
    // Writes a 16-bit value low byte first, so 300 gives the bytes 0x2C and 0x01.
    auto word = [&](int v) {
        dat.push_back(static_cast<char>(v & 0xFF));
        dat.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    for (int grh = 1; grh <= StreamLastGrh; ++grh)
        for (int v : {grh, 1, 1, 0, 0, 50, 50})
            word(v);
    // A final zero value follows the last record.
    word(0);
    ParseGrhData(world.Grh, dat, StreamLastGrh);
}

// All five objects are held by reference and must outlive the checker.
StreamChecker::StreamChecker(const StreamData& stream, const World& world, const ProtocolState& protocol,
                             const Audio& audio, const Player& player)
    : stream_(stream), world_(world), protocol_(protocol), audio_(audio), player_(player)
{
    ClearWindowCalls();
}

// Resets everything recorded during a window, so no check can be met by a call from an earlier
// window. Slots go back to NotCalled and goods entries to not given.
void StreamChecker::ClearWindowCalls()
{
    calls_ = {};
    slotSelect_.fill(NotCalled);
    for (Goods& g : goods_)
        g.given = false;
    arenaNames_.clear();
    arenaNamesChecked_ = 0;
}

void StreamChecker::ShowMessageBox(const std::string& text)
{
    Called(Kind::MessageBox);
    lastBoxText_ = text;
}

void StreamChecker::SetMapName(const std::string& name)
{
    Called(Kind::MapName);
    lastMapName_ = name;
}

// A slot outside the inventory is a failure, reported at the window's first message because the
// handled message's own position is not known here.
void StreamChecker::UpdateInventorySlotDisplay(int slot, int selectIt)
{
    Called(Kind::InventorySlot);
    if (UserInventory::Contains(slot))
        slotSelect_[static_cast<std::size_t>(slot)] = selectIt;
    else
        Fail(nextPosition_, "inventory display of slot " + std::to_string(slot));
}

void StreamChecker::RefreshEquipmentLists()
{
    Called(Kind::RefreshEquipment);
}

void StreamChecker::SetQuickUseChoices(const std::array<int, 4>& choices)
{
    Called(Kind::QuickUse);
    quickUse_ = choices;
}

void StreamChecker::UpdateVitalBars()
{
    Called(Kind::Vitals);
}

void StreamChecker::OpenMerchant(const std::string& name)
{
    Called(Kind::OpenMerchant);
    merchantName_ = name;
}

void StreamChecker::SetMerchantGoods(int entry, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                                     std::int32_t price, std::int16_t grh, const std::string& colourCode)
{
    Called(Kind::MerchantGoods);
    // An entry outside the inventory range is reported and not stored.
    if (!UserInventory::Contains(entry)) {
        Fail(nextPosition_, "merchant goods entry " + std::to_string(entry));
        return;
    }
    Goods& g = goods_[static_cast<std::size_t>(entry)];
    g.given = true;
    g.amount = amount;
    g.objIndex = objIndex;
    g.name = name;
    g.price = price;
    g.grh = grh;
    g.code = colourCode;
}

void StreamChecker::ShowArena()
{
    Called(Kind::OpenArena);
}

void StreamChecker::AddArenaName(const std::string& name)
{
    Called(Kind::ArenaName);
    arenaNames_.push_back(name);
}

void StreamChecker::Fail(std::size_t position, const std::string& what)
{
    ++failures_;
    if (failureTexts_.size() < 10)
        failureTexts_.push_back("message " + std::to_string(position) + ": " + what);
}

void StreamChecker::AppendChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                   bool bold)
{
    // A chat line after the last window has nothing to close, so it is reported at the position
    // just past the stream.
    if (Done()) {
        Fail(stream_.expected.size(), "a chat line after the end of the stream: " + text);
        return;
    }
    // The window's number is the count of windows seen so far, and windowEnds gives its chat
    // line's position.
    const std::size_t window = windowsSeen_;
    const std::size_t end = stream_.windowEnds[window];
    // These must match what CloseWindow sent: for window 300 the text is #300, red 44, green 128,
    // blue 255, not bold.
    if (text != "#" + std::to_string(window) || red != window % 256 || green != 128 || blue != 255 ||
        bold != (window % 2 != 0))
        Fail(end, "chat line \"" + text + "\" where window " + std::to_string(window) + " ends");
    else
        ++seen_[static_cast<std::size_t>(Kind::Chat)];

    std::array<std::uint32_t, KindCount> sent{};
    // Each message of the window, up to but not including its chat line, is checked once against
    // the state at the window's end.
    for (std::size_t p = nextPosition_; p < end; ++p) {
        const Expectation& e = stream_.expected[p];
        ++sent[static_cast<std::size_t>(e.kind)];
        if (Check(e))
            ++seen_[static_cast<std::size_t>(e.kind)];
        else
            Fail(p, std::string(KindName(e.kind)) + " had no effect or the wrong one");
    }
    // Each message that reaches the windows does so exactly once, and no other message reaches them.
    for (std::size_t k = 0; k < KindCount; ++k) {
        const auto kind = static_cast<Kind>(k);
        if (ReachesWindows(kind) && calls_[k] != sent[k])
            Fail(end, "window " + std::to_string(window) + " reached the windows " + std::to_string(calls_[k]) +
                          " times for " + std::to_string(sent[k]) + " of " + KindName(kind));
    }
    // Clearing must come after the checks, since Check reads the calls, selections, goods and
    // arena names recorded during the window.
    ClearWindowCalls();
    // The next window starts just past this chat line.
    nextPosition_ = end + 1;
    ++windowsSeen_;
    // The optional callback runs after the window's checks, with the window's number.
    if (onWindow)
        onWindow(window);
}

bool StreamChecker::Check(const Expectation& e)
{
    // Reads which character the grid cell names.
    const auto charAt = [&](int x, int y) { return world_.Grid.Walk(x, y).CharIndex; };
    switch (e.kind) {
    case Kind::Chat:
        return false; // a chat line inside a window is never sent
    case Kind::MakeChar: {
        const CharacterSlot& s = world_.Chars[e.index];
        // The Walk1 and PSI6 frames are the first and last word of the body, so together they show
        // the whole body set was taken.
        return s.Active == 1 && s.Pos == WorldPos{e.x, e.y} && charAt(e.x, e.y) == e.index && s.Heading == e.small &&
               s.Action == ActionWalk && s.Walk[1].GrhIndex == BodyGrh(e.a, 0, 1) &&
               s.PSI[6].GrhIndex == BodyGrh(e.a, 9, 6) && s.Walk[1].ColourCode.Text() == CodeText(e.code);
    }
    case Kind::EraseChar:
        // Another character may have moved onto the freed cell in the same window, so the cell
        // need only stop naming this one.
        return world_.Chars[e.index].Active == 0 && charAt(e.x, e.y) != e.index;
    case Kind::MoveChar: {
        const CharacterSlot& s = world_.Chars[e.index];
        return s.Pos == WorldPos{e.x, e.y} && charAt(e.x, e.y) == e.index && charAt(e.a, e.b) != e.index &&
               s.Moving == 1;
    }
    case Kind::ChangeChar: {
        const CharacterSlot& s = world_.Chars[e.index];
        return s.Walk[1].GrhIndex == BodyGrh(e.a, 0, 1) && s.Stand[4].GrhIndex == BodyGrh(e.a, 6, 4) &&
               s.Walk[1].ColourCode.Text() == CodeText(e.code) && s.Heading == e.small;
    }
    case Kind::CharAction:
        return world_.Chars[e.index].Action == e.small;
    case Kind::MakeObject: {
        const GrhAnim& o = world_.Grid(e.x, e.y).ObjGrh;
        return o.GrhIndex == e.index && o.ColourCode.Text() == CodeText(e.code) && o.Started == 1;
    }
    case Kind::EraseObject:
        return world_.Grid(e.x, e.y).ObjGrh.GrhIndex == 0;
    case Kind::PlaceUser:
        return world_.UserX == e.x && world_.UserY == e.y && charAt(e.x, e.y) == UserIndex &&
               world_.Chars[UserIndex].Pos == WorldPos{e.x, e.y} && charAt(e.a, e.b) != UserIndex;
    case Kind::UserChar:
        return world_.UserCharIndex == e.index && world_.UserX == e.x && world_.UserY == e.y;
    case Kind::MapName:
        return lastMapName_ == stream_.mapNames[static_cast<std::size_t>(e.index)] &&
               protocol_.MapName == lastMapName_;
    case Kind::MessageBox:
        return lastBoxText_ == stream_.boxTexts[static_cast<std::size_t>(e.index)];
    case Kind::UserNumber:
        return protocol_.UserNumber == e.index;
    case Kind::Music:
        return audio_.MusicMode == e.small && audio_.MusicPieces == std::array<std::int16_t, 3>{e.a, e.b, e.c};
    case Kind::Ambient:
        return audio_.AmbientChance == e.index && audio_.AmbientSounds == std::array<std::int16_t, 3>{e.a, e.b, e.c};
    // Count is no message kind and ends in the final false.
    case Kind::Count:
        break;
    default:
        // The player's values and the window calls are checked by CheckPlayer.
        return CheckPlayer(e);
    }
    return false;
}

bool StreamChecker::CheckPlayer(const Expectation& e)
{
    // The message's values from the numbers table: n(0) is the first.
    const auto n = [&](int i) { return stream_.numbers[static_cast<std::size_t>(e.index + i)]; };
    const PlayerStats& stats = player_.Stats;
    switch (e.kind) {
    case Kind::InventorySlot: {
        const InventorySlot& s = player_.Inventory[e.small];
        // A slot whose display was never updated keeps NotCalled, which matches no selection
        // value, so the check fails.
        return s.ObjIndex == n(0) && s.Name == ItemName(n(0)) && s.Amount == n(1) && s.Value == n(2) &&
               s.ObjType == n(3) && s.Equipped == n(4) && s.Grh.GrhIndex == n(5) &&
               s.Grh.ColourCode.Text() == CodeText(e.code) && slotSelect_[e.small] == n(6);
    }
    case Kind::RefreshEquipment:
        // Any call passes here; AppendChatLine checks the exact count.
        return calls_[static_cast<std::size_t>(Kind::RefreshEquipment)] != 0;
    case Kind::QuickUse:
        return quickUse_ == std::array<int, 4>{e.x, e.y, e.a, e.b}; // F1 to F4
    case Kind::Vitals:
        return stats.UserMaxHP == n(0) && stats.UserHP == n(1) && stats.UserMaxEnergy == n(2) &&
               stats.UserEnergy == n(3) && stats.UserMaxStamina == n(4) && stats.UserStamina == n(5) &&
               stats.UserCredits == n(6);
    case Kind::Levels: {
        const auto text = [&](int i) -> const std::string& {
            // The experience texts start at the offset stored as the fifth number.
            return stream_.experience[static_cast<std::size_t>(n(4) + i)];
        };
        return stats.UserMainLevel == n(0) && stats.UserFightingLevel == n(1) && stats.UserTechLevel == n(2) &&
               stats.UserPsionicsLevel == n(3) && stats.UserMainExp == text(0) && stats.UserFightingExp == text(1) &&
               stats.UserTechExp == text(2) && stats.UserPsionicsExp == text(3);
    }
    case Kind::Attributes:
        return stats.UserMaxHit == n(0) && stats.UserMinHit == n(1) && stats.UserDef == n(2) && stats.UserStr == n(3) &&
               stats.UserDex == n(4) && stats.UserFit == n(5) && stats.UserMet == n(6) && stats.UserLuc == n(7) &&
               stats.UserInt == n(8);
    case Kind::Lock:
        return world_.UserLocked == e.small;
    case Kind::OpenMerchant:
        return merchantName_ == MerchantName(e.index);
    case Kind::MerchantGoods: {
        const Goods& g = goods_[e.small];
        // Goods not given in this window fail, whatever values remain from before.
        return g.given && g.amount == n(0) && g.objIndex == n(1) && g.name == ItemName(n(1)) && g.price == n(2) &&
               g.grh == n(3) && g.code == CodeText(e.code);
    }
    case Kind::OpenArena:
        return calls_[static_cast<std::size_t>(Kind::OpenArena)] != 0;
    case Kind::ArenaName:
        // In the order they came: the k-th name of the window is the k-th added.
        return arenaNamesChecked_ < arenaNames_.size() && arenaNames_[arenaNamesChecked_++] == ArenaPlayerName(e.index);
    default:
        return false;
    }
}

} // namespace veyra::soak
