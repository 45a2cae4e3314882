#pragma once
// Painting helpers shared by the art of the data set, and the entry points that add each group of Grhs
// to the index. Every picture is painted without antialiasing: a blended edge pixel would be neither
// transparent black nor one of the exact ramp shades that recolouring looks for.
#include "GrhIndex.h"
#include "Rng.h"
#include "world/Types.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <vector>

namespace veyra::assets {

// A picture of the given size, all black (transparent).
QImage Canvas(int width, int height);

// A painter on the image with antialiasing off.
void PreparePainter(QPainter& painter);

inline bool Inside(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}
inline bool IsOpaque(const QImage& image, int x, int y)
{
    return Inside(image, x, y) && (image.pixel(x, y) & 0xFFFFFFu) != 0;
}
inline void Put(QImage& image, int x, int y, QColor colour)
{
    if (Inside(image, x, y))
        image.setPixel(x, y, colour.rgb());
}

// Draws a one-pixel outline around every opaque shape: each transparent pixel next to an opaque one
// (left, right, above or below) takes the colour.
void OutlineOpaque(QImage& image, QColor colour);

// A filled polygon and a filled ellipse, aliased.
void FillPolygon(QImage& image, const std::vector<QPointF>& points, QColor colour);
void FillEllipse(QImage& image, double cx, double cy, double rx, double ry, QColor colour);

// Mixes two colours; t = 0 gives a.
QColor Blend(QColor a, QColor b, double t);

struct GameMap;

// Terrain, standing graphics, objects and the overlay (sheets 1, 2, 4 and 5).
void AddWorldArt(GrhIndex& index);
// Border tiles (sheet 3) for every cell of the maps whose diagonal neighbours have another ground; the
// cells' layer 1 is set to them.
void AddGroundTransitions(GrhIndex& index, std::vector<GameMap>& maps);
// The four bodies (sheets 5 to 8).
void AddBodyArt(GrhIndex& index);

} // namespace veyra::assets
