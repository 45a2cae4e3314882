// The map view widget shows the presented window of the engine's back buffer in place, as an opaque picture.
#include "ui/MapView.h"

#include "world/Surface.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>
#include <string>

namespace veyra {
namespace {

// A back buffer whose pixels tell where they are, with a top byte of 0 as the engine draws them.
Surface Numbered()
{
    Surface s;
    s.Allocate(950, 750);
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            s.Row(y)[x] = static_cast<std::uint32_t>(x << 12 | y);
    return s;
}

constexpr int Left = 170;
constexpr int Top = 215;

std::uint32_t Shown(const Surface& s, int x, int y) { return 0xFF000000u | s.At(Left + x, Top + y); }

TEST(MapView, ShowsTheWindowOfTheBackBufferInPlaceAsAnOpaquePicture)
{
    MapView view;
    EXPECT_EQ(view.size(), QSize(550, 350));
    Surface s = Numbered();
    view.Present(s, Left, Top);
    EXPECT_EQ(view.Image().constBits(), reinterpret_cast<const uchar*>(s.Row(Top) + Left));
    // A later frame written into the same pixels is what the next paint shows.
    s.Row(Top + 10)[Left + 20] = 0x00123456u;
    view.Present(s, Left, Top);
    // Opaque and translucent targets alike get opaque pixels, whatever the engine's top byte.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage shot(550, 350, format);
        view.render(&shot);
        EXPECT_EQ(shot.pixel(20, 10), 0xFF123456u) << format;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{549, 0}, std::pair{0, 349}, std::pair{549, 349}})
            EXPECT_EQ(shot.pixel(x, y), Shown(s, x, y)) << format << " " << x << "," << y;
    }
}

TEST(MapView, PaintsOnlyTheRegionAskedForAtItsPlaceInTheTarget)
{
    MapView view;
    const Surface s = Numbered();
    view.Present(s, Left, Top);
    QImage shot(700, 500, QImage::Format_RGB32);
    shot.fill(Qt::red);
    // Qt puts the top-left corner of the part at the offset.
    const QPoint at(60, 40);
    const QRect part(100, 80, 50, 20); // in the view
    view.render(&shot, at, QRegion(part));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QPoint p = QPoint(x, y) - at + part.topLeft();
            const QRgb expected = part.contains(p) ? Shown(s, p.x(), p.y()) : QColor(Qt::red).rgb();
            ASSERT_EQ(shot.pixel(x, y), expected) << x << "," << y;
        }
}

TEST(MapView, HighDensityScreensEnlargePixelsWithoutSmoothing)
{
    MapView view;
    const Surface s = Numbered();
    view.Present(s, Left, Top);
    QImage shot(1100, 700, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2.0);
    view.render(&shot);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(shot.pixel(x, y), Shown(s, x / 2, y / 2)) << x << "," << y;
}

TEST(MapView, PaintsBlackWithoutAWholeWindowToShow)
{
    const Surface s = Numbered();
    struct Case {
        const Surface* source;
        int left;
        int top;
    };
    const Surface empty;
    for (const Case& c : {Case{&empty, 0, 0}, Case{&s, -1, 0}, Case{&s, 401, 0}, Case{&s, 0, 401}}) {
        MapView view;
        view.Present(s, Left, Top);
        view.Present(*c.source, c.left, c.top);
        EXPECT_TRUE(view.Image().isNull());
        QImage shot(550, 350, QImage::Format_RGB32);
        shot.fill(Qt::red);
        view.render(&shot);
        EXPECT_EQ(shot.pixel(100, 100), 0xFF000000u) << c.left << "," << c.top;
    }
}

// Standing still, most frames show exactly what the one before did: only a frame whose shown pixels or
// place differ is painted and sent to the screen again.
TEST(MapView, OnlyAFrameThatShowsSomethingNewIsPaintedAgain)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    MapView view;
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    Surface s = Numbered();
    const Surface empty;
    const auto presentAndCount = [&](const Surface& source, int left, int top) {
        QCoreApplication::processEvents();
        counter.paints = 0;
        view.Present(source, left, top);
        QCoreApplication::processEvents();
        return counter.paints;
    };
    presentAndCount(s, Left, Top);
    presentAndCount(s, Left, Top); // the first frame at rest, kept
    struct Step {
        std::string what;
        std::function<void()> change;
        const Surface* source;
        int left;
        bool painted;
    };
    const Step steps[] = {
        {"the same frame again", [] {}, &s, Left, false},
        {"a pixel inside the window changed", [&] { s.Row(Top + 349)[Left + 549] ^= 1; }, &s, Left, true},
        {"a pixel beside the window changed", [&] { s.Row(Top)[Left - 1] ^= 1; }, &s, Left, false},
        {"only the top byte changed", [&] { s.Row(Top)[Left] ^= 0x01000000u; }, &s, Left, true},
        {"the window moved a pixel", [] {}, &s, Left + 1, true},
        // Nothing is kept while the window moves: the first frame at rest is sent once more.
        {"the first frame at rest", [] {}, &s, Left + 1, true},
        {"the next frame at rest", [] {}, &s, Left + 1, false},
        {"no window to show: black", [] {}, &empty, 0, true},
        {"black again", [] {}, &empty, 0, false},
        {"the window back", [] {}, &s, Left + 1, true},
        {"and unchanged", [] {}, &s, Left + 1, false},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(presentAndCount(*step.source, step.left, Top) > 0, step.painted) << step.what;
    }
    // A paint asked for by the window system still shows the current picture.
    QImage shot(550, 350, QImage::Format_RGB32);
    view.render(&shot);
    EXPECT_EQ(shot.pixel(0, 0), 0xFF000000u | s.At(Left + 1, Top));
}

} // namespace
} // namespace veyra
