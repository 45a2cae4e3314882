#include "ServerStream.h"

#include "audio/Audio.h"
#include "net/Framing.h"
#include "net/Protocol.h"
#include "world/GrhTable.h"
#include "world/World.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace veyra::soak {
namespace {

constexpr std::array<const char*, 10> ActionWords = {"Walk", "Pickup", "Manip", "Hit", "Die",
                                                    "Sit",  "Stand",  "Shoot", "Fist", "PSI"};
constexpr int StreamLastGrh = 800;
constexpr std::int16_t UserIndex = 1;

// splitmix64: the same stream on every machine for a given seed.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Range(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1)); }

private:
    std::uint64_t state_;
};

std::size_t CellOf(int x, int y)
{
    return static_cast<std::size_t>((y - 1) * MapWidth + (x - 1));
}

bool InBand(int x, int y)
{
    return x >= LegalMinX && x <= LegalMaxX && y >= LegalMinY && y <= LegalMaxY;
}

std::string CodeText(const std::array<char, 8>& code)
{
    return code[0] == 0 ? std::string() : std::string(code.data(), code.size());
}

// What the generator believes the client holds, advanced message by message.
class Generator {
public:
    Generator(StreamData& out, int characters, std::uint32_t seed) : out_(out), rng_(seed)
    {
        for (int i = 0; i < characters; ++i)
            chars_.push_back({static_cast<std::int16_t>(1 + i * (MaxChars - 1) / std::max(characters, 1)), 0, 0, false});
    }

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

    std::size_t Messages() const { return out_.expected.size(); }

private:
    struct Char {
        std::int16_t index;
        std::int16_t x;
        std::int16_t y;
        bool active;
    };

    void Emit(const std::string& text, const Expectation& e)
    {
        out_.bytes.append(text);
        out_.bytes.push_back(MessageTerminator);
        out_.expected.push_back(e);
        ++out_.sent[static_cast<std::size_t>(e.kind)];
    }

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
        if (std::find(touched_.begin(), touched_.end(), entity) != touched_.end())
            return false;
        touched_.push_back(entity);
        return true;
    }

    std::pair<int, int> FreeCell()
    {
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
        for (int attempt = 0; attempt < 8; ++attempt) {
            Char& c = chars_[static_cast<std::size_t>(rng_.Range(0, static_cast<int>(chars_.size()) - 1))];
            if (c.active == active && (allowUser || c.index != UserIndex) && Touch(c.index))
                return &c;
        }
        return nullptr;
    }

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
    // appear, vanish or change their looks far less often; objects come and go; the rest is rare.
    bool OneMessage()
    {
        const int roll = rng_.Range(0, 999);
        if (roll < 560)
            return Move();
        if (roll < 680)
            return Action();
        if (roll < 690)
            return Change();
        if (roll < 705)
            return Respawn();
        if (roll < 720)
            return Erase();
        if (roll < 810)
            return DropObject();
        if (roll < 870)
            return PickUpObject();
        if (roll < 920)
            return PlaceUser();
        if (roll < 940)
            return MapName();
        if (roll < 945)
            return Box();
        if (roll < 965)
            return UserNumber();
        if (roll < 980)
            return Music();
        return Ambient();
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
        if ((dx == 0 && dy == 0) || !InBand(x, y) || occupant_[CellOf(x, y)] != 0)
            return false;
        Expectation e{Kind::MoveChar};
        e.index = c->index;
        e.x = static_cast<std::int16_t>(x);
        e.y = static_cast<std::int16_t>(y);
        e.a = c->x;
        e.b = c->y;
        Emit("MOC" + std::to_string(c->index) + "," + std::to_string(rng_.Range(1, 6)) + "," + std::to_string(x) +
                 "," + std::to_string(y),
             e);
        occupant_[CellOf(c->x, c->y)] = 0;
        occupant_[CellOf(x, y)] = c->index;
        c->x = e.x;
        c->y = e.y;
        return true;
    }

    bool Action()
    {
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
        if (!Touch(user.index))
            return false;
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

    StreamData& out_;
    Rng rng_;
    std::vector<Char> chars_;
    std::array<std::int16_t, MapWidth * MapHeight> occupant_{};
    std::array<bool, MapWidth * MapHeight> objects_{};
    std::vector<int> touched_;
};

} // namespace

const char* KindName(Kind kind)
{
    static constexpr std::array<const char*, KindCount> names = {
        "chat line (@)",     "make character (MAC)", "erase character (ERC)", "move character (MOC)",
        "change body (CHC)", "action (SCA)",         "make object (MOB)",     "erase object (EOB)",
        "place user (SUP)",  "user character (SUC)", "map name (SMN)",        "message box (!)",
        "user number (SUI)", "music (SMG)",          "ambient sounds (SWG)"};
    return names[static_cast<std::size_t>(kind)];
}

int BodyGrh(int body, int word, int heading)
{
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
    while (generator.Messages() < messages)
        generator.Window();
    return out;
}

void PrepareWorld(World& world, const std::string& folder)
{
    std::string body;
    for (int b = 1; b <= StreamBodies; ++b) {
        body += "[BODY" + std::to_string(b) + "]\r\n";
        for (int h = 1; h <= 6; ++h)
            for (int w = 0; w < static_cast<int>(ActionWords.size()); ++w)
                body += std::string(ActionWords[static_cast<std::size_t>(w)]) + std::to_string(h) + "=" +
                        std::to_string(BodyGrh(b, w, h)) + "\r\n";
    }
    std::ofstream(folder + "Body.dat", std::ios::binary) << body;
    world.Bodies.SetFile(folder + "Body.dat");

    // Every Grh a body or an object names is a still frame of sheet 1.
    std::string dat(10, '\0');
    auto word = [&](int v) {
        dat.push_back(static_cast<char>(v & 0xFF));
        dat.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    for (int grh = 1; grh <= StreamLastGrh; ++grh)
        for (int v : {grh, 1, 1, 0, 0, 50, 50})
            word(v);
    word(0);
    ParseGrhData(world.Grh, dat, StreamLastGrh);
}

StreamChecker::StreamChecker(const StreamData& stream, const World& world, const ProtocolState& protocol,
                             const Audio& audio)
    : stream_(stream), world_(world), protocol_(protocol), audio_(audio)
{
}

void StreamChecker::ShowMessageBox(const std::string& text)
{
    ++boxCalls_;
    lastBoxText_ = text;
}

void StreamChecker::SetMapName(const std::string& name)
{
    ++mapNameCalls_;
    lastMapName_ = name;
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
    if (Done()) {
        Fail(stream_.expected.size(), "a chat line after the end of the stream: " + text);
        return;
    }
    const std::size_t window = windowsSeen_;
    const std::size_t end = stream_.windowEnds[window];
    if (text != "#" + std::to_string(window) || red != window % 256 || green != 128 || blue != 255 ||
        bold != (window % 2 != 0))
        Fail(end, "chat line \"" + text + "\" where window " + std::to_string(window) + " ends");
    else
        ++seen_[static_cast<std::size_t>(Kind::Chat)];

    std::size_t mapNames = 0;
    std::size_t boxes = 0;
    for (std::size_t p = nextPosition_; p < end; ++p) {
        const Expectation& e = stream_.expected[p];
        if (e.kind == Kind::MapName)
            ++mapNames;
        if (e.kind == Kind::MessageBox)
            ++boxes;
        if (Check(e))
            ++seen_[static_cast<std::size_t>(e.kind)];
        else
            Fail(p, std::string(KindName(e.kind)) + " had no effect or the wrong one");
    }
    if (mapNames != mapNameCalls_ || boxes != boxCalls_)
        Fail(end, "window " + std::to_string(window) + " reached the windows with " + std::to_string(mapNameCalls_) +
                      " map names and " + std::to_string(boxCalls_) + " boxes");
    mapNameCalls_ = 0;
    boxCalls_ = 0;
    nextPosition_ = end + 1;
    ++windowsSeen_;
    if (onWindow)
        onWindow(window);
}

bool StreamChecker::Check(const Expectation& e)
{
    const auto charAt = [&](int x, int y) { return world_.Grid(x, y).CharIndex; };
    switch (e.kind) {
    case Kind::Chat:
        return false; // a chat line inside a window is never sent
    case Kind::MakeChar: {
        const CharacterSlot& s = world_.Chars[e.index];
        return s.Active == 1 && s.Pos == WorldPos{e.x, e.y} && charAt(e.x, e.y) == e.index && s.Heading == e.small &&
               s.Action == ActionWalk && s.Walk[1].GrhIndex == BodyGrh(e.a, 0, 1) &&
               s.PSI[6].GrhIndex == BodyGrh(e.a, 9, 6) && s.Walk[1].ColourCode.Text() == CodeText(e.code);
    }
    case Kind::EraseChar:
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
    case Kind::Count:
        break;
    }
    return false;
}

} // namespace veyra::soak
