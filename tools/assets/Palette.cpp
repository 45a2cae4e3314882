#include "Palette.h"

#include <algorithm>
#include <set>

namespace veyra::assets {
namespace {

// The button face colours of the creation window, by colour value 1..11.
constexpr std::array<std::array<int, 3>, RampCount> ButtonColours{{
    {192, 0, 0},     // 1 red
    {0, 192, 0},     // 2 green
    {0, 0, 192},     // 3 blue
    {128, 128, 128}, // 4 grey
    {64, 64, 64},    // 5 dark grey
    {0, 192, 192},   // 6 teal
    {192, 0, 192},   // 7 purple
    {192, 192, 0},   // 8 olive
    {128, 64, 0},    // 9 brown
    {255, 224, 192}, // 10 peach
    {255, 128, 0},   // 11 orange
}};

int Mix(int a, int b, double t) { return static_cast<int>(a + (b - a) * t + 0.5); }

struct RampTable {
    std::array<std::array<QColor, ShadeCount>, RampCount> shades;
    std::set<unsigned> recolourable; // 0xRRGGBB of ramps 1..4
};

RampTable BuildRamps()
{
    RampTable table;
    std::set<unsigned> used;
    for (int r = 0; r < RampCount; ++r) {
        const auto& c = ButtonColours[static_cast<std::size_t>(r)];
        // Shade 10 is the button colour; darker shades fall toward a deep tone of the same hue, lighter
        // ones toward white. The deep end stays clear of black, which is transparent.
        std::array<int, 3> dark{std::max(14, c[0] / 5), std::max(14, c[1] / 5), std::max(14, c[2] / 5)};
        std::array<int, 3> light{Mix(c[0], 255, 0.65), Mix(c[1], 255, 0.65), Mix(c[2], 255, 0.65)};
        for (int s = 0; s < ShadeCount; ++s) {
            std::array<int, 3> v{};
            for (int k = 0; k < 3; ++k) {
                v[k] = s <= 10 ? Mix(dark[k], c[k], s / 10.0) : Mix(c[k], light[k], (s - 10) / 4.0);
            }
            // Every one of the 165 colours is distinct, so no pixel can match two ramps.
            for (;;) {
                const unsigned key = (static_cast<unsigned>(v[0]) << 16) | (static_cast<unsigned>(v[1]) << 8) |
                                     static_cast<unsigned>(v[2]);
                if (used.insert(key).second) {
                    if (r < 4)
                        table.recolourable.insert(key);
                    break;
                }
                v[2] = v[2] < 255 ? v[2] + 1 : v[2] - 7;
            }
            table.shades[static_cast<std::size_t>(r)][static_cast<std::size_t>(s)] = QColor(v[0], v[1], v[2]);
        }
    }
    return table;
}

const RampTable& Ramps()
{
    static const RampTable table = BuildRamps();
    return table;
}

unsigned Key(QColor c)
{
    return (static_cast<unsigned>(c.red()) << 16) | (static_cast<unsigned>(c.green()) << 8) |
           static_cast<unsigned>(c.blue());
}

} // namespace

QColor Ramp(int ramp, int shade)
{
    ramp = std::clamp(ramp, 1, RampCount);
    shade = std::clamp(shade, 0, ShadeCount - 1);
    return Ramps().shades[static_cast<std::size_t>(ramp - 1)][static_cast<std::size_t>(shade)];
}

bool IsRecolourable(QColor colour) { return Ramps().recolourable.count(Key(colour)) != 0; }

QColor Fixed(int r, int g, int b)
{
    QColor c(r, g, b);
    while (IsRecolourable(c))
        c.setBlue(c.blue() < 255 ? c.blue() + 1 : 0);
    return c;
}

} // namespace veyra::assets
