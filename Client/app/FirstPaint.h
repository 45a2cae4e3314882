#pragma once
// Putting a window on the screen before start-up goes on with work that window does not need.
#include <QWidget>

#include <chrono>

namespace veyra {

// Delivers events until the window is exposed, then paints it and hands the picture to the window
// system. The player's input stays queued meanwhile: whatever it would start may need what start-up
// loads next. False when the window is not exposed within the limit (it is then left as it is).
bool WaitForFirstPaint(QWidget* window, std::chrono::milliseconds limit);

} // namespace veyra
