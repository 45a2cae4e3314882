// Trees, rocks, walls, the house with its roof and the market stall with its awning.
#include "Art.h"
#include "GrhNumbers.h"

#include <cmath>
#include <numbers>

namespace veyra::assets {
namespace {

// Pi is used for the angles of leaf speckles, branches and rock outlines.
constexpr double Pi = std::numbers::pi;

// A soft shadow on the ground under a standing graphic, in a dark tone that reads on grass and earth.
void GroundShadow(QImage& image, double cx, double cy, double rx, double ry)
{
    // All of the ground shadows in this file share this colour, except the dead tree, boulder and
    // spire, which use their own.
    FillEllipse(image, cx, cy, rx, ry, QColor(34, 52, 28));
}

// A leafy ball: dark base, lit upper-left side, speckled leaves.
void LeafBall(QImage& image, Rng& rng, double cx, double cy, double r, QColor dark, QColor mid, QColor light)
{
    // Three ellipses are stacked, each offset toward the upper left. The base, mid tone and
    // highlight make light appear to fall from that side.
    FillEllipse(image, cx, cy, r, r * 0.9, dark);
    FillEllipse(image, cx - r * 0.15, cy - r * 0.15, r * 0.8, r * 0.72, mid);
    FillEllipse(image, cx - r * 0.35, cy - r * 0.35, r * 0.4, r * 0.35, light);
    // Speckle count grows with the ball's area: r = 22 gives 169 speckles. Taking the square root
    // of the distance draw spreads them evenly over the disc instead of bunching them at the
    // centre.
    for (int i = 0; i < static_cast<int>(r * r * 0.35); ++i) {
        const double a = rng.Uniform(0, 2 * Pi), d = std::sqrt(rng.Uniform()) * r * 0.85;
        const int x = static_cast<int>(cx + std::cos(a) * d), y = static_cast<int>(cy + std::sin(a) * d * 0.9);
        // Points above the diagonal through the centre take the light tone and the rest the dark,
        // which matches the lit upper left.
        const bool lit = (x - cx) + (y - cy) < 0;
        Put(image, x, y, lit ? light : dark);
    }
}

QImage BroadleafTree()
{
    QImage image = Canvas(100, 140);
    // A fixed seed per graphic makes the speckles identical on every build.
    Rng rng(7001);
    GroundShadow(image, 52, 126, 26, 8);
    const QColor bark(96, 66, 40), barkLight(132, 94, 58), barkDark(66, 44, 28);
    FillPolygon(image, {{43, 128}, {57, 128}, {54, 70}, {46, 70}}, bark);
    FillPolygon(image, {{38, 130}, {45, 122}, {47, 128}}, bark);
    FillPolygon(image, {{62, 130}, {55, 122}, {53, 128}}, bark);
    // A highlight runs down the trunk, shifting one pixel right every 20 rows (x 46, 47, 48). A
    // dark notch is added on every row divisible by 7.
    for (int y = 72; y < 128; ++y) {
        Put(image, 46 + (y - 70) / 20, y, barkLight);
        if (y % 7 == 0)
            Put(image, 51, y, barkDark);
    }
    const QColor dark(34, 86, 30), mid(52, 118, 40), light(96, 160, 62);
    // Balls are drawn in array order, so later ones cover earlier ones. The large central ball at
    // (50, 54) comes last and fills the gaps in the middle.
    const struct { double x, y, r; } balls[] = {{50, 78, 22}, {30, 62, 19}, {70, 62, 19}, {38, 40, 20},
                                                {62, 40, 20}, {50, 24, 18}, {50, 54, 22}};
    for (const auto& b : balls)
        LeafBall(image, rng, b.x, b.y, b.r, dark, mid, light);
    OutlineOpaque(image, QColor(22, 44, 18));
    return image;
}

QImage PineTree()
{
    QImage image = Canvas(80, 150);
    Rng rng(7002);
    GroundShadow(image, 41, 138, 20, 6);
    FillPolygon(image, {{37, 140}, {44, 140}, {43, 110}, {38, 110}}, QColor(90, 60, 36));
    const QColor dark(22, 70, 46), mid(32, 96, 60), light(64, 134, 84);
    for (int tier = 0; tier < 4; ++tier) {
        // Tier k spans rows 6 + 24k to 54 + 24k, with a half width of 14 + 7k. Each tier overlaps
        // the one above it by 24 rows and, being drawn later, covers its lower edge; tier 3
        // reaches row 126.
        const double top = 6 + tier * 24, bottom = top + 48, half = 14 + tier * 7;
        FillPolygon(image, {{40, top}, {40 + half, bottom}, {40 - half, bottom}}, dark);
        // The mid-tone triangle is skewed left (0.85 of the half width on the left and 0.2 on the
        // right), which leaves the dark base showing on the right.
        FillPolygon(image, {{40, top + 3}, {40 + half * 0.2, bottom - 3}, {40 - half * 0.85, bottom - 3}}, mid);
        FillPolygon(image, {{39, top + 8}, {39 - half * 0.25, bottom - 10}, {39 - half * 0.6, bottom - 6}}, light);
        for (int i = 0; i < 25; ++i) {
            // The allowed spread grows in proportion to depth within the tier, so needles stay
            // inside the triangle: halfway down, they fall within half the half width.
            const double y = rng.Uniform(top + 6, bottom - 2), spread = (y - top) / (bottom - top) * half;
            Put(image, static_cast<int>(40 + rng.Uniform(-spread, spread)), static_cast<int>(y), light);
        }
    }
    OutlineOpaque(image, QColor(14, 40, 26));
    return image;
}

void Branch(QPainter& p, double x, double y, double angle, double length, int width, int depth, Rng& rng)
{
    // Y is subtracted because image rows grow downward, so an angle of π / 2 points straight up.
    const double x2 = x + std::cos(angle) * length, y2 = y - std::sin(angle) * length;
    p.setPen(QPen(QColor(110, 96, 84), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, y), QPointF(x2, y2));
    if (depth == 0)
        return;
    // Each level shortens by 0.7 and thins by one pixel, down to 1, and splits by 0.25 to 0.6 rad
    // to each side. Depth 3 gives 15 segments. The left subtree consumes all of its draws before
    // the right one's angle is drawn, which fixes the shape for a given seed.
    Branch(p, x2, y2, angle + rng.Uniform(0.25, 0.6), length * 0.7, std::max(1, width - 1), depth - 1, rng);
    Branch(p, x2, y2, angle - rng.Uniform(0.25, 0.6), length * 0.7, std::max(1, width - 1), depth - 1, rng);
}

QImage DeadTree()
{
    QImage image = Canvas(90, 130);
    Rng rng(7003);
    FillEllipse(image, 46, 118, 18, 5, QColor(92, 70, 48));
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(QPen(QColor(110, 96, 84), 6, Qt::SolidLine, Qt::RoundCap));
    // The trunk runs from row 118 up to 74. The first branch starts at row 76, inside the
    // round-capped trunk, so no gap shows.
    p.drawLine(45, 118, 45, 74);
    Branch(p, 45, 76, Pi / 2 + 0.15, 22, 4, 3, rng);
    Branch(p, 45, 90, Pi / 2 - 0.7, 16, 3, 2, rng);
    // The painter is finished before the pixel-level outline pass reads the image.
    p.end();
    OutlineOpaque(image, QColor(48, 40, 34));
    return image;
}

QImage Bush()
{
    QImage image = Canvas(60, 44);
    Rng rng(7004);
    FillEllipse(image, 30, 36, 24, 6, QColor(34, 52, 28));
    const QColor dark(40, 92, 34), mid(60, 124, 44), light(104, 166, 66);
    LeafBall(image, rng, 18, 28, 11, dark, mid, light);
    LeafBall(image, rng, 42, 28, 11, dark, mid, light);
    LeafBall(image, rng, 30, 22, 13, dark, mid, light);
    // Seven berries are placed at random positions within x 14 to 45 and y 16 to 31, on top of the
    // leaves.
    for (int i = 0; i < 7; ++i)
        FillEllipse(image, 14 + rng.Below(32), 16 + rng.Below(16), 1.3, 1.3, QColor(200, 40, 60));
    OutlineOpaque(image, QColor(22, 48, 18));
    return image;
}

void Rock(QImage& image, Rng& rng, double cx, double cy, double rx, double ry, QColor base)
{
    std::vector<QPointF> outline;
    for (int k = 0; k < 11; ++k) {
        // The 11 outline points have their radius jittered between 0.82 and 1.05, which gives each
        // rock an irregular rim.
        const double a = k * 2 * Pi / 11, f = rng.Uniform(0.82, 1.05);
        outline.emplace_back(cx + std::cos(a) * rx * f, cy + std::sin(a) * ry * f);
    }
    FillPolygon(image, outline, base.darker(130));
    std::vector<QPointF> top;
    for (const QPointF& q : outline)
        top.emplace_back(cx + (q.x() - cx) * 0.8 - rx * 0.1, cy + (q.y() - cy) * 0.7 - ry * 0.2);
    FillPolygon(image, top, base);
    FillEllipse(image, cx - rx * 0.35, cy - ry * 0.45, rx * 0.28, ry * 0.18, base.lighter(125));
}

QImage Boulder()
{
    QImage image = Canvas(60, 44);
    Rng rng(7005);
    FillEllipse(image, 31, 36, 24, 6, QColor(50, 52, 44));
    Rock(image, rng, 30, 26, 24, 15, QColor(132, 128, 120));
    // Twelve green pixels are scattered over the rock's upper band, rows 14 to 19.
    for (int i = 0; i < 12; ++i)
        Put(image, 14 + rng.Below(20), 14 + rng.Below(6), QColor(84, 120, 60));
    OutlineOpaque(image, QColor(40, 38, 36));
    return image;
}

QImage RockSpire()
{
    QImage image = Canvas(50, 90);
    Rng rng(7006);
    FillEllipse(image, 25, 80, 19, 6, QColor(92, 66, 44));
    FillPolygon(image, {{10, 82}, {40, 82}, {34, 30}, {29, 8}, {20, 14}, {15, 40}}, QColor(150, 92, 62));
    FillPolygon(image, {{25, 82}, {40, 82}, {34, 30}, {29, 8}, {27, 20}}, QColor(118, 70, 48));
    // Strata every 9 rows; 70% of the pixels already covered by the spire are lightened, which
    // leaves broken bands.
    for (int y = 18; y < 80; y += 9) {
        for (int x = 12; x < 40; ++x) {
            if (IsOpaque(image, x, y) && rng.Chance(0.7))
                Put(image, x, y, QColor(176, 116, 80));
        }
    }
    OutlineOpaque(image, QColor(60, 36, 24));
    return image;
}

// A hex prism of stone, 30 pixels tall: its base is exactly the cell's hex, its top the same hex raised.
// The variant without the lower-left face is used on odd columns whose south-west neighbour is a wall:
// that neighbour is drawn earlier in the same row although it stands in front, and the hidden face would
// otherwise be painted over its top.
QImage WallBlock(bool openLeft)
{
    // Cell coordinates are shifted by Off right and Rise down. With a = 25/3, the base hex spans x
    // 0.67 to 67.3 and its bottom edge reaches row 80, so the 68 x 80 canvas just holds it, and
    // the raised top hex starts at row 0.
    constexpr double Rise = 30, Off = 9;
    QImage image = Canvas(68, 80);
    auto pt = [&](double bx, double by) { return QPointF(bx + Off, by + Rise); };
    const double a = 25.0 / 3.0;
    const QColor top(168, 164, 154), front(128, 122, 112), left(104, 98, 90), right(146, 140, 128);
    // The left, front and right faces are the three visible sides of the hex; the back faces are
    // hidden behind the top and are not drawn.
    if (!openLeft)
        FillPolygon(image, {pt(-a, 25), pt(a, 50), pt(a, 50 - Rise), pt(-a, 25 - Rise)}, left);
    FillPolygon(image, {pt(a, 50), pt(50 - a, 50), pt(50 - a, 50 - Rise), pt(a, 50 - Rise)}, front);
    FillPolygon(image, {pt(50 - a, 50), pt(50 + a, 25), pt(50 + a, 25 - Rise), pt(50 - a, 50 - Rise)}, right);
    // The top is drawn last, so it covers the upper ends of the side faces.
    FillPolygon(image,
                {pt(-a, 25 - Rise), pt(a, -Rise), pt(50 - a, -Rise), pt(50 + a, 25 - Rise), pt(50 - a, 50 - Rise),
                 pt(a, 50 - Rise)},
                top);
    // Mortar courses on the front faces.
    for (int row = 1; row < 3; ++row) {
        // Mortar lines are on rows 70 and 60, across the front face from x 18 to 49.
        const int y = static_cast<int>(Rise + 50 - row * 10);
        for (int x = static_cast<int>(Off + a) + 1; x < static_cast<int>(Off + 50 - a); ++x)
            Put(image, x, y, QColor(92, 88, 80));
        // Vertical joints are placed at x 27 for the lower course and x 37 for the upper. Each
        // runs up the ten rows above its line, so the joints alternate like brickwork.
        const int stagger = row % 2 ? 10 : 20;
        for (int k = 0; k < 10; ++k)
            Put(image, static_cast<int>(Off + a) + stagger, y + k - 10 + 1, QColor(92, 88, 80));
    }
    // The two variants get different seeds (7007 and 7008), so their speckles differ.
    Rng rng(7007 + openLeft);
    for (int i = 0; i < 30; ++i) {
        // Only draws that land on pixels the block already covers are drawn; the others are
        // skipped, so fewer than 30 may appear.
        const int x = 4 + rng.Below(60), y = 2 + rng.Below(44);
        if (IsOpaque(image, x, y))
            Put(image, x, y, QColor(186, 182, 172));
    }
    return image;
}

// The shop: 150 x 150, centred on its anchor cell it covers that cell's column and one to each side.
// Walls on layer 4; the roof is a separate graphic on layer 5 of the same cell.
QImage HouseWalls()
{
    QImage image = Canvas(150, 150);
    FillEllipse(image, 75, 140, 70, 8, QColor(34, 52, 28));
    const QColor plaster(222, 210, 186), plasterShade(196, 182, 156), timber(112, 78, 48);
    // The walls occupy x 12 to 138, rows 90 to 140, with a shaded band along the top under the
    // eaves.
    FillPolygon(image, {{12, 90}, {138, 90}, {138, 140}, {12, 140}}, plaster);
    FillPolygon(image, {{12, 90}, {138, 90}, {138, 96}, {12, 96}}, plasterShade);
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(QPen(timber, 3));
    p.drawLine(13, 91, 137, 91);
    p.drawLine(13, 139, 137, 139);
    // The timbers are four posts and two half-height rails. The rails run only in the outer bays,
    // leaving the middle bay free for the door.
    for (int x : {13, 45, 105, 137})
        p.drawLine(x, 91, x, 139);
    p.drawLine(13, 115, 45, 115);
    p.drawLine(105, 115, 137, 115);
    // Door.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(84, 54, 32));
    p.drawRect(63, 104, 24, 36);
    p.setBrush(QColor(110, 74, 44));
    p.drawRect(66, 107, 18, 33);
    p.setBrush(QColor(230, 200, 90));
    p.drawRect(80, 122, 2, 2);
    // Windows glowing warm.
    for (int x : {22, 114}) {
        p.setBrush(timber);
        // The window frame, the glass, a highlight in its upper left, and a central mullion. At x
        // 22 and 114, the frames fall between the posts at 13/45 and 105/137.
        p.drawRect(x - 1, 97, 16, 14);
        p.setBrush(QColor(250, 214, 120));
        p.drawRect(x + 1, 99, 12, 10);
        p.setBrush(QColor(255, 240, 180));
        p.drawRect(x + 1, 99, 5, 4);
        p.setBrush(timber);
        p.drawRect(x + 6, 99, 2, 10);
    }
    // A hanging sign over the door.
    p.setBrush(QColor(160, 120, 70));
    // The sign spans rows 94 to 101, just above the door's top at row 104.
    p.drawRect(60, 94, 30, 8);
    p.setBrush(QColor(230, 200, 90));
    p.drawRect(64, 97, 22, 2);
    p.end();
    OutlineOpaque(image, QColor(54, 40, 28));
    return image;
}

QImage HouseRoof()
{
    QImage image = Canvas(150, 150);
    const QColor tile(164, 64, 44), tileDark(124, 44, 30), tileLight(196, 96, 66);
    FillPolygon(image, {{4, 94}, {146, 94}, {132, 24}, {18, 24}}, tile);
    // Rows of tiles, staggered, shading toward the eaves.
    for (int y = 28; y < 94; y += 7) {
        // Across the 70 rows, the eaves widen by 14 pixels on each side. At row 59, t is 0.5 and
        // the roof runs from x 11 to 139.
        const double t = (y - 24) / 70.0;
        const int left = static_cast<int>(18 - 14 * t), right = static_cast<int>(132 + 14 * t);
        for (int x = left + 1; x < right; ++x)
            Put(image, x, y, tileDark);
        // Vertical joints every 10 pixels, shifted 5 on alternate rows. For example, row 28 has
        // (28 / 7) % 2 = 0 and row 35 has 1. Each joint runs from the row line down six pixels to
        // just above the next line, with a light pixel beside it.
        for (int x = left + 4 + ((y / 7) % 2) * 5; x < right - 2; x += 10) {
            for (int k = 1; k < 7; ++k)
                Put(image, x, y - k + 7, tileDark);
            Put(image, x + 1, y + 1, tileLight);
        }
    }
    // A darker ridge strip is drawn along the top after the tiles, so it covers their first rows.
    FillPolygon(image, {{18, 24}, {132, 24}, {134, 28}, {16, 28}}, QColor(140, 50, 36));
    // Chimney.
    FillPolygon(image, {{104, 8}, {116, 8}, {116, 34}, {104, 34}}, QColor(150, 140, 130));
    FillPolygon(image, {{102, 4}, {118, 4}, {118, 9}, {102, 9}}, QColor(110, 104, 96));
    OutlineOpaque(image, QColor(70, 30, 20));
    return image;
}

QImage StallCounter()
{
    QImage image = Canvas(68, 60);
    FillEllipse(image, 34, 52, 30, 6, QColor(34, 52, 28));
    const QColor wood(150, 104, 62), woodDark(112, 74, 42), woodLight(182, 134, 86);
    FillPolygon(image, {{8, 30}, {60, 30}, {60, 52}, {8, 52}}, woodDark);
    FillPolygon(image, {{6, 24}, {62, 24}, {60, 32}, {8, 32}}, wood);
    // Plank lines at x 12, 20 and so on to 52, in the lighter wood, run down the dark front.
    for (int x = 12; x < 58; x += 8) {
        for (int y = 33; y < 52; ++y)
            Put(image, x, y, wood);
    }
    for (int x = 7; x < 62; ++x)
        Put(image, x, 24, woodLight);
    // Goods on the counter: a crate, a jar and a bundle.
    FillPolygon(image, {{12, 12}, {26, 12}, {26, 24}, {12, 24}}, QColor(176, 130, 70));
    FillPolygon(image, {{12, 12}, {26, 12}, {26, 14}, {12, 14}}, QColor(206, 160, 96));
    FillEllipse(image, 36, 19, 5, 6, QColor(70, 130, 160));
    FillEllipse(image, 35, 17, 2, 2, QColor(160, 210, 230));
    FillEllipse(image, 50, 20, 7, 4.5, QColor(170, 70, 60));
    FillEllipse(image, 48, 18, 3, 1.5, QColor(210, 110, 90));
    OutlineOpaque(image, QColor(60, 40, 24));
    return image;
}

// The stall's striped awning on two poles, drawn over the counter (layer 5 of the same cell).
QImage Awning()
{
    QImage image = Canvas(68, 80);
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(QPen(QColor(90, 60, 36), 3));
    // The poles are drawn first; the awning painted next covers their tops above row 22.
    p.drawLine(9, 22, 9, 52);
    p.drawLine(59, 22, 59, 52);
    p.end();
    for (int x = 2; x < 66; ++x) {
        // Stripes are 8 columns wide and alternate from x 2: red for columns 2 to 9, cream for 10
        // to 17, and so on.
        const bool red = ((x - 2) / 8) % 2 == 0;
        const QColor c = red ? QColor(196, 52, 48) : QColor(236, 226, 206);
        // The top edge peaks at row 6 at x 34 and drops to row 11 at both ends, because integer
        // division makes it step every 6 columns. The first 4 columns of each stripe hang one row
        // lower, which gives a scalloped hem.
        const int top = 6 + std::abs(x - 34) / 6, bottom = 22 + ((x - 2) % 8 < 4 ? 1 : 0);
        for (int y = top; y <= bottom; ++y)
            Put(image, x, y, y > bottom - 2 ? c.darker(120) : c);
    }
    OutlineOpaque(image, QColor(70, 30, 24));
    return image;
}

QImage LampFrame(bool bright)
{
    QImage image = Canvas(30, 90);
    FillEllipse(image, 15, 84, 8, 3, QColor(34, 52, 28));
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(QPen(QColor(60, 60, 66), 3));
    p.drawLine(15, 84, 15, 26);
    p.drawLine(15, 26, 22, 20);
    p.end();
    FillPolygon(image, {{17, 20}, {27, 20}, {25, 14}, {19, 14}}, QColor(70, 70, 76));
    // The two frames differ only in the glass and flame colours; the true frame is the brighter
    // one.
    FillPolygon(image, {{18, 21}, {26, 21}, {25, 32}, {19, 32}}, bright ? QColor(255, 236, 150) : QColor(238, 200, 110));
    FillEllipse(image, 22, 26, 2, 3, bright ? QColor(255, 255, 230) : QColor(255, 230, 170));
    OutlineOpaque(image, QColor(30, 30, 34));
    return image;
}

// A round stone well with a little roof on two posts.
QImage Well()
{
    QImage image = Canvas(60, 90);
    FillEllipse(image, 30, 82, 26, 6, QColor(34, 52, 28));
    FillPolygon(image, {{8, 58}, {52, 58}, {52, 80}, {8, 80}}, QColor(128, 122, 112));
    // An ellipse at each end rounds the rectangular shaft: the bottom and the lighter rim. The
    // dark water and its highlight sit inside the rim.
    FillEllipse(image, 30, 80, 22, 5, QColor(128, 122, 112));
    FillEllipse(image, 30, 58, 22, 6, QColor(160, 154, 142));
    FillEllipse(image, 30, 58, 17, 4, QColor(30, 50, 80));
    FillEllipse(image, 27, 57.5, 5, 1.2, QColor(70, 110, 160));
    for (int y = 64; y < 80; y += 6) {
        for (int x = 9; x < 52; ++x)
            Put(image, x, y + (x % 14 < 7 ? 0 : 1), QColor(100, 96, 88));
    }
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(QPen(QColor(100, 70, 42), 3));
    p.drawLine(11, 58, 11, 22);
    p.drawLine(49, 58, 49, 22);
    p.setPen(QPen(QColor(80, 56, 34), 2));
    // The crossbar is at row 34. The rope hangs from 35 to 50, and the bucket drawn afterwards
    // covers its lower end.
    p.drawLine(11, 34, 49, 34);
    p.setPen(QPen(QColor(170, 160, 130), 1));
    p.drawLine(30, 35, 30, 50);
    p.end();
    // The roof is drawn after the posts, so it covers their tops (the posts end at row 22, the
    // roof's lower edge is at row 24). The right half is shaded darker.
    FillPolygon(image, {{30, 6}, {58, 24}, {2, 24}}, QColor(150, 60, 40));
    FillPolygon(image, {{30, 6}, {58, 24}, {30, 24}}, QColor(120, 46, 30));
    FillPolygon(image, {{25, 48}, {35, 48}, {34, 56}, {26, 56}}, QColor(120, 84, 50));
    OutlineOpaque(image, QColor(40, 34, 28));
    return image;
}

QImage Crates()
{
    QImage image = Canvas(60, 60);
    FillEllipse(image, 30, 54, 26, 5, QColor(34, 52, 28));
    // Each crate is a body, a lighter lid strip, and an X brace with a frame. Its painter lives
    // only inside one call and is destroyed before the next crate's fills.
    auto crate = [&](int x, int y, int w, int h) {
        FillPolygon(image, {{static_cast<double>(x), static_cast<double>(y)}, {static_cast<double>(x + w), static_cast<double>(y)},
                            {static_cast<double>(x + w), static_cast<double>(y + h)}, {static_cast<double>(x), static_cast<double>(y + h)}},
                    QColor(168, 122, 70));
        FillPolygon(image, {{static_cast<double>(x), static_cast<double>(y)}, {static_cast<double>(x + w), static_cast<double>(y)},
                            {static_cast<double>(x + w), static_cast<double>(y + 3)}, {static_cast<double>(x), static_cast<double>(y + 3)}},
                    QColor(200, 156, 98));
        QPainter p(&image);
        PreparePainter(p);
        p.setPen(QColor(116, 80, 44));
        p.drawLine(x + 1, y + 4, x + w - 1, y + h - 1);
        p.drawLine(x + w - 1, y + 4, x + 1, y + h - 1);
        p.drawRect(x, y, w, h);
    };
    crate(6, 34, 22, 20);
    crate(30, 30, 24, 24);
    // The stacked crate is drawn last, so it sits in front of the two below.
    crate(16, 14, 20, 20);
    OutlineOpaque(image, QColor(60, 40, 24));
    return image;
}

} // namespace

void AddStandingArt(GrhIndex& index)
{
    constexpr int File = grh::StandingFile;
    // Sets the width of the standing sheet to 600 before any graphic is added to it.
    index.SetSheetWidth(File, 600);
    index.AddStill(grh::TreeBroad, File, BroadleafTree());
    index.AddStill(grh::TreePine, File, PineTree());
    index.AddStill(grh::TreeDead, File, DeadTree());
    index.AddStill(grh::Bush, File, Bush());
    index.AddStill(grh::Boulder, File, Boulder());
    index.AddStill(grh::RockSpire, File, RockSpire());
    index.AddStill(grh::WallBlock, File, WallBlock(false));
    index.AddStill(grh::WallBlockOpenLeft, File, WallBlock(true));
    index.AddStill(grh::House, File, HouseWalls());
    index.AddStill(grh::StallCounter, File, StallCounter());
    index.AddStill(grh::LampFrame1, File, LampFrame(false));
    index.AddStill(grh::LampFrame1 + 1, File, LampFrame(true));
    // The two lamp stills, dim then bright, form the frame list of grh::Lamp, with 40 passed as
    // its last argument.
    index.AddAnim(grh::Lamp, {grh::LampFrame1, grh::LampFrame1 + 1}, 40);
    index.AddStill(grh::Well, File, Well());
    index.AddStill(grh::Crates, File, Crates());
    // The roof and awning are registered as graphics separate from the walls and counter they
    // cover.
    index.AddStill(grh::Roof, File, HouseRoof());
    index.AddStill(grh::Awning, File, Awning());
}

} // namespace veyra::assets
