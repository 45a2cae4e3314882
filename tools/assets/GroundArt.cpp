// The recolour ramps, ground tiles, hex outlines, decorations and the rain overlay.
#include "Art.h"
#include "GrhNumbers.h"
#include "Palette.h"
#include "DemoWorld.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <cmath>
#include <numbers>

namespace veyra::assets {
namespace {

constexpr double Pi = std::numbers::pi;

QImage RampImage()
{
    QImage image = Canvas(ShadeCount, RampCount);
    for (int r = 0; r < RampCount; ++r) {
        for (int s = 0; s < ShadeCount; ++s)
            Put(image, s, r, Ramp(r + 1, s));
    }
    return image;
}

// A speckled texture from a few tones, chosen by smooth noise plus grain, so that neighbouring tiles of
// the same ground meet without a visible seam.
QImage Speckle(const std::vector<QColor>& tones, std::uint64_t seed, double grain)
{
    QImage tile = Canvas(CellSize, CellSize);
    Rng rng(seed);
    const int n = static_cast<int>(tones.size());
    for (int y = 0; y < CellSize; ++y) {
        for (int x = 0; x < CellSize; ++x) {
            const double v = ValueNoise(x, y, 7.0, seed) * (1 - grain) + rng.Uniform() * grain;
            Put(tile, x, y, tones[static_cast<std::size_t>(std::min(n - 1, static_cast<int>(v * n)))]);
        }
    }
    return tile;
}

QImage GrassTile(std::uint64_t seed, bool dry)
{
    std::vector<QColor> tones = dry ? std::vector<QColor>{{82, 128, 48}, {92, 138, 54}, {104, 146, 58}, {96, 136, 50}}
                                    : std::vector<QColor>{{58, 112, 42}, {66, 124, 48}, {74, 134, 54}, {64, 120, 46}};
    QImage tile = Speckle(tones, seed, 0.55);
    Rng rng(seed * 31 + 7);
    const QColor light = dry ? QColor(130, 168, 74) : QColor(100, 160, 70);
    const QColor dark = dry ? QColor(64, 100, 38) : QColor(44, 88, 32);
    for (int i = 0; i < 70; ++i) {
        const int x = rng.Below(CellSize), y = rng.Below(CellSize), len = 2 + rng.Below(3);
        const QColor c = rng.Chance(0.5) ? light : dark;
        const int lean = rng.Below(3) - 1;
        for (int k = 0; k < len; ++k)
            Put(tile, (x + (k * lean) / 2 + CellSize) % CellSize, (y - k + CellSize) % CellSize, c);
    }
    return tile;
}

QImage SandTile(std::uint64_t seed)
{
    QImage tile = Speckle({{206, 180, 128}, {214, 190, 138}, {222, 198, 148}, {210, 186, 132}}, seed, 0.6);
    Rng rng(seed + 3);
    // Wind ripples: soft wavy lines with a period that divides the tile, so they run on across tiles.
    for (int y0 = 6; y0 < CellSize; y0 += 12) {
        const double phase = rng.Uniform(0, 2 * Pi);
        for (int x = 0; x < CellSize; ++x) {
            const int y = y0 + static_cast<int>(std::lround(2.0 * std::sin(2 * Pi * x / 25.0 + phase)));
            if (rng.Chance(0.8))
                Put(tile, x, y, QColor(190, 162, 112));
        }
    }
    for (int i = 0; i < 6; ++i)
        Put(tile, rng.Below(CellSize), rng.Below(CellSize), QColor(150, 130, 104));
    return tile;
}

// Cobblestones: the cells of a Voronoi pattern on points that repeat every 50 pixels across and every
// 25 down, so that the half-cell offset of odd columns keeps the stones whole across tile edges.
QImage StoneTile(std::uint64_t seed)
{
    QImage tile = Canvas(CellSize, CellSize);
    Rng rng(seed);
    struct Stone {
        double x, y;
        int tone;
    };
    std::vector<Stone> stones;
    for (int i = 0; i < 16; ++i)
        stones.push_back({rng.Uniform(0, 50), rng.Uniform(0, 25), 140 + rng.Below(26)});
    for (int y = 0; y < CellSize; ++y) {
        for (int x = 0; x < CellSize; ++x) {
            double best = 1e9, second = 1e9;
            int tone = 0;
            double bx = 0, by = 0;
            for (const Stone& s : stones) {
                for (int ox = -1; ox <= 1; ++ox) {
                    for (int oy = -2; oy <= 2; ++oy) {
                        const double dx = x + 0.5 - (s.x + 50 * ox), dy = y + 0.5 - (s.y + 25 * oy);
                        const double d = dx * dx + dy * dy;
                        if (d < best) {
                            second = best;
                            best = d;
                            tone = s.tone;
                            bx = dx;
                            by = dy;
                        } else if (d < second) {
                            second = d;
                        }
                    }
                }
            }
            const double gap = std::sqrt(second) - std::sqrt(best);
            QColor c;
            if (gap < 1.2) {
                c = QColor(112, 107, 98);
            } else {
                const int grain = rng.Below(9) - 4;
                // Lit from the upper left: the side of a stone toward the light is brighter.
                const int lit = static_cast<int>(std::clamp(-(bx + by) * 1.2, -10.0, 10.0));
                const int v = std::clamp(tone + grain - lit, 60, 230);
                c = QColor(v, v - 3, v - 10);
            }
            Put(tile, x, y, c);
        }
    }
    return tile;
}

QImage DirtTile(std::uint64_t seed)
{
    QImage tile = Speckle({{122, 92, 60}, {132, 100, 66}, {142, 110, 72}, {128, 96, 62}}, seed, 0.6);
    Rng rng(seed + 11);
    for (int i = 0; i < 9; ++i) {
        const int x = rng.Below(CellSize - 2), y = rng.Below(CellSize - 2);
        Put(tile, x, y, QColor(160, 146, 126));
        Put(tile, x + 1, y, QColor(112, 100, 86));
    }
    return tile;
}

QImage EarthTile(std::uint64_t seed)
{
    QImage tile = Speckle({{158, 118, 78}, {166, 126, 84}, {174, 134, 90}, {162, 122, 80}}, seed, 0.5);
    Rng rng(seed + 5);
    // Dry cracks: short random walks from a few seeds.
    for (int c = 0; c < 5; ++c) {
        double x = rng.Uniform(4, 46), y = rng.Uniform(4, 46), angle = rng.Uniform(0, 2 * Pi);
        const int steps = 8 + rng.Below(10);
        for (int k = 0; k < steps; ++k) {
            Put(tile, static_cast<int>(x), static_cast<int>(y), QColor(104, 74, 46));
            Put(tile, static_cast<int>(x) + 1, static_cast<int>(y), QColor(186, 150, 108));
            angle += rng.Uniform(-0.7, 0.7);
            x += std::cos(angle);
            y += std::sin(angle);
            if (x < 1 || y < 1 || x > 48 || y > 48)
                break;
        }
    }
    return tile;
}

// Frame t of 4. The pattern repeats every 50 pixels across and every 25 down, so the half-cell offset of
// odd columns keeps the waves continuous.
QImage WaterTile(int t)
{
    QImage tile = Canvas(CellSize, CellSize);
    for (int y = 0; y < CellSize; ++y) {
        for (int x = 0; x < CellSize; ++x) {
            const double v = std::sin(2 * Pi * (x / 50.0 + t / 4.0) + 1.3 * std::sin(2 * Pi * y / 25.0)) +
                             0.6 * std::sin(2 * Pi * (x / 25.0 - t / 4.0 + y / 25.0));
            QColor c;
            if (v < -0.9)
                c = QColor(30, 70, 132);
            else if (v < 0.2)
                c = QColor(34, 80, 146);
            else if (v < 1.05)
                c = QColor(40, 92, 160);
            else if (v < 1.45)
                c = QColor(58, 114, 180);
            else
                c = QColor(130, 182, 224);
            Put(tile, x, y, c);
        }
    }
    return tile;
}

int FloorDiv3(int n) { return n >= 0 ? n / 3 : -((-n + 2) / 3); }

// The hex outline: drawn centred on the cell box, 68 pixels wide (the box plus 9 on each side). Each
// cell draws its top edge and its four slanted edges; the bottom edge is the top edge of the cell below.
// Shared slanted edges are computed from the same formula by both neighbours, so they land on the same
// pixels whichever cell is drawn last.
QImage HexOutline(QColor colour)
{
    constexpr int Offset = 9;
    QImage image = Canvas(68, CellSize);
    for (int x = 8; x <= 42; ++x)
        Put(image, x + Offset, 0, colour);
    for (int y = 0; y < CellSize; ++y) {
        const int left = y < 25 ? FloorDiv3(24 - 2 * y) : FloorDiv3(2 * y - 74);
        const int right = y < 25 ? 50 + FloorDiv3(2 * y - 24) : 50 + FloorDiv3(74 - 2 * y);
        Put(image, left + Offset, y, colour);
        Put(image, right + Offset, y, colour);
    }
    return image;
}

QImage Flowers(QColor petal, std::uint64_t seed)
{
    QImage image = Canvas(CellSize, CellSize);
    Rng rng(seed);
    const QColor stem(40, 92, 30), centre(250, 220, 80);
    for (int i = 0; i < 6; ++i) {
        const int x = 10 + rng.Below(30), y = 12 + rng.Below(28);
        Put(image, x, y + 1, stem);
        Put(image, x, y + 2, stem);
        Put(image, x - 1, y, petal);
        Put(image, x + 1, y, petal);
        Put(image, x, y - 1, petal);
        Put(image, x, y + 0, centre);
        Put(image, x - 1, y - 1, Blend(petal, Qt::white, 0.3));
    }
    return image;
}

QImage GrassTuft()
{
    QImage image = Canvas(CellSize, CellSize);
    QPainter p(&image);
    PreparePainter(p);
    const QColor blades[] = {{52, 110, 36}, {84, 150, 56}, {110, 170, 70}};
    for (int i = 0; i < 9; ++i) {
        p.setPen(blades[i % 3]);
        const int baseX = 20 + i;
        p.drawLine(baseX, 36, baseX + (i - 4) * 2, 24 + (i % 3) * 3);
    }
    return image;
}

QImage Pebbles(std::uint64_t seed)
{
    QImage image = Canvas(CellSize, CellSize);
    Rng rng(seed);
    for (int i = 0; i < 5; ++i) {
        const double x = 12 + rng.Below(26), y = 14 + rng.Below(24), r = 1.5 + rng.Uniform() * 2;
        FillEllipse(image, x, y, r + 0.6, r, QColor(112, 108, 102));
        FillEllipse(image, x - 0.5, y - 0.6, r * 0.6, r * 0.5, QColor(170, 166, 158));
    }
    return image;
}

QImage Mushrooms()
{
    QImage image = Canvas(CellSize, CellSize);
    const struct { int x, y; double r; } caps[] = {{20, 30, 4}, {28, 34, 3}, {33, 28, 2.5}};
    for (const auto& c : caps) {
        for (int k = 0; k < 4; ++k)
            Put(image, c.x, c.y + k, QColor(230, 222, 200));
        FillEllipse(image, c.x + 0.5, c.y, c.r, c.r * 0.6, QColor(190, 40, 36));
        Put(image, c.x - 1, c.y - 1, Qt::white);
        Put(image, c.x + 1, c.y, QColor(250, 240, 230));
    }
    OutlineOpaque(image, QColor(60, 30, 20));
    return image;
}

QImage Cracks(std::uint64_t seed)
{
    QImage image = Canvas(CellSize, CellSize);
    Rng rng(seed);
    for (int c = 0; c < 3; ++c) {
        double x = 25 + rng.Uniform(-6, 6), y = 25 + rng.Uniform(-6, 6), angle = rng.Uniform(0, 2 * Pi);
        for (int k = 0; k < 16; ++k) {
            Put(image, static_cast<int>(x), static_cast<int>(y), QColor(70, 50, 34));
            angle += rng.Uniform(-0.6, 0.6);
            x += std::cos(angle);
            y += std::sin(angle) * 0.7;
        }
    }
    return image;
}

QImage LilyPad()
{
    QImage image = Canvas(CellSize, CellSize);
    FillEllipse(image, 20, 28, 7, 4, QColor(56, 130, 50));
    FillEllipse(image, 19, 27, 4, 2, QColor(86, 160, 66));
    FillPolygon(image, {{20, 28}, {27, 26}, {27, 30}}, Qt::black);
    FillEllipse(image, 33, 22, 5, 3, QColor(56, 130, 50));
    FillEllipse(image, 33, 20.5, 2, 1.5, QColor(236, 150, 190));
    Put(image, 33, 20, QColor(250, 230, 120));
    return image;
}

QImage Bones()
{
    QImage image = Canvas(CellSize, CellSize);
    const QColor bone(226, 218, 196), shade(176, 166, 142);
    FillEllipse(image, 22, 28, 4, 3.5, bone);
    Put(image, 21, 28, QColor(60, 50, 40));
    Put(image, 23, 28, QColor(60, 50, 40));
    FillEllipse(image, 22, 31, 2.5, 1.2, shade);
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(QPen(bone, 2));
    p.drawLine(27, 34, 36, 30);
    p.setPen(shade);
    p.drawLine(28, 36, 37, 32);
    return image;
}

QImage Puddle()
{
    QImage image = Canvas(CellSize, CellSize);
    FillEllipse(image, 25, 30, 13, 5, QColor(92, 104, 118));
    FillEllipse(image, 24, 29, 10, 3.5, QColor(120, 136, 156));
    FillEllipse(image, 20, 28, 3, 1, QColor(180, 196, 214));
    return image;
}

// A glowing ring marking a passage to another map; frame t of 4 turns the sparks around it.
QImage ExitPadFrame(int t)
{
    QImage image = Canvas(CellSize, CellSize);
    const double glow = 0.5 + 0.5 * std::sin(t * Pi / 2);
    FillEllipse(image, 25, 30, 17, 10, Blend(QColor(30, 90, 110), QColor(60, 170, 190), glow));
    FillEllipse(image, 25, 30, 14, 8, Blend(QColor(40, 120, 140), QColor(120, 230, 240), glow));
    FillEllipse(image, 25, 30, 10, 5.5, QColor(20, 60, 80));
    FillEllipse(image, 25, 30, 6, 3, Blend(QColor(60, 150, 170), QColor(200, 250, 255), glow));
    for (int k = 0; k < 4; ++k) {
        const double a = (k / 4.0 + t / 16.0) * 2 * Pi;
        const int x = static_cast<int>(std::lround(25 + 16 * std::cos(a)));
        const int y = static_cast<int>(std::lround(30 + 9.5 * std::sin(a))) - 4;
        Put(image, x, y, QColor(230, 255, 255));
        Put(image, x, y - 1, QColor(150, 240, 250));
        Put(image, x, y + 1, QColor(150, 240, 250));
    }
    return image;
}

// Frame t of 3 of the rain. Each tile is periodic, and a tile's next frame is its streaks moved down
// and left, so a tile that steps through its frames shows falling rain.
QImage RainFrame(int t)
{
    QImage image = Canvas(CellSize, CellSize);
    Rng rng(0x5241494E);
    for (int i = 0; i < 8; ++i) {
        const int x0 = rng.Below(CellSize), y0 = rng.Below(CellSize);
        const QColor c = i % 3 == 0 ? QColor(214, 222, 238) : QColor(160, 176, 204);
        for (int k = 0; k < 7; ++k) {
            const int y = y0 + k + t * 17;
            const int x = x0 - (k + t * 17) / 3;
            Put(image, ((x % CellSize) + CellSize) % CellSize, ((y % CellSize) + CellSize) % CellSize, c);
        }
    }
    return image;
}

QImage MakeGroundTile(Ground g, int variant, int frame)
{
    switch (g) {
    case Ground::Grass: return GrassTile(variant == 0 ? 101 : 202, false);
    case Ground::DryGrass: return GrassTile(303, true);
    case Ground::Sand: return SandTile(variant == 0 ? 404 : 505);
    case Ground::Stone: return StoneTile(variant == 0 ? 606 : 707);
    case Ground::Dirt: return DirtTile(808);
    case Ground::Earth: return EarthTile(variant == 0 ? 909 : 1010);
    case Ground::Water: return WaterTile(frame);
    }
    return Canvas(CellSize, CellSize);
}

// The tiles are painted once and reused by every border tile.
QImage GroundTile(Ground g, int variant, int frame)
{
    static std::map<std::tuple<Ground, int, int>, QImage> cache;
    auto key = std::make_tuple(g, variant, g == Ground::Water ? frame : 0);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, MakeGroundTile(g, variant, frame)).first;
    return it->second;
}

// Which of the four diagonal neighbours a pixel of a cell box belongs to: 0 NW, 1 NE, 2 SW, 3 SE, or -1
// for the cell's own hex. The hex edge is the one the outlines draw.
int CornerOf(int x, int y)
{
    const int left = y < 25 ? FloorDiv3(24 - 2 * y) : FloorDiv3(2 * y - 74);
    const int right = y < 25 ? 50 + FloorDiv3(2 * y - 24) : 50 + FloorDiv3(74 - 2 * y);
    if (x < left)
        return y < 25 ? 0 : 2;
    if (x > right)
        return y < 25 ? 1 : 3;
    return -1;
}

QImage BorderTile(Ground centre, int variant, const std::array<Ground, 4>& corners, int frame)
{
    QImage tile = GroundTile(centre, variant, frame);
    std::array<QImage, 4> pieces;
    for (int k = 0; k < 4; ++k) {
        if (corners[static_cast<std::size_t>(k)] != centre)
            pieces[static_cast<std::size_t>(k)] = GroundTile(corners[static_cast<std::size_t>(k)], 0, frame);
    }
    for (int y = 0; y < CellSize; ++y) {
        for (int x = 0; x < CellSize; ++x) {
            const int k = CornerOf(x, y);
            if (k >= 0 && !pieces[static_cast<std::size_t>(k)].isNull())
                tile.setPixel(x, y, pieces[static_cast<std::size_t>(k)].pixel(x, y));
        }
    }
    return tile;
}

} // namespace

void AddGroundTransitions(GrhIndex& index, std::vector<GameMap>& maps)
{
    // The tile for each (ground, variant, corner grounds) that occurs, made once and shared.
    std::map<std::tuple<int, int, int, int, int, int>, int> made;
    int next = grh::FirstBorderTile;
    for (GameMap& map : maps) {
        for (int y = 1; y <= MapHeight; ++y) {
            for (int x = 1; x <= MapWidth; ++x) {
                const Ground centre = map.GroundAt(x, y);
                const auto n = Neighbours(x, y);
                // Neighbours() lists N, NE, SE, S, SW, NW; the box corners are NW, NE, SW, SE.
                const std::array<std::size_t, 4> order{5, 1, 4, 2};
                // Lush and dry grass meet without a border tile: their mottled edge reads as grass.
                auto family = [](Ground g) { return g == Ground::DryGrass ? Ground::Grass : g; };
                std::array<Ground, 4> corners{};
                bool differs = false;
                for (std::size_t k = 0; k < 4; ++k) {
                    const auto [nx, ny] = n[order[k]];
                    const bool onMap = nx >= 1 && nx <= MapWidth && ny >= 1 && ny <= MapHeight;
                    corners[k] = onMap && family(map.GroundAt(nx, ny)) != family(centre) ? map.GroundAt(nx, ny) : centre;
                    differs = differs || corners[k] != centre;
                }
                if (!differs)
                    continue;
                // One texture variant for border tiles keeps their number down; the corners vary enough.
                const int variant = 0;
                const auto key = std::make_tuple(static_cast<int>(centre), variant, static_cast<int>(corners[0]),
                                                 static_cast<int>(corners[1]), static_cast<int>(corners[2]),
                                                 static_cast<int>(corners[3]));
                auto found = made.find(key);
                if (found == made.end()) {
                    // Water cells animate; a land cell's corner of water stays still, which at the size
                    // of a corner does not show and saves four frames per tile.
                    if (centre == Ground::Water) {
                        std::vector<int> frames;
                        for (int t = 0; t < 4; ++t) {
                            index.AddStill(next, grh::BorderFile, BorderTile(centre, variant, corners, t));
                            frames.push_back(next++);
                        }
                        index.AddAnim(next, frames, 12);
                    } else {
                        index.AddStill(next, grh::BorderFile, BorderTile(centre, variant, corners, 0));
                    }
                    found = made.emplace(key, next++).first;
                }
                map.At(x, y).Layers[0] = static_cast<std::int16_t>(found->second);
            }
        }
    }
}

void AddGroundArt(GrhIndex& index)
{
    index.AddStill(grh::Ramps, grh::RampsFile, RampImage());

    constexpr int File = grh::GroundFile;
    index.SetSheetWidth(File, 500);
    index.SetSheetWidth(grh::BorderFile, 500);
    for (Ground g : {Ground::Grass, Ground::DryGrass, Ground::Sand, Ground::Stone, Ground::Dirt, Ground::Earth}) {
        for (int v = 0; v < GroundVariants(g); ++v)
            index.AddStill(GroundGrh(g, v), File, GroundTile(g, v, 0));
    }
    std::vector<int> water;
    for (int t = 0; t < 4; ++t) {
        index.AddStill(grh::WaterFrame1 + t, File, WaterTile(t));
        water.push_back(grh::WaterFrame1 + t);
    }
    index.AddAnim(grh::Water, water, 12);
    index.AddStill(grh::OutlineGrass, File, HexOutline(QColor(40, 82, 30)));
    index.AddStill(grh::OutlineSand, File, HexOutline(QColor(176, 150, 102)));
    index.AddStill(grh::OutlineStone, File, HexOutline(QColor(72, 68, 62)));
    index.AddStill(grh::OutlineWater, File, HexOutline(QColor(60, 112, 176)));
    index.AddStill(grh::OutlineDirt, File, HexOutline(QColor(100, 76, 50)));
    index.AddStill(grh::OutlineEarth, File, HexOutline(QColor(134, 98, 62)));

    index.AddStill(grh::FlowersRed, File, Flowers(QColor(220, 50, 60), 17));
    index.AddStill(grh::FlowersYellow, File, Flowers(QColor(240, 210, 60), 29));
    index.AddStill(grh::GrassTuft, File, GrassTuft());
    index.AddStill(grh::Pebbles, File, Pebbles(41));
    index.AddStill(grh::Mushrooms, File, Mushrooms());
    index.AddStill(grh::Cracks, File, Cracks(53));
    index.AddStill(grh::LilyPad, File, LilyPad());
    index.AddStill(grh::Bones, File, Bones());
    index.AddStill(grh::Puddle, File, Puddle());
    std::vector<int> exitFrames;
    for (int t = 0; t < 4; ++t) {
        index.AddStill(grh::ExitFrame1 + t, File, ExitPadFrame(t));
        exitFrames.push_back(grh::ExitFrame1 + t);
    }
    index.AddAnim(grh::ExitPad, exitFrames, 10);

    constexpr int OverlayFile = grh::ObjectFile;
    std::vector<int> rain;
    for (int t = 0; t < 3; ++t) {
        index.AddStill(grh::RainFrame1 + t, OverlayFile, RainFrame(t));
        rain.push_back(grh::RainFrame1 + t);
    }
    // Every tile of the overlay advances the shared animation once, so a speed of 1 with three frames
    // moves each tile on by one frame per drawn frame of the view (70 tiles a frame, 70 mod 3 = 1).
    index.AddAnim(grh::Rain, rain, 1);
}

} // namespace veyra::assets
