#pragma once
// The main loop's host on the Qt window system: reads the main window's place, delivers events and paces
// drawn frames to the display.
#include "app/MainLoop.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace veyra {

class QtLoopHost : public LoopHost {
public:
    QtLoopHost();

    QPointer<QWidget> mainWindow;
    // Filled by the modules that own the work; empty means nothing to do yet.
    std::function<void()> renderFrame;
    std::function<void()> pollMoveKeys;
    std::function<void()> sendPositionRequest;
    std::function<void()> drawObjectPreview;

    void MainWindowPosition(double& left, double& top) override;
    bool MainWindowMinimized() override;
    void RenderFrame() override;
    void PollMoveKeys() override;
    void SendPositionRequest() override;
    void DrawObjectPreview() override;
    void DeliverEvents(bool frameDrawn) override;

    // Frames per second the display refreshes at (60 when the platform does not say).
    double RefreshRate() const;

private:
    QElapsedTimer clock_;
    qint64 nextFrameNs_ = 0;
    QTimer wake_;
};

} // namespace veyra
