#pragma once
// One turn of the main loop, apart from the window system so that its order can be tested.
#include "app/Client.h"
#include "world/Types.h" // ViewWidth, ViewHeight

namespace veyra {

// What a turn of the loop asks of the windows, the engine and the connection.
class LoopHost {
public:
    virtual ~LoopHost() = default;
    // The main window's outer frame, top-left, in screen pixels.
    virtual void MainWindowPosition(double& left, double& top) = 0;
    virtual bool MainWindowMinimized() = 0;
    virtual void RenderFrame() = 0;
    virtual void PollMoveKeys() = 0;
    virtual void SendPositionRequest() = 0; // "RPU"
    virtual void DrawObjectPreview() = 0;
    // Delivers every pending event. frameDrawn tells whether this turn drew a frame, so the host can pace
    // drawn frames to the display and otherwise wait for events instead of spinning.
    virtual void DeliverEvents(bool frameDrawn) = 0;
};

// The map view's rectangle for a main window whose outer frame is at (left, top).
ScreenRect ViewRectForWindow(double left, double top);

// One turn: the view rectangle, then (in game and not minimized) a frame, the movement keys, the
// position request countdown and the object preview, then the pending events.
void MainLoopTurn(Client& client, LoopHost& host);

// Runs turns until ClientRunning is false.
void RunMainLoop(Client& client, LoopHost& host);

// The main window's close request: the first one ends the loop and is refused (shutdown closes the
// window); once the client is stopping, the close goes ahead. Returns whether to accept the close.
bool MainWindowCloseRequest(Client& client);

} // namespace veyra
