#pragma once
// The colours of the demo world. Ramps 1 to 4 are the recolourable areas of every body (clothes 1, hair,
// clothes 2, skin); a pixel of any other art that happened to equal one of their shades would be
// recoloured with them, so every fixed colour used in recolourable art is checked against them.
#include <QColor>

#include <array>

namespace veyra::assets {

inline constexpr int RampCount = 11;
inline constexpr int ShadeCount = 15;

// Ramp r (1..11), shade s (0 dark .. 14 light). Ramp n matches the face colour of the creation window's
// colour button with the value n, so a button recolours an area to the colour it shows.
QColor Ramp(int ramp, int shade);

// True when the colour equals a shade of ramp 1, 2, 3 or 4.
bool IsRecolourable(QColor colour);

// A colour for recolourable art that must keep its own colour: returned unchanged unless it collides
// with a shade of ramps 1 to 4, in which case it is nudged until it does not.
QColor Fixed(int r, int g, int b);

} // namespace veyra::assets
