// Found by the load test: a server that sends faster than the client handles its messages must not make
// the client take everything the system has received in one go.
#include "net/QtSocket.h"

#include "QtPump.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace veyra {
namespace {

class ArrivalRecorder : public SocketListener {
public:
    bool connected = false;
    std::size_t bytes = 0;
    std::size_t largestArrival = 0;
    bool intact = true;

    void OnSocketConnected() override { connected = true; }
    void OnSocketError(SocketErrorKind, const std::string&) override {}
    void OnSocketData(std::string_view arrival) override
    {
        largestArrival = std::max(largestArrival, arrival.size());
        for (char c : arrival)
            intact = intact && c == static_cast<char>('a' + (bytes++ % 26));
    }
    void OnSocketClosed() override {}
};

TEST(ReceiveLimit, ABacklogComesInArrivalsOfAtMost64KiBAndWhole)
{
    test::TestServer server;
    ArrivalRecorder recorder;
    QtSocket socket(recorder);
    socket.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(test::PumpUntil([&] { return recorder.connected && server.ClientConnected(); }));

    std::string backlog(4 << 20, '\0');
    for (std::size_t i = 0; i < backlog.size(); ++i)
        backlog[i] = static_cast<char>('a' + i % 26);
    // The server writes on its own thread; the client does not look for a while, so the system's buffers
    // fill up before the first arrival is read.
    std::thread sender([&] { server.SendRaw(backlog); });
    QThread::msleep(300);
    const bool all = test::PumpUntil([&] { return recorder.bytes == backlog.size(); }, 30000);
    sender.join();

    ASSERT_TRUE(all) << recorder.bytes << " of " << backlog.size() << " bytes arrived";
    EXPECT_TRUE(recorder.intact);
    EXPECT_LE(recorder.largestArrival, 64u * 1024u);
}

// A handler that runs a nested event loop (a modal message box) while more bytes and the close arrive:
// the socket announces those while the handler still runs and then waits to be read. Nothing may be lost
// or stall, and what came later is handled after the handler, in order, the close last.
class NestedLoopRecorder : public SocketListener {
public:
    explicit NestedLoopRecorder(test::TestServer& server) : server_(server) {}

    bool connected = false;
    bool closed = false;
    std::vector<std::string> events;

    void OnSocketConnected() override { connected = true; }
    void OnSocketError(SocketErrorKind, const std::string& description) override
    {
        events.push_back("error " + description);
    }
    void OnSocketData(std::string_view arrival) override
    {
        events.push_back(std::string(inHandler_ ? "nested " : "") + std::string(arrival));
        if (arrival != "first" || inHandler_)
            return;
        inHandler_ = true;
        server_.SendRaw("second");
        server_.CloseClient();
        test::PumpFor(300);
        inHandler_ = false;
    }
    void OnSocketClosed() override
    {
        events.push_back(inHandler_ ? "nested closed" : "closed");
        closed = true;
    }

private:
    test::TestServer& server_;
    bool inHandler_ = false;
};

TEST(ReceiveLimit, WhatArrivesDuringANestedEventLoopIsHandledAfterItInOrder)
{
    test::TestServer server;
    NestedLoopRecorder recorder(server);
    QtSocket socket(recorder);
    socket.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(test::PumpUntil([&] { return recorder.connected && server.ClientConnected(); }));

    server.SendRaw("first");
    ASSERT_TRUE(test::PumpUntil([&] { return recorder.closed; }, 5000)) << ::testing::PrintToString(recorder.events);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"first", "second", "closed"}));
}

} // namespace
} // namespace veyra
