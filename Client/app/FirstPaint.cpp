#include "app/FirstPaint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

namespace veyra {

bool WaitForFirstPaint(QWidget* window, std::chrono::milliseconds limit)
{
    if (window == nullptr || !window->isVisible())
        return false;
    // Socket notifications are held too where the event dispatcher can: the only sockets open this early
    // are the desktop bus and a test's command pipe; the game connection waits for the player's click.
    const auto held = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    QElapsedTimer clock;
    clock.start();
    // Only wakes the wait below when nothing else arrives before the limit.
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, [] {});
    wake.start(static_cast<int>(limit.count()));
    for (;;) {
        const QWindow* handle = window->windowHandle();
        if (handle != nullptr && handle->isExposed())
            break;
        if (clock.elapsed() >= limit.count() || !window->isVisible())
            return false;
        QCoreApplication::processEvents(held | QEventLoop::WaitForMoreEvents);
    }
    // The expose may already have painted it; painting again is cheap and makes sure. One more pass
    // sends the picture to the window system (QGuiApplication::sync would also deliver the held input).
    window->repaint();
    QCoreApplication::processEvents(held);
    return true;
}

} // namespace veyra
