/*
 * Paints pixel-exact pictures into RGB32 images in which black counts as transparent: a black
 * canvas, aliased polygon and ellipse fills, a one-pixel outline pass, colour mixing and smooth
 * value noise over a hashed lattice. Pixels are set either through Put, which drops anything
 * outside the image, or through a painter prepared by PreparePainter, so no edge pixel takes a
 * blended shade. AddWorldArt fixes the object sheet's width and then adds the ground, standing and
 * object groups in that order.
 */
#include "Art.h"

#include "GrhNumbers.h"
#include "Palette.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veyra::assets {

QImage Canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

void PreparePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void OutlineOpaque(QImage& image, QColor colour)
{
    // The pass reads from a copy, so pixels outlined earlier in the same pass never count as
    // opaque; reading the image itself would spread the outline across the whole transparent area,
    // row by row.
    const QImage source = image.copy();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (IsOpaque(source, x, y))
                continue;
            // IsOpaque is false outside the image, so pixels on the border need no special case.
            if (IsOpaque(source, x - 1, y) || IsOpaque(source, x + 1, y) || IsOpaque(source, x, y - 1) ||
                IsOpaque(source, x, y + 1))
                Put(image, x, y, colour);
        }
    }
}

void FillPolygon(QImage& image, const std::vector<QPointF>& points, QColor colour)
{
    QPainter painter(&image);
    PreparePainter(painter);
    // With no pen only the filled area is painted, and no stroke widens the shape.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
}

void FillEllipse(QImage& image, double cx, double cy, double rx, double ry, QColor colour)
{
    // Pixel centres inside the ellipse, so small ellipses keep their shape at any position.
    const int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    const int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Pixel centres are tested, not corners. For example, with cx = cy = 4 and rx = ry =
            // 1, pixel (3, 3) has its centre at (3.5, 3.5), so dx = dy = -0.5 and the sum 0.5 is
            // inside. Pixel (5, 3) gives dx = 1.5 and is outside, so the ellipse fills the 2×2
            // block from (3, 3) to (4, 4).
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                Put(image, x, y, colour);
        }
    }
}

QColor Blend(QColor a, QColor b, double t)
{
    // Adding 0.5 before truncating rounds to the nearest value, and the clamp keeps a t outside
    // 0..1 from overflowing a channel. For example, red 0 and red 255 at t = 0.5 give 128. Alpha
    // is not mixed.
    auto mix = [t](int p, int q) { return std::clamp(static_cast<int>(p + (q - p) * t + 0.5), 0, 255); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The point is scaled into lattice cells `cell` pixels wide, and the four corner values come from
// HashUnit. They are weighted with the smoothstep 3f² − 2f³, which has zero slope at cell edges,
// so the noise has no visible creases. For example, x = 7.5 with cell 5 gives gx = 1.5, ix = 1 and
// sx = 0.5.
double ValueNoise(double x, double y, double cell, std::uint64_t seed)
{
    const double gx = x / cell, gy = y / cell;
    const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
    const double fx = gx - ix, fy = gy - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = HashUnit(ix, iy, seed), b = HashUnit(ix + 1, iy, seed);
    const double c = HashUnit(ix, iy + 1, seed), d = HashUnit(ix + 1, iy + 1, seed);
    // The top edge is mixed from a to b and the bottom edge from c to d, then the two are mixed by
    // sy. The result therefore stays between the smallest and the largest of the four corner
    // values.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

} // namespace veyra::assets

namespace veyra::assets {

void AddGroundArt(GrhIndex& index);
void AddStandingArt(GrhIndex& index);
void AddObjectArt(GrhIndex& index);

void AddWorldArt(GrhIndex& index)
{
    // The object sheet's width is set before any group of art is added.
    index.SetSheetWidth(grh::ObjectFile, 500);
    AddGroundArt(index);
    AddStandingArt(index);
    AddObjectArt(index);
}

} // namespace veyra::assets
