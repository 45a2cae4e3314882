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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace veyra
