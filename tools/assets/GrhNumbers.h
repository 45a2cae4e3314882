#pragma once
// The Grh numbering of the demo data set (tools/assets/README.md has the same table). The maps and
// World.ini refer to these numbers; the bodies are numbered by formula (BodyFrameGrh, BodyAnimGrh).
namespace veyra::assets::grh {

// Sheet Grh1.bmp: the recolour ramps.
inline constexpr int Ramps = 1;

inline constexpr int RampsFile = 1, GroundFile = 2, BorderFile = 3, StandingFile = 4, ObjectFile = 5;

// Sheet Grh2.bmp: ground tiles (layer 1), hex outlines (layer 2), decorations (layer 3).
inline constexpr int Grass1 = 2, Grass2 = 3, Grass3 = 4;
inline constexpr int Sand1 = 5, Sand2 = 6;
inline constexpr int Stone1 = 7, Stone2 = 8;
inline constexpr int Dirt = 9;
inline constexpr int Earth1 = 10, Earth2 = 11;
inline constexpr int WaterFrame1 = 12; // 12..15
inline constexpr int Water = 16;       // animation of 12..15

inline constexpr int OutlineGrass = 20, OutlineSand = 21, OutlineStone = 22, OutlineWater = 23,
                     OutlineDirt = 24, OutlineEarth = 25;

inline constexpr int FlowersRed = 30, FlowersYellow = 31, GrassTuft = 32, Pebbles = 33, Mushrooms = 34,
                     Cracks = 35, LilyPad = 36, Bones = 37, Puddle = 38;
inline constexpr int ExitFrame1 = 40; // 40..43
inline constexpr int ExitPad = 44;    // animation of 40..43

// Sheet Grh3.bmp: ground tiles for cells whose neighbours have other ground. A cell's 50 x 50 box holds
// its hex and, in its four corners, pieces of the four diagonal neighbours' hexes; these tiles paint
// those corners in the neighbours' ground, so ground borders follow the hex edges. Numbered from
// FirstBorderTile upward in the order the maps first need them (animations right after their frames).
inline constexpr int FirstBorderTile = 5001;

// Sheet Grh4.bmp: standing graphics (layer 4) and what covers them (layer 5).
inline constexpr int TreeBroad = 100, TreePine = 101, TreeDead = 102, Bush = 103, Boulder = 104,
                     RockSpire = 105, WallBlock = 106, WallBlockOpenLeft = 107, House = 108,
                     StallCounter = 109;
inline constexpr int LampFrame1 = 110; // 110..111
inline constexpr int Lamp = 112;       // animation of 110..111
inline constexpr int Well = 113, Crates = 114;
inline constexpr int Roof = 120, Awning = 121;

// Sheet Grh5.bmp: objects (drawn on the ground and in the inventory preview) and the map overlay.
inline constexpr int LaserPistol = 200, PulseRifle = 201, PaddedVest = 202, ForceShield = 203,
                     Helmet = 204, Ration = 205;
inline constexpr int StimFrame1 = 206; // 206..208
inline constexpr int Stim = 209;       // animation of 206..208
inline constexpr int EnergyCell = 210;
inline constexpr int RainFrame1 = 250; // 250..252
inline constexpr int Rain = 253;       // animation of 250..252

// Sheets Grh6.bmp to Grh9.bmp: bodies 1 to 4.
inline constexpr int FirstBodyFile = 6;

// Body b (1..4), action word w (1..10 in Body.dat order: Walk, Pickup, Manip, Hit, Die, Sit, Stand, Shoot,
// Fist, PSI), heading h (1..6), frame f (1..8).
constexpr int BodyAnimGrh(int body, int word, int heading) { return 1000 * body + 100 * (word - 1) + 10 * heading; }
constexpr int BodyFrameGrh(int body, int word, int heading, int frame)
{
    return BodyAnimGrh(body, word, heading) + frame;
}

} // namespace veyra::assets::grh

namespace veyra::assets {

enum class Ground : unsigned char { Grass, DryGrass, Sand, Stone, Dirt, Earth, Water };
inline constexpr int GroundKinds = 7;

// How many texture variants a ground has; water has one, animated.
constexpr int GroundVariants(Ground g)
{
    return g == Ground::Grass || g == Ground::Sand || g == Ground::Stone || g == Ground::Earth ? 2 : 1;
}

// The plain tile of a ground (layer 1).
constexpr int GroundGrh(Ground g, int variant)
{
    switch (g) {
    case Ground::Grass: return variant == 0 ? grh::Grass1 : grh::Grass2;
    case Ground::DryGrass: return grh::Grass3;
    case Ground::Sand: return variant == 0 ? grh::Sand1 : grh::Sand2;
    case Ground::Stone: return variant == 0 ? grh::Stone1 : grh::Stone2;
    case Ground::Dirt: return grh::Dirt;
    case Ground::Earth: return variant == 0 ? grh::Earth1 : grh::Earth2;
    case Ground::Water: return grh::Water;
    }
    return 0;
}

// The hex outline drawn over a ground (layer 2).
constexpr int OutlineGrh(Ground g)
{
    switch (g) {
    case Ground::Grass:
    case Ground::DryGrass: return grh::OutlineGrass;
    case Ground::Sand: return grh::OutlineSand;
    case Ground::Stone: return grh::OutlineStone;
    case Ground::Dirt: return grh::OutlineDirt;
    case Ground::Earth: return grh::OutlineEarth;
    case Ground::Water: return grh::OutlineWater;
    }
    return 0;
}

} // namespace veyra::assets
