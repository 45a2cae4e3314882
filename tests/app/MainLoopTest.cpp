/*
 * Tests one turn of the main loop and the loop around it, through RecordingHost: a LoopHost that
 * logs every call as a string, counts rendered frames and notes the frame number of each position
 * request. Each test sets Client fields such as InGame, calls MainLoopTurn a number of times and
 * then compares the call log, the "RPU" frames or ViewScreenRect. A step is simulated by having
 * the key poll set the client's PositionRequestCountdown to 10 in chosen frames. The tests then
 * check that the request goes out 9 frames after the last step, and never while the window is
 * minimized.
 */
#include "app/MainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veyra;

namespace {

// Records what a loop turn asks for, in order; a step can be scripted into a given frame's key poll.
class RecordingHost : public LoopHost {
public:
    // Keeps a reference to the client so that the scripted key poll can reset its countdown.
    explicit RecordingHost(Client& client) : client_(client) {}

    double left = 0;
    double top = 0;
    bool minimized = false;
    int frames = 0;
    // Compared with frames at poll time; render comes before keys in a turn, so entry 1 means the
    // poll right after the first drawn frame.
    std::vector<int> stepFrames;  // frames whose key poll takes a step
    std::vector<int> rpuFrames;   // frames in which "RPU" went out
    std::vector<std::string> calls;

    void MainWindowPosition(double& l, double& t) override { l = left; t = top; }
    bool MainWindowMinimized() override { return minimized; }
    void RenderFrame() override { ++frames; calls.push_back("render"); }
    void PollMoveKeys() override
    {
        calls.push_back("keys");
        // Each listed frame that equals the current count simulates a step by setting the
        // countdown to 10, the value a real step would leave.
        for (int f : stepFrames)
            if (f == frames)
                client_.PositionRequestCountdown = 10;
    }
    void SendPositionRequest() override { rpuFrames.push_back(frames); calls.push_back("RPU"); }
    void DrawObjectPreview() override { calls.push_back("preview"); }
    void DeliverEvents(bool frameDrawn) override { calls.push_back(frameDrawn ? "events after frame" : "events"); }

private:
    Client& client_;
};

} // namespace

TEST(MainLoop, ViewRectangleFollowsTheMainWindow)
{
    // The view is the window's origin moved by 243 right and 47 down, 550 wide and 350 tall, with
    // coordinates rounded half to even: 100.5 becomes 100, 101.5 becomes 102 (345 = 102 + 243),
    // and 49.6 becomes 50.
    EXPECT_EQ(ViewRectForWindow(100, 50), (ScreenRect{343, 97, 893, 447}));
    EXPECT_EQ(ViewRectForWindow(100.5, 50.5), (ScreenRect{343, 97, 893, 447})); // halves to even
    EXPECT_EQ(ViewRectForWindow(101.5, 49.6), (ScreenRect{345, 97, 895, 447}));

    Client client;
    RecordingHost host(client);
    host.left = 100;
    host.top = 50;
    // With InGame false a turn only delivers events, and the frameDrawn flag is false.
    MainLoopTurn(client, host); // also before the game starts
    EXPECT_EQ(client.ViewScreenRect, (ScreenRect{343, 97, 893, 447}));
    EXPECT_EQ(host.calls, std::vector<std::string>{"events"});
}

TEST(MainLoop, ATurnInGameDrawsPollsAndPreviewsBeforeEvents)
{
    Client client;
    client.InGame = true;
    RecordingHost host(client);
    MainLoopTurn(client, host);
    // Within one in-game turn the order is fixed: draw, poll keys, preview, then events told that
    // a frame was drawn.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"render", "keys", "preview", "events after frame"}));
}

TEST(MainLoop, PositionRequestGoesOutOnceInTheNinthFrameAfterTheLastStep)
{
    Client client;
    client.InGame = true;
    RecordingHost host(client);
    host.stepFrames = {1};
    for (int i = 0; i < 30; ++i)
        MainLoopTurn(client, host);
    EXPECT_EQ(host.rpuFrames, std::vector<int>{10}); // step in frame 1, "RPU" in frame 1 + 9

    Client walking;
    walking.InGame = true;
    RecordingHost steps(walking);
    // Steps 5 frames apart keep resetting the countdown before it runs out, so only the step in
    // frame 11 leads to a request, in frame 11 + 9 = 20.
    steps.stepFrames = {1, 6, 11};
    for (int i = 0; i < 40; ++i)
        MainLoopTurn(walking, steps);
    EXPECT_EQ(steps.rpuFrames, std::vector<int>{20}); // only after the last step
}

TEST(MainLoop, MinimizedWindowDrawsNothingAndHoldsThePositionRequest)
{
    Client client;
    client.InGame = true;
    RecordingHost host(client);
    host.stepFrames = {1};
    for (int i = 0; i < 5; ++i)
        MainLoopTurn(client, host);
    host.minimized = true;
    // While minimized, nothing is drawn and the countdown does not move: frames stays 5 through 50
    // turns.
    for (int i = 0; i < 50; ++i)
        MainLoopTurn(client, host);
    EXPECT_EQ(host.frames, 5);
    EXPECT_TRUE(host.rpuFrames.empty());
    host.minimized = false;
    for (int i = 0; i < 10; ++i)
        MainLoopTurn(client, host);
    // After restoring, frames 6 to 15 are drawn and the request comes in frame 10 = 1 + 9, as
    // though the minimized turns never happened.
    EXPECT_EQ(host.rpuFrames, std::vector<int>{10});
}

TEST(MainLoop, CloseRequestEndsTheLoopAfterTheCurrentTurn)
{
    Client client;
    // The first request is refused and sets ClientRunning false; a second one, made during
    // shutdown, is accepted.
    EXPECT_FALSE(MainWindowCloseRequest(client)); // refused: shutdown closes the window
    EXPECT_FALSE(client.ClientRunning);
    EXPECT_TRUE(MainWindowCloseRequest(client));  // during shutdown it goes ahead

    Client running;
    running.InGame = true;
    RecordingHost host(running);
    int turns = 0;
    // This host issues the close request from the third turn's event delivery, so RunMainLoop must
    // finish that turn and then stop: 3 turns and 3 frames.
    struct Closer : RecordingHost {
        using RecordingHost::RecordingHost;
        Client* c = nullptr;
        int* turns = nullptr;
        void DeliverEvents(bool) override
        {
            if (++*turns == 3)
                MainWindowCloseRequest(*c);
        }
    } closer(running);
    closer.c = &running;
    closer.turns = &turns;
    RunMainLoop(running, closer);
    EXPECT_EQ(turns, 3);
    EXPECT_EQ(closer.frames, 3);
}
