#include "ui/MapView.h"

#include "world/Surface.h"
#include "world/Types.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace veyra {
namespace {

// Copies a row of the engine's pixels, whose top byte means nothing, as opaque 32-bit pixels.
void CopyOpaque(std::uint32_t* out, const std::uint32_t* in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = in[i] | 0xFF000000u;
}

} // namespace

MapView::MapView(QWidget* parent) : QWidget(parent)
{
    setObjectName("MapView");
    setFixedSize(ViewWidth, ViewHeight);
    // Every pixel is painted each time: nothing behind the view needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapView::Present(const Surface& source, int left, int top)
{
    if (!RectInside(left, top, ViewWidth, ViewHeight, source.Width, source.Height)) {
        image_ = QImage();
    } else {
        const auto* first = reinterpret_cast<const uchar*>(source.Row(top) + left);
        const qsizetype stride = static_cast<qsizetype>(source.Width) * 4;
        // A read-only QImage over the engine's pixels, made again only when the window moves.
        if (image_.constBits() != first || image_.bytesPerLine() != stride)
            image_ = QImage(first, ViewWidth, ViewHeight, stride, QImage::Format_RGB32);
    }
    // Standing still, most frames show what the one before did: those are not painted and sent again.
    if (!ShownChanged())
        return;
    update();
}

bool MapView::ShownChanged()
{
    if (image_.isNull()) {
        const bool changed = !shownBlack_;
        shown_.clear();
        shownBlack_ = true;
        return changed;
    }
    shownBlack_ = false;
    // While the view scrolls, the window moves every frame and the picture changes with it: nothing is
    // compared or kept until it comes to rest.
    const uchar* first = image_.constBits();
    const bool moved = first != shownFirst_;
    shownFirst_ = first;
    if (moved) {
        shown_.clear();
        return true;
    }
    const std::size_t rowBytes = sizeof(std::uint32_t) * ViewWidth;
    bool changed = shown_.empty();
    shown_.resize(std::size_t{ViewWidth} * ViewHeight);
    // Row by row: once one differs, the rest is only copied.
    for (int y = 0; y < ViewHeight; ++y) {
        const uchar* row = image_.constScanLine(y);
        std::uint32_t* kept = shown_.data() + std::size_t{ViewWidth} * static_cast<std::size_t>(y);
        if (changed || std::memcmp(kept, row, rowBytes) != 0) {
            changed = true;
            std::memcpy(kept, row, rowBytes);
        }
    }
    return changed;
}

bool MapView::SmoothsAt(double scale)
{
    return std::abs(scale - std::round(scale)) > 0.01;
}

// The usual case, a raster backing store at scale 1: the pixels go straight from the back buffer into the
// window's image, getting their alpha byte on the way, one pass with no picture in between. False when the
// painter draws anywhere else.
bool MapView::PaintStraightIntoTarget(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const auto& target = *static_cast<const QImage*>(engine->paintDevice());
    const QImage::Format format = target.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
        return false;
    const int dx = static_cast<int>(transform.dx());
    const int dy = static_cast<int>(transform.dy());
    // What may be painted: the region Qt repaints (in the target's pixels), within the view and the target.
    QRegion clip = engine->systemClip();
    if (clip.isEmpty())
        clip = QRegion(target.rect());
    clip &= QRect(dx, dy, ViewWidth, ViewHeight) & target.rect();
    const auto* source = reinterpret_cast<const std::uint32_t*>(image_.constBits());
    const qsizetype sourceStride = image_.bytesPerLine() / 4;
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The raster engine painting this frame writes into the same pixels; taking them through bits()
            // instead could detach a copy that never reaches the screen.
            auto* out = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(target.constScanLine(y))) + r.left();
            CopyOpaque(out, source + (y - dy) * sourceStride + (r.left() - dx), r.width());
        }
    }
    return true;
}

void MapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (PaintStraightIntoTarget(painter))
        return;
    // Scaled or onto another kind of device: Qt draws an opaque copy of the pixels.
    if (opaque_.size() != image_.size())
        opaque_ = QImage(image_.size(), QImage::Format_RGB32);
    for (int y = 0; y < image_.height(); ++y)
        CopyOpaque(reinterpret_cast<std::uint32_t*>(opaque_.scanLine(y)),
                   reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y)), image_.width());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, SmoothsAt(devicePixelRatioF()));
    painter.drawImage(QRect(0, 0, width(), height()), opaque_);
}

} // namespace veyra
