#pragma once
// A client's protocol state with a real world, for driving the world messages through the dispatcher.
#include "audio/Audio.h"
#include "net/Dispatcher.h"
#include "net/Handshake.h"
#include "net/Protocol.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "world/World.h"

#include "QtPump.h"
#include "RecordingUi.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace veyra::test {

// What the client wrote, cut at the terminator.
class SentMessages : public SocketPort {
public:
    std::vector<std::string> messages;
    void Connect(const std::string&, int) override {}
    void Write(std::string_view bytes) override
    {
        partial_.append(bytes);
        for (std::size_t end; (end = partial_.find('\x01')) != std::string::npos;) {
            messages.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }

private:
    std::string partial_;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veyra-worldmsg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    // The folder as the client keeps folders: with a trailing '/'.
    std::string Folder() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct WorldClient {
    TempFolder app;
    std::unique_ptr<World> world = std::make_unique<World>();
    RecordingUi ui;
    ProtocolState protocol;
    Settings settings;
    Audio audio;
    Connection connection;
    bool clientRunning = true;
    bool inGame = false;
    ProtocolContext context;

    explicit WorldClient(SocketPort* socket)
    {
        settings.MapsFolder = app.Folder() + "Maps/";
        std::filesystem::create_directory(settings.MapsFolder);
        settings.SoundFolder = app.Folder();
        connection.Socket = socket;
        context.connection = &connection;
        context.protocol = &protocol;
        context.settings = &settings;
        context.ui = &ui;
        context.world = world.get();
        context.audio = &audio;
        context.clientRunning = &clientRunning;
        context.inGame = &inGame;
        context.appFolder = app.Folder();
    }

    void Dispatch(std::string_view message) { DispatchServerMessage(context, message); }
};

// The grid and the character table as bytes, to show that a dropped message wrote nothing.
struct WorldTables {
    std::vector<unsigned char> bytes;
    static WorldTables Of(const World& world)
    {
        WorldTables t;
        t.bytes.resize(sizeof world.Grid + sizeof world.Chars + 3 * sizeof(std::int16_t));
        unsigned char* p = t.bytes.data();
        std::memcpy(p, &world.Grid, sizeof world.Grid);
        p += sizeof world.Grid;
        std::memcpy(p, &world.Chars, sizeof world.Chars);
        p += sizeof world.Chars;
        for (const std::int16_t v : {world.UserCharIndex, world.UserX, world.UserY}) {
            std::memcpy(p, &v, sizeof v);
            p += sizeof v;
        }
        return t;
    }
    bool operator==(const WorldTables&) const = default;
};

// The client's protocol over a real loopback connection to the test server, logged in.
struct LoopbackWorldClient {
    TestServer server;
    WorldClient client{nullptr};
    std::unique_ptr<ProtocolSession> session;
    std::unique_ptr<QtSocket> socket;

    LoopbackWorldClient()
    {
        client.settings.LoginName = "Zed";
        client.settings.LoginPassword = "secret";
        client.settings.ServerHost = "127.0.0.1";
        client.settings.ServerPort = server.Port();
        client.context.version = {0, 2, 0};
        session = std::make_unique<ProtocolSession>(client.context);
        socket = std::make_unique<QtSocket>(*session);
        client.connection.Socket = socket.get();
    }
    ~LoopbackWorldClient() { client.connection.Socket = nullptr; }

    bool LogIn()
    {
        RequestConnect(client.context, false);
        return PumpUntil([&] { return client.connection.Connected; }) && server.WaitForMessages(1, PumpQt);
    }

    // What the client sent after its login message.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> all = server.Received();
        return {all.begin() + (all.empty() ? 0 : 1), all.end()};
    }

    // Waits until the client has sent `count` messages after its login.
    bool WaitForSent(std::size_t count) { return server.WaitForMessages(count + 1, PumpQt); }

    // Sends the messages and waits until the client has handled the last one of them, which must be one
    // whose effect the condition sees.
    bool SendAndWait(const std::vector<std::string>& messages, const std::function<bool()>& handled)
    {
        for (const std::string& m : messages)
            server.Send(m);
        return PumpUntil(handled);
    }
};

} // namespace veyra::test
