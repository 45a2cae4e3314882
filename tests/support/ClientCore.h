#pragma once
// The client's state behind the server message handlers, owned once and wired into one ProtocolContext
// and one session the way the client wires them: the world, settings, protocol and sound state, the
// connection, the player and the running flags. For programs that push server bytes through the whole
// receive path without windows: the load test, the dispatch and map download benchmarks and the net fuzz
// target.
#include "app/LargeTable.h"
#include "audio/Audio.h"
#include "net/ClientUi.h"
#include "net/Protocol.h"
#include "net/Session.h"
#include "world/Player.h"
#include "world/World.h"

#include <memory>
#include <string>
#include <utility>

namespace veyra::test {

// Windows that do nothing.
class QuietUi : public ClientUi {
public:
    void ShowMessageBox(const std::string&) override {}
    void AppendChatLine(const std::string&, std::uint8_t, std::uint8_t, std::uint8_t, bool) override {}
    void SetMapName(const std::string&) override {}
    void SetDownloadLabelText(const std::string&) override {}
    void SetDownloadLabelVisible(bool) override {}
    void SetMotdText(const std::string&) override {}
    void UnloadConnectDialog() override {}
    void UnloadNewCharDialog() override {}
    void ShowMainWindow() override {}
    void ShowMotdWindow() override {}
    void ResetConnectPointers() override {}
};

// The windows are quiet until a program points `context.ui` at its own; the world's Grh index and
// bodies are the program's to load.
struct ClientCore {
    // appFolder ends with '/'. Sound and music stay off: these programs have no sound output.
    explicit ClientCore(std::string appFolder = {})
    {
        QuietSettings();
        context.connection = &connection;
        context.protocol = &protocol;
        context.settings = &settings;
        context.ui = &quietUi;
        context.world = world.get();
        context.player = &player;
        context.audio = &audio;
        context.clientRunning = &clientRunning;
        context.inGame = &inGame;
        context.appFolder = std::move(appFolder);
    }
    // The context and the session point into the fixture.
    ClientCore(const ClientCore&) = delete;
    ClientCore& operator=(const ClientCore&) = delete;

    // Everything back to how it was before the connection, except what the client loads once at
    // start-up and keeps: the Grh index and the body definitions. The socket stays attached. The world is
    // rebuilt in place because a temporary World would not fit on the stack.
    void Reset()
    {
        GrhTable grh = std::move(world->Grh);
        BodyDefinitions bodies = std::move(world->Bodies);
        std::destroy_at(world.get());
        std::construct_at(world.get());
        world->Grh = std::move(grh);
        world->Bodies = std::move(bodies);

        settings = Settings{};
        QuietSettings();
        protocol = ProtocolState{};
        audio = Audio{};
        connection.Connected = false;
        connection.Receive = ReceiveBuffer{};
        player = Player{};
        clientRunning = true;
        inGame = false;
    }

    QuietUi quietUi;
    // On the heap, as the client holds it: the grid and the character table are far too big for a stack.
    LargeTablePtr<World> world = MakeLargeTable<World>();
    Settings settings;
    ProtocolState protocol;
    Audio audio;
    Connection connection;
    Player player;
    bool clientRunning = true;
    bool inGame = false;
    ProtocolContext context;
    ProtocolSession session{context};

private:
    void QuietSettings()
    {
        settings.NoMusic = 1;
        settings.NoSound = 1;
    }
};

} // namespace veyra::test
