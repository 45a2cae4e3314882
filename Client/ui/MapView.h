#pragma once
// The map view: shows the window of the world that the engine presents each frame.
#include <QImage>
#include <QWidget>

namespace veyra {

struct Surface;

class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);

    // Shows the presented view (550 x 350) and schedules a repaint. The view's pixels are shown in place,
    // not copied: they must stay alive until the next Present.
    void Present(const Surface& view);
    const QImage& Image() const { return image_; }

    // Whether the view's pixels are smoothed at that scale of the screen: at a whole multiple each one is
    // enlarged to a block, which keeps the picture crisp; at any other scale blocks of unequal size would
    // make lines wobble, so they are blended.
    static bool SmoothsAt(double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace veyra
