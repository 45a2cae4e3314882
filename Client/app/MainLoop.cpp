#include "app/MainLoop.h"

#include "shell/Numbers.h"

namespace veyra {

ScreenRect ViewRectForWindow(double left, double top)
{
    ScreenRect r;
    r.Left = static_cast<std::int32_t>(RoundHalfEven(left)) + 243;
    r.Top = static_cast<std::int32_t>(RoundHalfEven(top)) + 47;
    r.Right = r.Left + ViewWidth;
    r.Bottom = r.Top + ViewHeight;
    return r;
}

void MainLoopTurn(Client& client, LoopHost& host)
{
    double left = 0;
    double top = 0;
    host.MainWindowPosition(left, top);
    client.ViewScreenRect = ViewRectForWindow(left, top);

    const bool drawFrame = client.InGame && !host.MainWindowMinimized();
    if (drawFrame) {
        host.RenderFrame();
        host.PollMoveKeys();
        // A step sets the countdown to 10 inside PollMoveKeys of this same turn, so the first decrease
        // belongs to the step's own frame and "RPU" goes out in the ninth drawn frame after it.
        if (client.PositionRequestCountdown > 0) {
            --client.PositionRequestCountdown;
            if (client.PositionRequestCountdown == 0)
                host.SendPositionRequest();
        }
        host.DrawObjectPreview();
    }
    host.DeliverEvents(drawFrame);
}

void RunMainLoop(Client& client, LoopHost& host)
{
    while (client.ClientRunning)
        MainLoopTurn(client, host);
}

bool MainWindowCloseRequest(Client& client)
{
    if (client.ClientRunning) {
        client.ClientRunning = false;
        return false;
    }
    return true;
}

} // namespace veyra
