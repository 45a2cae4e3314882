#pragma once
// The records of the world engine: positions, animated uses of a Grh, map cells and characters.
// Every table is fixed-size; the whole world is one struct (world/World.h).
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace veyra {

inline constexpr int MapWidth = 50;  // columns X = 1..50
inline constexpr int MapHeight = 51; // rows Y = 1..51
inline constexpr int MaxChars = 10000;

// The band the view centre stays in, so that every visible cell lies inside the grid.
inline constexpr int LegalMinX = 6;
inline constexpr int LegalMaxX = 45;
inline constexpr int LegalMinY = 4;
inline constexpr int LegalMaxY = 47;

// Every cell is drawn in a CellSize x CellSize box; odd columns sit HalfCell higher than even ones.
inline constexpr int CellSize = 50;
inline constexpr int HalfCell = CellSize / 2;

// Pixels a step slides per frame: across, and up or down on a diagonal (a straight step slides up or down
// at the across speed). Below SlowFramesPerSecond the steps go twice as far per frame, so that a walk
// takes the same time.
inline constexpr std::uint8_t NormalWalkStepX = 10;
inline constexpr std::uint8_t NormalWalkStepY = 5;
inline constexpr std::uint8_t SlowWalkStepX = 2 * NormalWalkStepX;
inline constexpr std::uint8_t SlowWalkStepY = 2 * NormalWalkStepY;
inline constexpr int SlowFramesPerSecond = 15;

inline constexpr int ViewWidth = 550;
inline constexpr int ViewHeight = 350;
inline constexpr int BackBufferWidth = 950;
inline constexpr int BackBufferHeight = 750;

struct WorldPos {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    bool operator==(const WorldPos&) const = default;
};

// 1 north, 2 north-east, 3 south-east, 4 south, 5 south-west, 6 north-west; anything else: none.
using Heading = std::uint8_t;
inline constexpr Heading HeadingNorth = 1;
inline constexpr Heading HeadingNorthEast = 2;
inline constexpr Heading HeadingSouthEast = 3;
inline constexpr Heading HeadingSouth = 4;
inline constexpr Heading HeadingSouthWest = 5;
inline constexpr Heading HeadingNorthWest = 6;

inline constexpr bool IsHeading(int h) { return h >= 1 && h <= 6; }

// The action numbers the server sends; each selects one Grh set of a character.
enum CharAction : std::uint8_t {
    ActionWalk = 1,
    ActionPickup = 2,
    ActionManip = 3,
    ActionShoot = 4,
    ActionFist = 5,
    ActionPSI = 6,
    ActionHit = 7,
    ActionDie = 8,
    ActionSit = 9,
    ActionStand = 10,
};

// A colour code as eight characters, or "none" (any text of another length: drawn with the graphic's
// own colours). Eight bytes instead of a string keep the 600000 records of the character table small.
// The eight NUL characters stand for "none": as a code they would recolour nothing anyway.
class ColourCodeText {
public:
    ColourCodeText() = default;
    // Implicit: a colour code is written as text everywhere.
    ColourCodeText(std::string_view text) // NOLINT(google-explicit-constructor)
    {
        if (text.size() == chars_.size())
            std::memcpy(chars_.data(), text.data(), chars_.size());
    }
    ColourCodeText(const std::string& text) : ColourCodeText(std::string_view(text)) {} // NOLINT
    ColourCodeText(const char* text) : ColourCodeText(std::string_view(text)) {}        // NOLINT

    // Compared as one 64-bit word: every draw asks whether its code recolours.
    bool Recolours() const { return Word() != 0; }
    std::string Text() const { return Recolours() ? std::string(chars_.data(), chars_.size()) : std::string(); }
    // Characters 2k-1 and 2k (k = 1..4) read as a decimal number, rounded to an integer.
    int Part(int k) const;
    bool operator==(const ColourCodeText& other) const { return Word() == other.Word(); }

private:
    std::uint64_t Word() const
    {
        std::uint64_t word;
        std::memcpy(&word, chars_.data(), sizeof word);
        return word;
    }

    std::array<char, 8> chars_{};
};

// One animated use of a Grh. Twelve bytes: the character table holds 600000 of them.
struct GrhAnim {
    std::int16_t GrhIndex = 0; // 0 or less: nothing
    ColourCodeText ColourCode;
    std::uint8_t SpeedCounter = 0; // draws left before the next frame
    std::uint8_t FrameCounter : 7 = 0; // current frame, 1 to 16
    std::uint8_t Started : 1 = 0;      // 1: advances when drawn
};
static_assert(sizeof(GrhAnim) == 12);

// What a cell shows. Who stands on it and whether it blocks are kept apart (CellWalk, in the grid).
struct MapCell {
    std::array<GrhAnim, 5> Layers; // layer n is Layers[n - 1]; use Layer(n)
    GrhAnim ObjGrh;

    GrhAnim& Layer(int n) { return Layers[static_cast<std::size_t>(n - 1)]; }
    const GrhAnim& Layer(int n) const { return Layers[static_cast<std::size_t>(n - 1)]; }
};

// What walking looks at in a cell. A whole map of these is 10 KB where the cells' pictures are 180 KB:
// every character move reads its target's and writes two cells' entries, so they stay in the fastest
// cache instead of pulling a picture record each.
struct CellWalk {
    std::int16_t CharIndex = 0; // above 0: the character standing here
    std::uint8_t Blocked = 0;   // only the value 1 blocks
};
static_assert(sizeof(CellWalk) == 4);

// Six records of one action, indexed by heading 1..6.
struct HeadingSet {
    std::array<GrhAnim, 6> ByHeading;
    GrhAnim& operator[](int heading) { return ByHeading[static_cast<std::size_t>(heading - 1)]; }
    const GrhAnim& operator[](int heading) const { return ByHeading[static_cast<std::size_t>(heading - 1)]; }
};

struct CharacterSlot {
    std::uint8_t Active = 0;
    std::uint8_t Heading = 0; // 1..6: which of the six records of each set is drawn
    std::uint8_t Moving = 0;
    std::uint8_t Action = 0;
    std::int16_t MoveSpeedX = 0;
    std::int16_t MoveSpeedY = 0;
    // The figure is drawn at its cell's position minus these: how far it still lags behind its cell.
    std::int16_t MoveOffsetX = 0;
    std::int16_t MoveOffsetY = 0;
    WorldPos Pos;
    HeadingSet Walk, Sit, Stand, Hit, Die, Pickup, Manip, Fist, Shoot, PSI;

    // The Grh set an action shows; nullptr for a number outside 1..10.
    HeadingSet* SetForAction(int action);
};

} // namespace veyra
