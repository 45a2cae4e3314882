// The protocol over a real loopback connection: the Qt socket, the session and the test server.
#include "net/Handshake.h"
#include "net/QtSocket.h"
#include "net/Session.h"

#include "QtPump.h"
#include "LoopbackSockets.h"
#include "RecordingUi.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace veyra {
namespace {

// Wires the real stack. The session is the socket's listener, the connection writes through the
// socket, and the loopback test server sees what arrives.
struct Loopback : ::testing::Test {
    test::TestServer server;
    test::RecordingUi ui;
    ProtocolState protocol;
    Connection connection;
    Settings settings;
    // Cleared when the server closes the connection. The closing test waits on it.
    bool clientRunning = true;
    // Holds pointers to the fields above, which are declared first and so outlive it.
    ProtocolContext context;
    std::unique_ptr<ProtocolSession> session;
    // Declared after session so it is destroyed first, because the socket refers to the session as
    // its listener.
    std::unique_ptr<QtSocket> socket;

    void SetUp() override
    {
        settings.LoginName = "Zed";
        settings.LoginPassword = "secret";
        settings.ServerHost = "127.0.0.1";
        settings.ServerPort = server.Port();
        context.connection = &connection;
        context.protocol = &protocol;
        context.settings = &settings;
        context.ui = &ui;
        context.clientRunning = &clientRunning;
        context.version = {0, 2, 0};
        // The session must exist before the socket that reports to it. connection.Socket is set
        // last, so what the session writes goes out through this socket.
        session = std::make_unique<ProtocolSession>(context);
        socket = std::make_unique<QtSocket>(*session);
        connection.Socket = socket.get();
    }

    bool ConnectAndLogIn(bool creating)
    {
        RequestConnect(context, creating);
        // Connected alone does not prove the login left. The server must also hold the whole
        // login, plus the description message when creating, hence 2 or 1.
        return test::PumpUntil([&] { return connection.Connected; }) &&
               server.WaitForMessages(creating ? 2 : 1, test::PumpQt);
    }
};

TEST_F(Loopback, LoginMessageByteForByte)
{
    ASSERT_TRUE(ConnectAndLogIn(false));
    // The test server hands back each message without its terminator.
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"(TGH29 Zed,secret,0.2.0"}));
    EXPECT_EQ(ui.events, (std::vector<std::string>{"UnloadConnectDialog", "UnloadNewCharDialog", "ShowMainWindow",
                                                   "ShowMotdWindow"}));
}

TEST_F(Loopback, NewCharacterMessagesByteForByte)
{
    protocol.NewCharacter = {2, "", "A quiet one"};
    ASSERT_TRUE(ConnectAndLogIn(true));
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"(NTGH29 Zed,secret,2,,0.2.0", "\\DESC A quiet one"}));
}

TEST_F(Loopback, ServerMessagesAreHandledInOrderWhateverTheArrivals)
{
    ASSERT_TRUE(ConnectAndLogIn(false));
    // The second piece is cut mid-message. One chat line is handled and "@tw" waits in the
    // remainder.
    server.SendRaw("@one~1~2~3~0\x01@tw");
    ASSERT_TRUE(test::PumpUntil([&] { return ui.chatLines.size() == 1; }));
    EXPECT_EQ(connection.Receive.ReceiveRemainder, "@tw");
    // This arrival completes "two" and carries an empty message and an unknown "XYZ", which record
    // nothing. It also carries the box "Hi" and starts "SMNTown" without its terminator.
    server.SendRaw("o~4~5~6~1\x01\x01XYZ\x01!!Hi\x01" "SMNTown");
    ASSERT_TRUE(test::PumpUntil([&] { return ui.messageBoxes.size() == 1; }));
    // Only this lone terminator lets the map name be handled.
    server.SendRaw("\x01");
    ASSERT_TRUE(test::PumpUntil([&] { return ui.mapNames.size() == 1; }));
    // A last field of 0 or 1 ends up as the flag false or true.
    EXPECT_EQ(ui.chatLines, (std::vector<test::ChatLine>{{"one", 1, 2, 3, false}, {"two", 4, 5, 6, true}}));
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{"Hi"}));
    EXPECT_EQ(ui.mapNames, (std::vector<std::string>{"Town"}));
}

TEST_F(Loopback, ManyMessagesInOneBurstAreAllHandled)
{
    ASSERT_TRUE(ConnectAndLogIn(false));
    std::string burst;
    // 2000 messages go out in one write. Every one must come out as a chat line, the last one too.
    for (int i = 0; i < 2000; ++i)
        burst += "@line " + std::to_string(i) + "~0~0~0~0\x01";
    server.SendRaw(burst);
    ASSERT_TRUE(test::PumpUntil([&] { return ui.chatLines.size() == 2000; }));
    EXPECT_EQ(ui.chatLines[1999].text, "line 1999");
}

TEST_F(Loopback, RefusedConnectionCanBeRetried)
{
    // Nothing listens on this port, so the attempt is refused.
    settings.ServerPort = test::ClosedLoopbackPort();
    RequestConnect(context, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !ui.messageBoxes.empty(); }));
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{ServerDownMessage}));
    // A refused attempt leaves the client unconnected, with ResetConnectPointers as its only step.
    // The same objects then connect again below.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"ResetConnectPointers"}));
    EXPECT_FALSE(connection.Connected);

    settings.ServerPort = server.Port();
    ui.events.clear();
    ASSERT_TRUE(ConnectAndLogIn(false));
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"(TGH29 Zed,secret,0.2.0"}));
}

TEST_F(Loopback, UnknownHostIsReportedAsUnreachable)
{
    // The reserved .invalid domain never resolves.
    settings.ServerHost = "no-such-host.invalid";
    RequestConnect(context, false);
    // A lookup can take long to fail, hence the 30 second limit.
    ASSERT_TRUE(test::PumpUntil([&] { return !ui.messageBoxes.empty(); }, 30000));
    EXPECT_EQ(ui.messageBoxes[0], ServerDownMessage);
}

TEST_F(Loopback, InvalidPortShowsItsDescriptionAndEndsTheAttempt)
{
    // Port 0 is refused. The user sees the port message, and the attempt ends with
    // ResetConnectPointers.
    settings.ServerPort = 0;
    RequestConnect(context, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !ui.messageBoxes.empty(); }));
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{"The port must be a number from 1 to 65535."}));
    EXPECT_EQ(ui.events, (std::vector<std::string>{"ResetConnectPointers"}));
}

TEST_F(Loopback, ServerClosingTheConnectionEndsTheClient)
{
    ASSERT_TRUE(ConnectAndLogIn(false));
    // The data is sent and the connection closed back to back, so both can reach the client
    // together.
    server.Send("SUI9");
    server.CloseClient();
    ASSERT_TRUE(test::PumpUntil([&] { return !clientRunning; }));
    EXPECT_FALSE(connection.Connected);
    EXPECT_EQ(protocol.UserNumber, 9) << "data that came with the close is handled first";
    EXPECT_TRUE(ui.messageBoxes.empty()) << "a closed connection ends the client without a message";
}

// The socket hands what it writes straight to the system and queues in Qt only what the system cannot
// take yet. A peer that reads nothing for a while makes it take part of a message, then nothing: what was
// queued must leave after what was sent, every byte exactly once.
TEST_F(Loopback, WritesBeyondWhatTheSystemTakesLeaveWholeAndInOrder)
{
    // A small receive buffer, inherited by the accepted socket: the system holds little for the client.
    std::uint16_t port = 0;
    const int listener = test::ListenOnLoopback(port, 1, 4096);
    // Connects the socket directly rather than through RequestConnect. The login the session sends
    // on connecting still comes first, which is why expected starts with it.
    socket->Connect("127.0.0.1", port);
    ASSERT_TRUE(test::PumpUntil([&] { return connection.Connected; }));
    // The connection completes in the listen backlog before this accept. The socket is
    // non-blocking, so the recv loop below returns when drained instead of stalling the event
    // loop.
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    ASSERT_GE(peer, 0);

    // The login message the connection opened with, then far more than the system's send buffer may grow
    // to (4 MiB here), with no turn of the event loop between.
    std::string expected = "(TGH29 Zed,secret,0.2.0";
    expected += MessageTerminator;
    // 12 MiB, three times what the send buffer may grow to, with every message written before the
    // event loop turns.
    for (int i = 0; expected.size() < 12 * 1024 * 1024; ++i) {
        // Each message starts with its index and repeats a letter that moves on each time, so a
        // lost, doubled or reordered message changes the bytes.
        const std::string message = std::to_string(i) + ":" + std::string(250, static_cast<char>('a' + i % 26));
        SendData(connection, message);
        expected += message + MessageTerminator;
    }
    std::string received;
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            char buffer[65536];
            // Reads until the non-blocking recv has nothing left, then lets the pump run the
            // client's queued writes again.
            for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;)
                received.append(buffer, static_cast<std::size_t>(n));
            return received.size() >= expected.size();
        },
        30000));
    // Compared with EXPECT_TRUE so a failure prints the sizes rather than two 12 MiB strings.
    EXPECT_TRUE(received == expected) << "received " << received.size() << " of " << expected.size() << " bytes";
    ::close(peer);
    ::close(listener);
}

} // namespace
} // namespace veyra
