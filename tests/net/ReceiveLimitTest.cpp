// Found by the load test: a server that sends faster than the client handles its messages must not make
// the client take everything the system has received in one go.
#include "net/QtSocket.h"

#include "QtPump.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <thread>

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

} // namespace
} // namespace veyra
