#pragma once
// Lets Qt deliver pending events (socket notifications, timers) while a test waits.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace veyra::test {

inline void PumpQt()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Pumps until the condition holds; false after timeoutMs.
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        PumpQt();
        QThread::msleep(1);
    }
    return true;
}

// Pumps for a while, for checks that something does not happen.
inline void PumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        PumpQt();
        QThread::msleep(1);
    }
}

} // namespace veyra::test
