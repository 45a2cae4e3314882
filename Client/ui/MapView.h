#pragma once
// The map view: shows the window of the world that the engine presents each frame.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;

namespace veyra {

struct Surface;

class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);

    // Shows the 550 x 350 window of source whose top-left corner is (left, top), and schedules a repaint
    // when that shows anything other than the last Present did; a window that does not lie wholly inside
    // source shows black. The pixels are shown in place, not
    // copied: they must stay alive until the next Present. Their top byte is ignored, the picture is
    // opaque.
    void Present(const Surface& source, int left, int top);
    // The shown window over source's pixels (its top bytes as source has them); null when black.
    const QImage& Image() const { return image_; }

    // Whether the view's pixels are smoothed at that scale of the screen: at a whole multiple each one is
    // enlarged to a block, which keeps the picture crisp; at any other scale blocks of unequal size would
    // make lines wobble, so they are blended.
    static bool SmoothsAt(double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool PaintStraightIntoTarget(QPainter& painter);
    // Whether the shown picture differs from the last one, which it then replaces in shown_.
    bool ShownChanged();

    QImage image_;
    // A copy of the picture shown, kept while the window stays in place; empty when not known.
    std::vector<std::uint32_t> shown_;
    const uchar* shownFirst_ = nullptr; // where in the engine's pixels the shown window begins
    bool shownBlack_ = false;
    QImage opaque_; // the shown pixels with a full alpha byte, for the painters that scale or convert
};

} // namespace veyra
