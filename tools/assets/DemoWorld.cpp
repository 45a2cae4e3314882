/*
 * Builds the two demo maps procedurally, then the world around them, writes them in the server's
 * formats and checks the result. A MapPainter paints each map in stages: grounds come from value
 * noise, landmarks overwrite those grounds, standing graphics block their cells, decorations fill
 * the empty third layers, and Finish turns grounds into layers 1 and 2 and blocks water and cells
 * outside the band. Every scattered choice comes from HashUnit or ValueNoise with fixed seeds and
 * salts. ComposeDemoWorld adds objects, people and piles and clears scenery under them, and
 * BuildDemoWorld then runs CheckWorld, which throws std::runtime_error on an unreachable or shared
 * place.
 */
#include "DemoWorld.h"

#include "GrhNumbers.h"
#include "Rng.h"
#include "world/Types.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <stdexcept>
#include <tuple>

namespace veyra::assets {

// Returns the six neighbours clockwise from north: north, north-east, south-east, south,
// south-west, north-west. Odd columns sit half a cell higher. For example, the south-west
// neighbour of odd (21, 21) is (20, 21), and the north-east neighbour of even (20, 19) is (21,
// 19).
std::array<std::pair<int, int>, 6> Neighbours(int x, int y)
{
    if ((x & 1) != 0)
        return {{{x, y - 1}, {x + 1, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y}, {x - 1, y - 1}}};
    return {{{x, y - 1}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x - 1, y + 1}, {x - 1, y}}};
}

// The band is inclusive on all four sides. Finish blocks every cell outside it.
bool InBand(int x, int y) { return x >= LegalMinX && x <= LegalMaxX && y >= LegalMinY && y <= LegalMaxY; }

namespace {

bool IsOdd(int x) { return (x & 1) != 0; }

// Cube distance between two cells of the offset grid (odd columns higher).
int HexDistance(int x1, int y1, int x2, int y2)
{
    // r turns an offset row into an axial row, counting odd columns as raised. For example, from
    // (28, 25) to (30, 25): dq = 2, r goes from 25 − 14 = 11 to 25 − 15 = 10, so dr = −1 and the
    // distance is (2 + 1 + 1) / 2 = 2.
    auto r = [](int x, int y) { return y - (x + (IsOdd(x) ? 1 : 0)) / 2; };
    const int dq = x2 - x1, dr = r(x2, y2) - r(x1, y1);
    return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
}

// Top of a cell's box on the screen, up to a constant that is the same for every cell.
int BoxTop(int x, int y) { return CellSize * y - (IsOdd(x) ? HalfCell : 0); }

struct MapPainter {
    GameMap& map;
    std::uint64_t seed;

    // Grounds are stored row by row from (1, 1). x and y must lie on the map, because the index is
    // not checked.
    Ground& G(int x, int y) { return map.Grounds[static_cast<std::size_t>((y - 1) * MapWidth + (x - 1))]; }
    MapFileCell& C(int x, int y) { return map.At(x, y); }
    static bool OnMap(int x, int y) { return x >= 1 && x <= MapWidth && y >= 1 && y <= MapHeight; }

    template <class F>
    void ForEach(F f)
    {
        for (int y = 1; y <= MapHeight; ++y) {
            for (int x = 1; x <= MapWidth; ++x)
                f(x, y);
        }
    }

    // Layers[3] holds the standing graphic, and the cell is always blocked. layer5 is written only
    // when it is non-zero, so a missing one leaves any existing top layer in place.
    void Standing(int x, int y, int grh, int layer5 = 0)
    {
        C(x, y).Layers[3] = static_cast<std::int16_t>(grh);
        if (layer5 != 0)
            C(x, y).Layers[4] = static_cast<std::int16_t>(layer5);
        C(x, y).Blocked = 1;
    }

    bool Free(int x, int y) { return OnMap(x, y) && C(x, y).Blocked == 0 && C(x, y).Layers[3] == 0; }

    // Blocks every cell whose middle lies inside the rectangle, given in pixels relative to the top-left
    // of the anchor cell's box: the footprint of a graphic wider than one cell.
    void BlockUnder(int ax, int ay, int left, int top, int right, int bottom)
    {
        // Only cells up to three columns and rows from the anchor are tested. cx is the middle of
        // a cell's box measured from the anchor box's left edge. cy comes from the difference in
        // box tops, so the half-cell raise of odd columns is counted.
        for (int y = ay - 3; y <= ay + 3; ++y) {
            for (int x = ax - 3; x <= ax + 3; ++x) {
                if (!OnMap(x, y))
                    continue;
                const int cx = CellSize * (x - ax) + HalfCell, cy = BoxTop(x, y) - BoxTop(ax, ay) + HalfCell;
                if (cx >= left && cx <= right && cy >= top && cy <= bottom)
                    C(x, y).Blocked = 1;
            }
        }
    }

    // Stone is laid under the wall so that its ground layer shows stone. Finish may later swap the
    // wall for its open-left variant.
    void Wall(int x, int y)
    {
        G(x, y) = Ground::Stone;
        C(x, y).Layers[3] = grh::WallBlock;
        C(x, y).Blocked = 1;
    }

    // Layers 1 and 2 from the ground of each cell, water blocked, and the wall variant that keeps the
    // drawing order right where two walls meet.
    void Finish()
    {
        // Finish must run after all painting, because it reads the final grounds and walls. A hash
        // below 0.5 picks variant 0, and any other picks the last variant; a ground with one
        // variant gets 0 either way. Cells outside the band are blocked even when their ground is
        // open.
        ForEach([&](int x, int y) {
            MapFileCell& c = C(x, y);
            const Ground g = G(x, y);
            const int variant = HashUnit(x, y, seed ^ 0x7E11) < 0.5 ? 0 : GroundVariants(g) - 1;
            c.Layers[0] = static_cast<std::int16_t>(GroundGrh(g, variant));
            c.Layers[1] = static_cast<std::int16_t>(OutlineGrh(g));
            if (g == Ground::Water)
                c.Blocked = 1;
            if (!InBand(x, y))
                c.Blocked = 1;
        });
        // This runs as a second pass, after the layers are set. For an odd column, (x − 1, y) is
        // the south-west neighbour, so only an odd-column wall with a wall to its south-west gets
        // the open-left variant.
        ForEach([&](int x, int y) {
            if (C(x, y).Layers[3] == grh::WallBlock && IsOdd(x) && OnMap(x - 1, y) &&
                C(x - 1, y).Layers[3] == grh::WallBlock)
                C(x, y).Layers[3] = grh::WallBlockOpenLeft;
        });
    }

    // A decoration on layer 3 for some open cells of the given ground.
    void Decorate(Ground g, double chance, const std::vector<int>& choices, std::uint64_t salt)
    {
        // A cell that already has a decoration or a standing graphic is skipped, so the first
        // Decorate call for a ground wins. Two hashes with different salts decide whether a cell
        // is decorated and which choice it gets. For example, a hash of 0.5 over six choices picks
        // entry 3. A choice listed twice is picked twice as often.
        ForEach([&](int x, int y) {
            if (G(x, y) != g || C(x, y).Layers[2] != 0 || C(x, y).Layers[3] != 0)
                return;
            if (HashUnit(x, y, seed ^ salt) < chance) {
                const int pick = static_cast<int>(HashUnit(x, y, seed ^ (salt * 3)) * choices.size());
                C(x, y).Layers[2] = static_cast<std::int16_t>(choices[static_cast<std::size_t>(pick)]);
            }
        });
    }
};

// Greenhollow is map 1. Its passage at (45, 25) leads to map 2 at (8, 25), the fields being read
// as X, Y, ToMap, ToX, ToY.
GameMap BuildGreenhollow()
{
    GameMap map;
    map.Number = 1;
    map.Name = "Greenhollow";
    map.MusicMode = 2;
    map.Music = {1, 2, 1};
    map.AmbientChance = 88;
    map.Ambient = {snd::Bird, snd::Warble, snd::Stream};
    map.Exits.push_back({45, 25, 2, 8, 25});
    MapPainter p{map, 0x6772656E};

    p.ForEach([&](int x, int y) {
        // Noise above 0.68 on a 5-cell lattice gives patches of dry grass.
        p.G(x, y) = ValueNoise(x, y, 5.0, 0x11) > 0.68 ? Ground::DryGrass : Ground::Grass;
    });
    // The river runs north to south west of the village.
    auto riverX = [](int y) { return 14 + static_cast<int>(std::lround(1.6 * std::sin(y / 5.0))); };
    for (int y = 1; y <= MapHeight; ++y) {
        for (int x = riverX(y) - 1; x <= riverX(y) + 1; ++x)
            p.G(x, y) = Ground::Water;
        if (p.G(riverX(y) - 2, y) != Ground::Water && HashUnit(riverX(y) - 2, y, 3) < 0.6)
            p.G(riverX(y) - 2, y) = Ground::Sand;
    }
    // A pond in the west meadow, ringed with sand.
    p.ForEach([&](int x, int y) {
        // The pond and its sand ring are painted after the river, so they overwrite it where the
        // two meet.
        const int d = HexDistance(x, y, 9, 37);
        if (d <= 2)
            p.G(x, y) = Ground::Water;
        else if (d == 3)
            p.G(x, y) = Ground::Sand;
    });
    // The village square.
    p.ForEach([&](int x, int y) {
        if (HexDistance(x, y, 28, 25) <= 4)
            p.G(x, y) = Ground::Stone;
    });
    // The road: west over the bridge, east to the passage.
    for (int x = 6; x <= 45; ++x) {
        if (p.G(x, 25) == Ground::Water)
            p.G(x, 25) = Ground::Stone; // the bridge
        else if (p.G(x, 25) != Ground::Stone)
            p.G(x, 25) = Ground::Dirt;
    }
    // A short dirt path runs down column 28, rows 31 to 33, south of the square.
    for (int y = 31; y <= 33; ++y)
        p.G(28, y) = Ground::Dirt;

    // The shop: its walls stand on the anchor cell and one column to each side, two rows deep.
    p.Standing(28, 20, grh::House, grh::Roof);
    p.BlockUnder(28, 20, -40, -45, 90, 42);
    // The counter carries its awning as the top layer.
    p.Standing(31, 23, grh::StallCounter, grh::Awning);
    p.Standing(32, 23, grh::Crates);
    p.Standing(25, 23, grh::Lamp);
    p.Standing(31, 28, grh::Lamp);
    p.Standing(25, 26, grh::Well);

    // A walled garden south-east of the square; its gate faces the square.
    p.ForEach([&](int x, int y) {
        // The ring at distance 4 from (39, 36) becomes walls, except for the gate cells in column
        // 37 up to row 33 and column 36 up to row 34. Cells inside the ring become grass.
        const int d = HexDistance(x, y, 39, 36);
        if (d == 4 && !(x == 37 && y <= 33) && !(x == 36 && y <= 34))
            p.Wall(x, y);
        else if (d < 4)
            p.G(x, y) = Ground::Grass;
    });
    p.ForEach([&](int x, int y) {
        // Flowers cover most cells within distance 2, but the centre is left bare;
        // ComposeDemoWorld puts a ground object there.
        if (HexDistance(x, y, 39, 36) <= 2 && !(x == 39 && y == 36) && HashUnit(x, y, 77) < 0.7)
            p.C(x, y).Layers[2] = HashUnit(x, y, 78) < 0.5 ? grh::FlowersRed : grh::FlowersYellow;
    });

    // The passage's cell is marked on layer 3.
    p.C(45, 25).Layers[2] = grh::ExitPad;

    // Trees: a dense wood outside the band, clumps in the meadows.
    p.ForEach([&](int x, int y) {
        // Water, stone, dirt and cells that already stand something are never planted. Cells
        // outside the band get dense wood, with pines north of row 15. Inside the band, the road
        // rows 24 to 26, the square's surroundings, the garden and the pond are kept clear.
        if (p.G(x, y) == Ground::Water || p.G(x, y) == Ground::Stone || p.G(x, y) == Ground::Dirt ||
            p.C(x, y).Layers[3] != 0)
            return;
        const bool border = !InBand(x, y);
        const double h = HashUnit(x, y, 0x51);
        const bool nearRoad = std::abs(y - 25) <= 1;
        const bool nearSquare = HexDistance(x, y, 28, 25) <= 7;
        const bool inGarden = HexDistance(x, y, 39, 36) <= 4;
        const bool nearPond = HexDistance(x, y, 9, 37) <= 4;
        if (border) {
            if (h < 0.55)
                p.Standing(x, y, y < 15 ? grh::TreePine : grh::TreeBroad);
            else if (h < 0.62)
                p.Standing(x, y, grh::Bush);
            return;
        }
        if (nearRoad || nearSquare || inGarden || nearPond)
            return;
        const double wood = ValueNoise(x, y, 6.0, 0x52);
        // The thresholds are chained on the same hash: below 0.035 gives a bush, 0.035 to 0.05
        // gives a boulder, and about 1.5 percent of open meadow cells get one.
        if (wood > 0.62 && h < 0.55)
            p.Standing(x, y, y < 15 ? grh::TreePine : grh::TreeBroad);
        else if (h < 0.035)
            p.Standing(x, y, grh::Bush);
        else if (h < 0.05)
            p.Standing(x, y, grh::Boulder);
    });
    // Decorations come after the trees, so cells with trees are skipped. Finish runs last.
    p.Decorate(Ground::Grass, 0.16,
               {grh::FlowersRed, grh::FlowersYellow, grh::GrassTuft, grh::GrassTuft, grh::Pebbles, grh::Mushrooms},
               0x61);
    p.Decorate(Ground::DryGrass, 0.12, {grh::GrassTuft, grh::Pebbles}, 0x62);
    p.Decorate(Ground::Sand, 0.15, {grh::Pebbles}, 0x63);
    p.Decorate(Ground::Water, 0.10, {grh::LilyPad}, 0x64);
    p.Finish();
    return map;
}

// Ashfall Wastes is map 2, with rain on both column parities. Its passage at (6, 25) leads back to
// map 1 at (43, 25).
GameMap BuildAshfall()
{
    GameMap map;
    map.Number = 2;
    map.Name = "Ashfall Wastes";
    map.OverlayEven = grh::Rain;
    map.OverlayOdd = grh::Rain;
    map.MusicMode = 1;
    map.Music = {3, 2, 3};
    map.AmbientChance = 85;
    map.Ambient = {snd::Wind, snd::Rain, snd::Thunder};
    map.Exits.push_back({6, 25, 1, 43, 25});
    MapPainter p{map, 0x61736866};

    p.ForEach([&](int x, int y) {
        p.G(x, y) = ValueNoise(x, y, 7.0, 0x21) > 0.6 ? Ground::Sand : Ground::Earth;
    });
    // The ruined ring where duels are fought, open at four gaps.
    p.ForEach([&](int x, int y) {
        const int d = HexDistance(x, y, 30, 20);
        if (d <= 4)
            p.G(x, y) = Ground::Stone;
        else if (d == 5) {
            // The gap cells are always open stone. Any other ring cell becomes a wall with chance
            // 0.85, so the ring has random breaches too.
            const bool gap = (x == 30) || (y == 20 && (x == 25 || x == 35)) || (x == 25 && y == 21) ||
                             (x == 35 && y == 21);
            if (!gap && HashUnit(x, y, 0x31) < 0.85)
                p.Wall(x, y);
            else
                p.G(x, y) = Ground::Stone;
        }
    });
    // A rain pool.
    p.ForEach([&](int x, int y) {
        const int d = HexDistance(x, y, 19, 36);
        if (d <= 2)
            p.G(x, y) = Ground::Water;
        else if (d == 3)
            p.G(x, y) = Ground::Sand;
    });
    // The road runs east along row 25 from the passage to column 26, then north up column 26
    // toward the ring.
    for (int x = 6; x <= 26; ++x)
        p.G(x, 25) = Ground::Dirt;
    for (int y = 21; y <= 25; ++y)
        p.G(26, y) = Ground::Dirt;
    p.C(6, 25).Layers[2] = grh::ExitPad;
    p.Standing(9, 23, grh::Lamp);

    p.ForEach([&](int x, int y) {
        if (p.G(x, y) == Ground::Water || p.G(x, y) == Ground::Stone || p.G(x, y) == Ground::Dirt ||
            p.C(x, y).Layers[3] != 0)
            return;
        const double h = HashUnit(x, y, 0x41);
        if (!InBand(x, y)) {
            if (h < 0.3)
                p.Standing(x, y, grh::RockSpire);
            else if (h < 0.5)
                p.Standing(x, y, grh::Boulder);
            else if (h < 0.6)
                p.Standing(x, y, grh::TreeDead);
            return;
        }
        // Scatter keeps away from the road rows west of column 28, within 7 of the ring, within 4
        // of the pool, and within 2 of (8, 25), where the passage from map 1 lands.
        if (std::abs(y - 25) <= 1 && x <= 27)
            return;
        if (HexDistance(x, y, 30, 20) <= 7 || HexDistance(x, y, 19, 36) <= 4 || HexDistance(x, y, 8, 25) <= 2)
            return;
        const double rocks = ValueNoise(x, y, 5.0, 0x42);
        if (rocks > 0.66 && h < 0.5)
            p.Standing(x, y, h < 0.2 ? grh::RockSpire : grh::Boulder);
        else if (h < 0.03)
            p.Standing(x, y, grh::TreeDead);
        else if (h < 0.045)
            p.Standing(x, y, grh::Boulder);
    });
    p.Decorate(Ground::Earth, 0.14, {grh::Cracks, grh::Cracks, grh::Pebbles, grh::Bones, grh::Puddle}, 0x71);
    p.Decorate(Ground::Sand, 0.10, {grh::Pebbles, grh::Puddle}, 0x72);
    p.Finish();
    return map;
}

// Appends one key=value line with a CRLF ending. The overload writes integers in decimal.
void Key(std::string& out, const std::string& key, const std::string& value)
{
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}
void Key(std::string& out, const std::string& key, long long value) { Key(out, key, std::to_string(value)); }

// Joins the numbers with commas and no spaces, and an empty list gives empty text. For example,
// {45, 25, 2, 8, 25} gives "45,25,2,8,25".
std::string JoinNumbers(const std::vector<int>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

void Fail(const std::string& what) { throw std::runtime_error("demo world: " + what); }

// Characters and objects on the ground get an open cell: a tree, bush or rock that the scattering put
// there is taken away. Walls, buildings and water stay, so a misplaced record still fails the check.
void ClearStandingPlaces(DemoWorld& w)
{
    // Only scattered scenery is removed: trees, bushes, boulders and spires. The cell is unblocked
    // only inside the band, since cells outside it stay blocked by Finish. Places that are off the
    // map or on an unknown map number are skipped.
    auto clear = [&](int mapNumber, int x, int y) {
        for (GameMap& m : w.Maps) {
            if (m.Number != mapNumber || x < 1 || x > MapWidth || y < 1 || y > MapHeight)
                continue;
            MapFileCell& c = m.At(x, y);
            const int g = c.Layers[3];
            if (g == grh::TreeBroad || g == grh::TreePine || g == grh::TreeDead || g == grh::Bush ||
                g == grh::Boulder || g == grh::RockSpire) {
                c.Layers[3] = 0;
                if (InBand(x, y))
                    c.Blocked = 0;
            }
        }
    };
    clear(w.StartMap, w.StartX, w.StartY);
    for (const Character& c : w.Npcs)
        clear(c.Map, c.X, c.Y);
    for (const Character& c : w.Merchants)
        clear(c.Map, c.X, c.Y);
    for (const GroundItem& g : w.Ground)
        clear(g.Map, g.X, g.Y);
    // Both ends of every passage are cleared, because CheckWorld needs both to be reachable.
    for (GameMap& m : w.Maps) {
        for (const Exit& e : m.Exits) {
            clear(m.Number, e.X, e.Y);
            clear(e.ToMap, e.ToX, e.ToY);
        }
    }
}

} // namespace

DemoWorld BuildDemoWorld()
{
    // Composing and checking are separate steps. A world that fails CheckWorld never leaves this
    // function.
    DemoWorld w = ComposeDemoWorld();
    CheckWorld(w);
    return w;
}

DemoWorld ComposeDemoWorld()
{
    DemoWorld w;
    // The start (27, 27) is at distance 2 from the square's centre (28, 25), so it stands on the
    // square's stone.
    w.StartMap = 1;
    w.StartX = 27;
    w.StartY = 27;
    w.SndStep = snd::Step;
    w.SndHit = snd::Hit;
    w.SndPickUp = snd::PickUp;
    w.SndDrop = snd::Drop;
    w.SndBuy = snd::Buy;
    w.Maps.push_back(BuildGreenhollow());
    w.Maps.push_back(BuildAshfall());
    w.ArenaMap = 2;

    // Objects are numbered from 1 in the order they are added. Those numbers become [OBJn] and are
    // used by the merchants' Goods and by the piles' Obj.
    auto obj = [&](WorldObject o) { w.Objects.push_back(std::move(o)); };
    obj({.Name = "Laser Pistol", .Grh = grh::LaserPistol, .Kind = 1, .Value = 120});
    obj({.Name = "Pulse Rifle", .Grh = grh::PulseRifle, .Kind = 1, .Value = 340});
    obj({.Name = "Padded Vest", .Grh = grh::PaddedVest, .Kind = 2, .Value = 150});
    obj({.Name = "Blue Padded Vest", .Grh = grh::PaddedVest, .Colour = "03000000", .Kind = 2, .Value = 180});
    obj({.Name = "Force Shield", .Grh = grh::ForceShield, .Kind = 3, .Value = 260});
    obj({.Name = "Helmet", .Grh = grh::Helmet, .Kind = 4, .Value = 90});
    obj({.Name = "Bronze Helmet", .Grh = grh::Helmet, .Colour = "00000900", .Kind = 4, .Value = 110});
    obj({.Name = "Ration Pack", .Grh = grh::Ration, .Value = 5, .Stamina = 30});
    obj({.Name = "Red Stim", .Grh = grh::Stim, .Value = 25, .Health = 25});
    obj({.Name = "Blue Stim", .Grh = grh::Stim, .Colour = "03000000", .Value = 30, .Health = 50});
    obj({.Name = "Energy Cell", .Grh = grh::EnergyCell, .Value = 15, .Energy = 20});

    // Colour codes: clothes 1, hair, clothes 2, skin.
    w.Npcs.push_back({.Name = "Old Tamsin", .Body = 2, .Colour = "07040910", .Map = 1, .X = 22, .Y = 29, .Wander = true});
    w.Npcs.push_back({.Name = "Brother Kell", .Body = 1, .Colour = "08090310", .Map = 1, .X = 34, .Y = 27, .Wander = true});
    w.Npcs.push_back({.Name = "Vix", .Body = 4, .Colour = "11070206", .Map = 1, .X = 20, .Y = 34, .Wander = true});
    w.Npcs.push_back({.Name = "Warden Orrin", .Body = 3, .Colour = "05110406", .Map = 1, .X = 18, .Y = 26, .Wander = false});
    w.Npcs.push_back({.Name = "Scavenger Dro", .Body = 3, .Colour = "09080508", .Map = 2, .X = 14, .Y = 28, .Wander = true});
    w.Npcs.push_back({.Name = "Ash Walker", .Body = 1, .Colour = "05050509", .Map = 2, .X = 38, .Y = 30, .Wander = true});
    w.Npcs.push_back({.Name = "Seer Ylla", .Body = 4, .Colour = "07100702", .Map = 2, .X = 30, .Y = 26, .Wander = false});

    // Goods and Amounts pair up by position. CheckWorld requires equal, non-empty lists of at most
    // 20 entries, with every good a known object number.
    w.Merchants.push_back({.Name = "Quartermaster Joss",
                           .Body = 1,
                           .Colour = "06050909",
                           .Map = 1,
                           .X = 28,
                           .Y = 22,
                           .Goods = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                           .Amounts = {5, 2, 4, 2, 3, 5, 2, 20, 12, 12, 10}});

    // A pile's fields are map, x, y, object and amount. For example, this pile is three of object
    // 8, the Ration Pack, at (30, 27) on map 1.
    w.Ground.push_back({1, 30, 27, 8, 3});
    w.Ground.push_back({1, 10, 30, 9, 1});
    w.Ground.push_back({1, 39, 36, 6, 1});
    w.Ground.push_back({1, 25, 24, 11, 2});
    w.Ground.push_back({2, 20, 14, 11, 2});
    w.Ground.push_back({2, 38, 38, 1, 1});
    w.Ground.push_back({2, 30, 22, 10, 2});
    // Clearing runs after every place is set, so each character, pile and passage end is covered.
    ClearStandingPlaces(w);
    return w;
}

void StampMapVersions(DemoWorld& world)
{
    for (GameMap& map : world.Maps) {
        // Version is zeroed before hashing, so the result never depends on the version already
        // stored.
        map.Version = 0;
        std::uint32_t hash = 2166136261u; // FNV-1a
        for (char c : MapFileBytes(map))
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        // The hash is reduced to the range 1 to 32000, which fits the 16-bit field in the map
        // header. A remainder of 0 gives version 1.
        map.Version = static_cast<int>(hash % 32000u) + 1;
    }
}

// The header is five little-endian 16-bit values: the even overlay, the odd overlay, the version
// and two zeros. Each cell in Cells order follows as one Blocked byte and then every layer as 16
// bits. Casting through int16 writes negative values in two's complement, so −1 becomes FF FF.
std::string MapFileBytes(const GameMap& map)
{
    std::string out;
    out.reserve(MapFileSize);
    auto i16 = [&](int v) {
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    i16(map.OverlayEven);
    i16(map.OverlayOdd);
    i16(map.Version);
    i16(0);
    i16(0);
    for (const MapFileCell& c : map.Cells) {
        out.push_back(static_cast<char>(c.Blocked));
        for (std::int16_t layer : c.Layers)
            i16(layer);
    }
    return out;
}

// Sections come in order: [WORLD], then [MAPn] by map number, then [OBJn], [NPCn], [MERCHANTn] and
// [GROUNDn], each numbered from 1 in list order. [ARENA] is written only when ArenaMap is
// positive. Health, Energy and Stamina are written only when positive.
std::string WorldIniText(const DemoWorld& w)
{
    std::string out;
    out += "[WORLD]\r\n";
    Key(out, "StartMap", w.StartMap);
    Key(out, "StartX", w.StartX);
    Key(out, "StartY", w.StartY);
    Key(out, "BodyTerranMale", w.Bodies[0]);
    Key(out, "BodyTerranFemale", w.Bodies[1]);
    Key(out, "BodyTrrlMale", w.Bodies[2]);
    Key(out, "BodyTrrlFemale", w.Bodies[3]);
    Key(out, "SndStep", w.SndStep);
    Key(out, "SndHit", w.SndHit);
    Key(out, "SndPickUp", w.SndPickUp);
    Key(out, "SndDrop", w.SndDrop);
    Key(out, "SndBuy", w.SndBuy);
    for (const GameMap& m : w.Maps) {
        out += "\r\n[MAP" + std::to_string(m.Number) + "]\r\n";
        Key(out, "Name", m.Name);
        Key(out, "Version", m.Version);
        Key(out, "MusicMode", m.MusicMode);
        for (int k = 0; k < 3; ++k)
            Key(out, "Music" + std::to_string(k + 1), m.Music[static_cast<std::size_t>(k)]);
        Key(out, "AmbientChance", m.AmbientChance);
        for (int k = 0; k < 3; ++k)
            Key(out, "Ambient" + std::to_string(k + 1), m.Ambient[static_cast<std::size_t>(k)]);
        for (std::size_t k = 0; k < m.Exits.size(); ++k) {
            const Exit& e = m.Exits[k];
            Key(out, "Exit" + std::to_string(k + 1), JoinNumbers({e.X, e.Y, e.ToMap, e.ToX, e.ToY}));
        }
    }
    for (std::size_t i = 0; i < w.Objects.size(); ++i) {
        const WorldObject& o = w.Objects[i];
        out += "\r\n[OBJ" + std::to_string(i + 1) + "]\r\n";
        Key(out, "Name", o.Name);
        Key(out, "Grh", o.Grh);
        Key(out, "Colour", o.Colour);
        Key(out, "Kind", o.Kind);
        Key(out, "Value", o.Value);
        if (o.Health > 0)
            Key(out, "Health", o.Health);
        if (o.Energy > 0)
            Key(out, "Energy", o.Energy);
        if (o.Stamina > 0)
            Key(out, "Stamina", o.Stamina);
    }
    auto person = [&](const Character& c) {
        Key(out, "Name", c.Name);
        Key(out, "Body", c.Body);
        Key(out, "Colour", c.Colour);
        Key(out, "Map", c.Map);
        Key(out, "X", c.X);
        Key(out, "Y", c.Y);
    };
    for (std::size_t i = 0; i < w.Npcs.size(); ++i) {
        out += "\r\n[NPC" + std::to_string(i + 1) + "]\r\n";
        person(w.Npcs[i]);
        Key(out, "Wander", w.Npcs[i].Wander ? 1 : 0);
    }
    for (std::size_t i = 0; i < w.Merchants.size(); ++i) {
        out += "\r\n[MERCHANT" + std::to_string(i + 1) + "]\r\n";
        person(w.Merchants[i]);
        Key(out, "Goods", JoinNumbers(w.Merchants[i].Goods));
        Key(out, "Amounts", JoinNumbers(w.Merchants[i].Amounts));
    }
    for (std::size_t i = 0; i < w.Ground.size(); ++i) {
        const GroundItem& g = w.Ground[i];
        out += "\r\n[GROUND" + std::to_string(i + 1) + "]\r\n";
        Key(out, "Map", g.Map);
        Key(out, "X", g.X);
        Key(out, "Y", g.Y);
        Key(out, "Obj", g.Obj);
        Key(out, "Amount", g.Amount);
    }
    if (w.ArenaMap > 0) {
        out += "\r\n[ARENA]\r\n";
        Key(out, "Map", w.ArenaMap);
    }
    return out;
}

// A breadth-first search runs from the start over open cells of the band, stepping to the six
// neighbours and through passages. Each rule after it is then checked against the reached set, and
// the first broken rule throws.
void CheckWorld(const DemoWorld& w)
{
    auto findMap = [&](int number) -> const GameMap* {
        for (const GameMap& m : w.Maps) {
            if (m.Number == number)
                return &m;
        }
        return nullptr;
    };
    // Cells reachable from the start, over open cells of the band and through the passages.
    std::set<std::tuple<int, int, int>> reached;
    std::deque<std::tuple<int, int, int>> queue;
    auto visit = [&](int map, int x, int y) {
        const GameMap* m = findMap(map);
        // Unknown maps, cells outside the band and blocked cells are refused. Insertion into the
        // set keeps each cell from being queued twice.
        if (m == nullptr || !InBand(x, y) || m->At(x, y).Blocked == 1)
            return;
        if (reached.insert({map, x, y}).second)
            queue.emplace_back(map, x, y);
    };
    visit(w.StartMap, w.StartX, w.StartY);
    // An empty set after the first visit means the start itself is closed.
    if (reached.empty())
        Fail("the start is not an open cell of the band");
    while (!queue.empty()) {
        const auto [map, x, y] = queue.front();
        queue.pop_front();
        for (const auto& [nx, ny] : Neighbours(x, y))
            visit(map, nx, ny);
        // findMap cannot return null here, because visit queues only cells of known maps.
        for (const Exit& e : findMap(map)->Exits) {
            if (e.X == x && e.Y == y)
                visit(e.ToMap, e.ToX, e.ToY);
        }
    }
    auto reachable = [&](int map, int x, int y) { return reached.count({map, x, y}) != 0; };
    for (const GameMap& m : w.Maps) {
        for (const Exit& e : m.Exits) {
            if (!reachable(m.Number, e.X, e.Y) || !reachable(e.ToMap, e.ToX, e.ToY))
                Fail("passage of map " + std::to_string(m.Number) + " not reachable at both ends");
            // A passage may not land on a cell that is itself a passage of the target map.
            for (const Exit& back : findMap(e.ToMap)->Exits) {
                if (back.X == e.ToX && back.Y == e.ToY)
                    Fail("a passage lands on another passage");
            }
        }
    }
    std::set<std::tuple<int, int, int>> occupied;
    auto place = [&](const Character& c) {
        if (!reachable(c.Map, c.X, c.Y))
            Fail(c.Name + " stands on a closed or unreachable cell");
        if (!occupied.insert({c.Map, c.X, c.Y}).second)
            Fail(c.Name + " shares a cell");
        if (c.Body < 1 || c.Body > 4)
            Fail(c.Name + " has an unknown body");
    };
    // The start counts as occupied, so no character may stand on it.
    occupied.insert({w.StartMap, w.StartX, w.StartY});
    for (const Character& c : w.Npcs)
        place(c);
    for (const Character& c : w.Merchants) {
        place(c);
        // A merchant needs between 1 and 20 goods, with an amount for each one.
        if (c.Goods.size() != c.Amounts.size() || c.Goods.empty() || c.Goods.size() > 20)
            Fail(c.Name + " has goods and amounts that do not pair up");
        for (int g : c.Goods) {
            if (g < 1 || g > static_cast<int>(w.Objects.size()))
                Fail(c.Name + " sells an unknown object");
        }
    }
    std::set<std::tuple<int, int, int>> piles;
    for (const GroundItem& g : w.Ground) {
        // Piles are kept in their own set, so a pile may share a cell with a character, but two
        // piles may not share a cell.
        if (!reachable(g.Map, g.X, g.Y) || g.Obj < 1 || g.Obj > static_cast<int>(w.Objects.size()) || g.Amount < 1)
            Fail("an object on the ground is misplaced or unknown");
        if (!piles.insert({g.Map, g.X, g.Y}).second)
            Fail("two objects lie on one cell");
    }
}

} // namespace veyra::assets
