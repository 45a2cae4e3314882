// The map view widget shows the engine's presented pixels in place.
#include "ui/MapView.h"

#include "world/Surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace veyra {
namespace {

Surface Checker()
{
    Surface s;
    s.Allocate(550, 350);
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            s.Row(y)[x] = 0xFF000000u | (((x + y) & 1) != 0 ? 0x00FFFFFFu : 0x00000000u) | static_cast<std::uint32_t>(x / 3);
    return s;
}

TEST(MapView, ShowsThePresentedPixelsWithoutCopyingThem)
{
    MapView view;
    EXPECT_EQ(view.size(), QSize(550, 350));
    Surface s = Checker();
    view.Present(s);
    EXPECT_EQ(view.Image().constBits(), reinterpret_cast<const uchar*>(s.Pixels.data()));
    // A later frame written into the same pixels is what the next paint shows.
    s.Row(10)[20] = 0xFF123456u;
    view.Present(s);
    QImage shot(550, 350, QImage::Format_RGB32);
    view.render(&shot);
    EXPECT_EQ(shot.pixel(20, 10), 0xFF123456u);
    EXPECT_EQ(shot.pixel(549, 349), s.At(549, 349));
    EXPECT_EQ(shot.pixel(0, 0), s.At(0, 0));
}

TEST(MapView, HighDensityScreensEnlargePixelsWithoutSmoothing)
{
    MapView view;
    Surface s = Checker();
    view.Present(s);
    QImage shot(1100, 700, QImage::Format_RGB32);
    shot.setDevicePixelRatio(2.0);
    view.render(&shot);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(shot.pixel(x, y), s.At(x / 2, y / 2)) << x << "," << y;
}

TEST(MapView, AnEmptyViewPaintsBlack)
{
    MapView view;
    view.Present(Surface{});
    QImage shot(550, 350, QImage::Format_RGB32);
    shot.fill(Qt::red);
    view.render(&shot);
    EXPECT_EQ(shot.pixel(100, 100), 0xFF000000u);
}

} // namespace
} // namespace veyra
