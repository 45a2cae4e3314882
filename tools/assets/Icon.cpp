#include "Icon.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace veyra::assets {
namespace {

// A flat-topped hexagon around (cx, cy) with the given outer radius, as the map draws its cells.
QPolygonF Hexagon(double cx, double cy, double radius)
{
    QPolygonF hex;
    for (int k = 0; k < 6; ++k)
        hex << QPointF(cx + radius * qCos(k * M_PI / 3), cy + radius * qSin(k * M_PI / 3));
    return hex;
}

} // namespace

QImage DrawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is laid out on a 256-unit square and scaled, so every size shows the same picture.
    p.scale(size / 256.0, size / 256.0);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    QLinearGradient night(0, 8, 0, 248);
    night.setColorAt(0.0, QColor(0x1B, 0x22, 0x45));
    night.setColorAt(1.0, QColor(0x4A, 0x2F, 0x5C));
    p.fillPath(tile, night);

    // The six neighbours, faint, around the gold cell in the middle.
    p.setPen(QPen(QColor(0x60, 0x90, 0x60), 5));
    p.setBrush(QColor(0x20, 0x48, 0x28));
    const double r = 34;
    for (int k = 0; k < 6; ++k) {
        const double angle = M_PI / 6 + k * M_PI / 3;
        p.drawPolygon(Hexagon(128 + qCos(angle) * r * qSqrt(3.0), 128 + qSin(angle) * r * qSqrt(3.0), r - 3));
    }
    QLinearGradient gold(0, 88, 0, 168);
    gold.setColorAt(0.0, QColor(0xF8, 0xDC, 0x88));
    gold.setColorAt(1.0, QColor(0xC8, 0x98, 0x38));
    p.setPen(QPen(QColor(0x5A, 0x40, 0x10), 6));
    p.setBrush(gold);
    p.drawPolygon(Hexagon(128, 128, r + 8));
    p.end();
    return image;
}

std::string IconPngBytes(int size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    DrawIcon(size).save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace veyra::assets
