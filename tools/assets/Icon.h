#pragma once
// The game's icon: a gold hexagon on a night-blue tile, the world's grid in miniature. The client's
// windows and Stencilor show it; packages install it at the sizes desktops ask for.
#include <QImage>

#include <string>

namespace veyra::assets {

// The icon drawn at size x size pixels (16 to 1024), with a transparent corner.
QImage DrawIcon(int size);

// The icon as the bytes of a PNG file.
std::string IconPngBytes(int size);

} // namespace veyra::assets
