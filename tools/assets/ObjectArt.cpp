// Object pictures: 50 x 50, drawn on the ground cell and, unchanged, in the inventory preview. Parts
// meant to take a colour code (the vest, the helmet, the stim's liquid) are painted in the shades of
// ramps 1 and 3; every other colour is kept clear of the recolourable ramps.
#include "Art.h"
#include "GrhNumbers.h"
#include "Palette.h"

#include <cmath>

namespace veyra::assets {
namespace {

// Draws the object pictures on 50 x 50 canvases and registers them with the graphics index. Each
// picture function fills shapes back to front, laying lighter and darker tones over a base, and
// then traces one shared outline colour around the opaque pixels. Colours pass through Fixed or
// Ramp, so only the parts painted in ramp shades can take a colour code. AddObjectArt adds each
// still to the object file, and for the stim it adds three frames first and then an animation that
// lists their numbers.
const QColor Outline = Fixed(26, 24, 30);

QImage LaserPistol()
{
    QImage image = Canvas(CellSize, CellSize);
    const QColor body = Fixed(96, 104, 124), bodyLight = Fixed(150, 160, 182), bodyDark = Fixed(62, 66, 82);
    FillPolygon(image, {{12, 24}, {38, 24}, {38, 31}, {12, 31}}, body);
    FillPolygon(image, {{12, 24}, {38, 24}, {38, 26}, {12, 26}}, bodyLight);
    FillPolygon(image, {{14, 31}, {22, 31}, {20, 42}, {12, 42}}, bodyDark);
    FillPolygon(image, {{38, 25}, {44, 26}, {44, 29}, {38, 30}}, bodyDark);
    // The red emitter is centred at x 44.5, just past the barrel's end at x 44, so half of it
    // overhangs the muzzle.
    FillEllipse(image, 44.5, 27.5, 1.8, 1.8, Fixed(250, 70, 60));
    FillPolygon(image, {{24, 31}, {28, 31}, {27, 35}, {23, 35}}, bodyDark);
    // Two single indicator pixels on row 28, which is inside the body fill and below its light
    // band on rows 24 to 26.
    Put(image, 30, 28, Fixed(120, 230, 250));
    Put(image, 32, 28, Fixed(120, 230, 250));
    OutlineOpaque(image, Outline);
    return image;
}

QImage PulseRifle()
{
    QImage image = Canvas(CellSize, CellSize);
    const QColor body = Fixed(70, 84, 70), bodyLight = Fixed(118, 136, 112), metal = Fixed(96, 104, 124);
    // The stock is filled first, so the receiver drawn next covers the joint between x 14 and 16.
    FillPolygon(image, {{4, 30}, {14, 26}, {16, 34}, {6, 38}}, Fixed(112, 80, 52));
    FillPolygon(image, {{14, 25}, {36, 25}, {36, 32}, {14, 32}}, body);
    FillPolygon(image, {{14, 25}, {36, 25}, {36, 27}, {14, 27}}, bodyLight);
    FillPolygon(image, {{36, 26}, {47, 26}, {47, 29}, {36, 29}}, metal);
    FillPolygon(image, {{20, 32}, {25, 32}, {24, 39}, {19, 39}}, body);
    // The sight sits on rows 21 to 25 and meets the receiver's top edge at row 25.
    FillPolygon(image, {{18, 21}, {30, 21}, {30, 25}, {18, 25}}, Fixed(50, 56, 66));
    FillEllipse(image, 28, 29, 2, 1.6, Fixed(120, 230, 250));
    OutlineOpaque(image, Outline);
    return image;
}

QImage PaddedVest()
{
    QImage image = Canvas(CellSize, CellSize);
    // The torso shape in ramp 1: a colour code with a first part other than 01 recolours it.
    FillPolygon(image, {{13, 12}, {20, 10}, {25, 16}, {30, 10}, {37, 12}, {39, 42}, {11, 42}}, Ramp(1, 7));
    FillPolygon(image, {{15, 14}, {20, 12}, {24, 18}, {23, 40}, {13, 40}}, Ramp(1, 9));
    FillPolygon(image, {{16, 15}, {19, 14}, {20, 24}, {15, 26}}, Ramp(1, 12));
    // Quilting lines on rows 20, 26, 32 and 38 are darkened to ramp 1 shade 4, but only on pixels
    // the torso already covers. The lines therefore follow the vest's outline and still recolour
    // with it.
    for (int y = 20; y < 42; y += 6) {
        for (int x = 12; x < 39; ++x) {
            if (IsOpaque(image, x, y))
                Put(image, x, y, Ramp(1, 4));
        }
    }
    // Six buttons run down x 25, from row 18 to row 38 in steps of 4. They use a fixed colour, so
    // they keep their colour when the vest is recoloured.
    for (int y = 18; y < 41; y += 4)
        Put(image, 25, y, Fixed(210, 200, 160));
    OutlineOpaque(image, Outline);
    return image;
}

QImage ForceShield()
{
    QImage image = Canvas(CellSize, CellSize);
    // Three nested ellipses, dark, bright, then dark again, leave a bright ring about three pixels
    // wide.
    FillEllipse(image, 25, 27, 17, 15, Fixed(40, 110, 150));
    FillEllipse(image, 25, 27, 14, 12, Fixed(80, 180, 220));
    FillEllipse(image, 25, 27, 10, 8.5, Fixed(40, 110, 150));
    std::vector<QPointF> hex;
    // Six corners 60 degrees apart, 7 across and 6 down, which matches the flattened rings; k = 0
    // gives the point (32, 27).
    for (int k = 0; k < 6; ++k)
        hex.emplace_back(25 + 7 * std::cos(k * 3.14159265 / 3), 27 + 6 * std::sin(k * 3.14159265 / 3));
    FillPolygon(image, hex, Fixed(96, 104, 124));
    FillEllipse(image, 25, 27, 3, 3, Fixed(170, 250, 255));
    FillEllipse(image, 19, 19, 3, 2, Fixed(200, 245, 255));
    OutlineOpaque(image, Outline);
    return image;
}

QImage Helmet()
{
    QImage image = Canvas(CellSize, CellSize);
    // The shell in ramp 3: the third part of a colour code recolours it.
    FillEllipse(image, 25, 28, 14, 13, Ramp(3, 7));
    FillEllipse(image, 23, 25, 11, 10, Ramp(3, 9));
    FillEllipse(image, 19, 20, 4, 3, Ramp(3, 13));
    // Fills the lower band black, the colour the palette keeps its ramps clear of as transparent.
    // The brim is then painted over rows 30 to 36, which leaves rows 36 to 41 black and squares
    // off the bottom of the shell ellipse.
    FillPolygon(image, {{11, 30}, {39, 30}, {39, 41}, {11, 41}}, Qt::black);
    FillPolygon(image, {{11, 30}, {39, 30}, {37, 36}, {13, 36}}, Ramp(3, 5));
    // The dark visor is followed by a light slit at its left end, both in fixed colours so that
    // only the shell recolours.
    FillPolygon(image, {{14, 27}, {36, 27}, {35, 32}, {15, 32}}, Fixed(40, 44, 58));
    FillPolygon(image, {{16, 28}, {24, 28}, {23, 30}, {16, 30}}, Fixed(120, 200, 230));
    OutlineOpaque(image, Outline);
    return image;
}

QImage Ration()
{
    QImage image = Canvas(CellSize, CellSize);
    FillPolygon(image, {{10, 22}, {36, 18}, {42, 34}, {16, 40}}, Fixed(170, 140, 84));
    FillPolygon(image, {{10, 22}, {36, 18}, {37, 21}, {11, 25}}, Fixed(204, 178, 120));
    FillPolygon(image, {{18, 26}, {32, 24}, {34, 31}, {20, 33}}, Fixed(226, 220, 200));
    FillPolygon(image, {{21, 27}, {30, 26}, {31, 28}, {22, 29}}, Fixed(180, 60, 50));
    // A red sphere with a highlight, and two pixels above it on rows 9 and 10, overlaps the pack's
    // upper-right corner.
    FillEllipse(image, 38, 16, 5, 5, Fixed(206, 40, 40));
    FillEllipse(image, 36.5, 14.5, 1.5, 1.5, Fixed(255, 190, 170));
    Put(image, 38, 10, Fixed(90, 60, 30));
    Put(image, 39, 9, Fixed(60, 140, 40));
    OutlineOpaque(image, Outline);
    return image;
}

// Frame t of 3 of the stim vial: the liquid (ramp 1) bubbles.
QImage StimFrame(int t)
{
    QImage image = Canvas(CellSize, CellSize);
    const QColor glass = Fixed(190, 214, 226);
    FillPolygon(image, {{21, 8}, {29, 8}, {29, 12}, {21, 12}}, Fixed(120, 90, 60));
    FillPolygon(image, {{22, 12}, {28, 12}, {28, 18}, {22, 18}}, glass);
    FillEllipse(image, 25, 30, 11, 12, glass);
    FillEllipse(image, 25, 32, 9.5, 9.5, Ramp(1, 8));
    FillEllipse(image, 23, 30, 6, 6, Ramp(1, 10));
    FillEllipse(image, 21, 28, 2, 2, Ramp(1, 13));
    // Three bubble positions for each frame; t must be 0, 1 or 2 because it indexes the first
    // dimension directly. Each frame moves the bubbles to other points inside the liquid disc, and
    // that movement is the bubbling of the loop.
    const int bubbles[3][3][2] = {{{27, 36}, {23, 31}, {26, 26}},
                                  {{26, 33}, {24, 27}, {28, 38}},
                                  {{25, 29}, {27, 35}, {22, 37}}};
    for (const auto& b : bubbles[t])
        Put(image, b[0], b[1], Ramp(1, 14));
    // Two white pixels on the glass, left of the liquid, as a glint.
    Put(image, 18, 24, Qt::white);
    Put(image, 18, 25, Qt::white);
    OutlineOpaque(image, Outline);
    return image;
}

QImage EnergyCell()
{
    QImage image = Canvas(CellSize, CellSize);
    FillPolygon(image, {{17, 14}, {33, 14}, {33, 40}, {17, 40}}, Fixed(70, 76, 92));
    FillPolygon(image, {{19, 17}, {31, 17}, {31, 37}, {19, 37}}, Fixed(60, 200, 120));
    FillPolygon(image, {{19, 17}, {23, 17}, {23, 37}, {19, 37}}, Fixed(140, 250, 180));
    FillPolygon(image, {{21, 10}, {29, 10}, {29, 14}, {21, 14}}, Fixed(150, 156, 170));
    // Dark bands on rows 21, 26, 31 and 36 span the whole charge window, crossing its light left
    // strip as well.
    for (int y = 21; y < 37; y += 5) {
        for (int x = 19; x < 32; ++x)
            Put(image, x, y, Fixed(40, 140, 80));
    }
    OutlineOpaque(image, Outline);
    return image;
}

} // namespace

void AddObjectArt(GrhIndex& index)
{
    constexpr int File = grh::ObjectFile;
    index.AddStill(grh::LaserPistol, File, LaserPistol());
    index.AddStill(grh::PulseRifle, File, PulseRifle());
    index.AddStill(grh::PaddedVest, File, PaddedVest());
    index.AddStill(grh::ForceShield, File, ForceShield());
    index.AddStill(grh::Helmet, File, Helmet());
    index.AddStill(grh::Ration, File, Ration());
    std::vector<int> stim;
    for (int t = 0; t < 3; ++t) {
        // Each frame is stored as a still at StimFrame1 + t. The same numbers, in order, become
        // the frame list of grh::Stim, which is added after them with 20 as its last argument.
        index.AddStill(grh::StimFrame1 + t, File, StimFrame(t));
        stim.push_back(grh::StimFrame1 + t);
    }
    index.AddAnim(grh::Stim, stim, 20);
    index.AddStill(grh::EnergyCell, File, EnergyCell());
}

} // namespace veyra::assets
