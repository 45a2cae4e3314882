// The movement keys as the client wires them: the per-frame poll over the table the main window fills,
// each step told to the server, and the position request that follows a pause in walking.
#include "app/MainLoop.h"
#include "app/WorldHooks.h"
#include "net/Commands.h"
#include "ui/FrmMainKeys.h"
#include "world/Body.h"
#include "world/Scene.h"

#include "WorldMsgFixture.h"

namespace veyra {
namespace {

constexpr int Home = 36, PageUp = 33, PageDown = 34, End = 35, Delete = 46;

// The client's loop with its world hooks, as start-up wires them, drawing into surfaces nobody shows.
class WiredHost : public LoopHost {
public:
    explicit WiredHost(Client& client) : client_(client) {}
    int frames = 0;
    void MainWindowPosition(double& left, double& top) override { left = top = 0; }
    bool MainWindowMinimized() override { return false; }
    void RenderFrame() override
    {
        ++frames;
        veyra::RenderFrame(*client_.world, *client_.graphics);
    }
    void PollMoveKeys() override { PollMoveKeysAndSend(client_); }
    void SendPositionRequest() override { SendData(client_.connection, PositionRequestCommand()); }
    void DrawObjectPreview() override {}
    void DeliverEvents(bool) override {}

private:
    Client& client_;
};

// A client in the game whose user (character 7) stands at (20, 20), sending into a recorder.
struct WiredClient {
    test::SentMessages sent;
    std::unique_ptr<Client> client = std::make_unique<Client>();
    World& world = *client->world;
    WiredHost host{*client};

    WiredClient()
    {
        client->connection.Socket = &sent;
        client->InGame = true;
        MakeChar(world, 20, 20, 7, 1, ColourCodeText(), ActionWalk, HeadingSouth);
        world.UserCharIndex = 7;
        world.UserX = 20;
        world.UserY = 20;
        world.FramesPerSecond = 60; // normal steps: 5 frames each
    }
    ~WiredClient() { client->connection.Socket = nullptr; }
};

struct WorldMsgMoveLoop : ::testing::Test, WiredClient {};

TEST(WorldMsgMoveKeys, TwoHeldKeysStepTwiceInOnePoll)
{
    // The keys are polled in heading order; the second step starts from the cell the first reached.
    const struct {
        int first, second;
        std::vector<std::string> sent;
        WorldPos at;
        Heading heading;
    } cases[] = {
        // North to (20, 19), then north-east from an even column: (21, 19).
        {Home, PageUp, {"MOV1", "MOV2"}, {21, 19}, HeadingNorthEast},
        // South-east from an even column to (21, 21), then south-west from an odd one: (20, 21).
        {Delete, PageDown, {"MOV3", "MOV5"}, {20, 21}, HeadingSouthWest},
    };
    for (const auto& c : cases) {
        WiredClient f;
        SetMoveKeyHeld(f.client->moveKeys, c.first, true);
        SetMoveKeyHeld(f.client->moveKeys, c.second, true);
        PollMoveKeysAndSend(*f.client);
        EXPECT_EQ(f.sent.messages, c.sent);
        EXPECT_EQ(f.world.Chars[7].Pos, c.at);
        EXPECT_EQ(f.world.Chars[7].Heading, c.heading);
        EXPECT_EQ(f.world.UserX, c.at.X);
        EXPECT_EQ(f.world.UserY, c.at.Y);
        EXPECT_EQ(f.client->PositionRequestCountdown, 10);

        // The view still glides after the step: the next poll takes none.
        PollMoveKeysAndSend(*f.client);
        EXPECT_EQ(f.sent.messages.size(), 2u);
    }
}

TEST_F(WorldMsgMoveLoop, RefusedStepsSendNothing)
{
    world.Grid.Walk(20, 19).Blocked = 1;                     // north
    MakeChar(world, 21, 20, 8, 1, ColourCodeText(), 1, 4); // north-east of an even column
    SetMoveKeyHeld(client->moveKeys, Home, true);
    SetMoveKeyHeld(client->moveKeys, PageUp, true);
    PollMoveKeysAndSend(*client);

    world.UserLocked = 1;
    SetMoveKeyHeld(client->moveKeys, Home, false);
    SetMoveKeyHeld(client->moveKeys, PageUp, false);
    SetMoveKeyHeld(client->moveKeys, End, true);
    PollMoveKeysAndSend(*client);

    EXPECT_TRUE(sent.messages.empty());
    EXPECT_EQ(world.Chars[7].Pos, (WorldPos{20, 20}));
    EXPECT_EQ(client->PositionRequestCountdown, 0);
}

TEST_F(WorldMsgMoveLoop, HeldKeyStepsEveryFifthFrameAndThePauseAsksForThePosition)
{
    SetMoveKeyHeld(client->moveKeys, End, true);
    std::vector<int> stepFrames;
    for (int turn = 0; turn < 11; ++turn) {
        const std::size_t before = sent.messages.size();
        MainLoopTurn(*client, host);
        if (sent.messages.size() > before)
            stepFrames.push_back(host.frames);
    }
    EXPECT_EQ(stepFrames, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(sent.messages, (std::vector<std::string>{"MOV4", "MOV4", "MOV4"}));
    EXPECT_EQ(world.UserY, 23);

    // Let go: "RPU" goes out once, in the ninth drawn frame after the last step's frame.
    SetMoveKeyHeld(client->moveKeys, End, false);
    int rpuFrame = 0;
    for (int turn = 0; turn < 30; ++turn) {
        MainLoopTurn(*client, host);
        if (!sent.messages.empty() && sent.messages.back() == "RPU" && rpuFrame == 0)
            rpuFrame = host.frames;
    }
    EXPECT_EQ(rpuFrame, 11 + 9);
    EXPECT_EQ(std::count(sent.messages.begin(), sent.messages.end(), "RPU"), 1);
}

} // namespace
} // namespace veyra
