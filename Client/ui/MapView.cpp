#include "ui/MapView.h"

#include "world/Surface.h"
#include "world/Types.h"

#include <QPainter>

#include <cmath>

namespace veyra {

MapView::MapView(QWidget* parent) : QWidget(parent)
{
    setObjectName("MapView");
    setFixedSize(ViewWidth, ViewHeight);
    // Every pixel is painted each time: nothing behind the view needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapView::Present(const Surface& view)
{
    if (view.IsEmpty()) {
        image_ = QImage();
    } else if (image_.constBits() != reinterpret_cast<const uchar*>(view.Pixels.data()) ||
               image_.width() != view.Width || image_.height() != view.Height) {
        // A read-only QImage over the engine's pixels: no copy per frame.
        image_ = QImage(reinterpret_cast<const uchar*>(view.Pixels.data()), view.Width, view.Height,
                        static_cast<qsizetype>(view.Width) * 4, QImage::Format_RGB32);
    }
    update();
}

bool MapView::SmoothsAt(double scale)
{
    return std::abs(scale - std::round(scale)) > 0.01;
}

void MapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, SmoothsAt(devicePixelRatioF()));
    painter.drawImage(QRect(0, 0, width(), height()), image_);
}

} // namespace veyra
