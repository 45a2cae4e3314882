#include "app/QtLoopHost.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace veyra {

QtLoopHost::QtLoopHost()
{
    clock_.start();
    wake_.setSingleShot(true);
    // The timer only wakes the wait below; its expiry needs no handler.
    QObject::connect(&wake_, &QTimer::timeout, [] {});
}

void QtLoopHost::MainWindowPosition(double& left, double& top)
{
    if (!mainWindow) {
        left = top = 0;
        return;
    }
    // Qt positions are device-independent; the view rectangle is in physical pixels.
    const QPoint frame = mainWindow->frameGeometry().topLeft();
    const double ratio = mainWindow->devicePixelRatioF();
    left = frame.x() * ratio;
    top = frame.y() * ratio;
}

bool QtLoopHost::MainWindowMinimized()
{
    return mainWindow && mainWindow->isMinimized();
}

void QtLoopHost::RenderFrame()
{
    if (renderFrame)
        renderFrame();
}

void QtLoopHost::PollMoveKeys()
{
    if (pollMoveKeys)
        pollMoveKeys();
}

void QtLoopHost::SendPositionRequest()
{
    if (sendPositionRequest)
        sendPositionRequest();
}

void QtLoopHost::DrawObjectPreview()
{
    if (drawObjectPreview)
        drawObjectPreview();
}

double QtLoopHost::RefreshRate() const
{
    QScreen* screen = mainWindow && mainWindow->windowHandle() ? mainWindow->windowHandle()->screen()
                                                               : QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0.0;
    return rate >= 1.0 ? rate : 60.0;
}

void QtLoopHost::DeliverEvents(bool frameDrawn)
{
    // Without an exec() loop, objects released with deleteLater() would otherwise never go away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!frameDrawn) {
        // Nothing is drawn: sleep until something happens rather than spin.
        nextFrameNs_ = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return;
    }
    // Pace drawn frames to the display: walking and animation advance per frame.
    const qint64 period = static_cast<qint64>(1e9 / RefreshRate());
    const qint64 now = clock_.nsecsElapsed();
    if (nextFrameNs_ == 0 || now - nextFrameNs_ > period)
        nextFrameNs_ = now; // first frame, or we fell behind: do not try to catch up
    nextFrameNs_ += period;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (;;) {
        const qint64 left = nextFrameNs_ - clock_.nsecsElapsed();
        if (left <= 0)
            break;
        wake_.start(static_cast<int>((left + 999999) / 1000000));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    wake_.stop();
}

} // namespace veyra
