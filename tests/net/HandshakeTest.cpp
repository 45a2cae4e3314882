/*
 * Checks the connection handshake with no network: the validation of the four connect fields,
 * which name characters pass, how port text is read, the bytes RequestConnect and SendLoginMessage
 * write through a scripted socket, the UI steps OnConnected takes, and what HandleSocketError
 * shows for each failure. ProtocolContext holds only pointers, so each test owns its state,
 * settings and recording UI and points the context at them. The socket-error test sets only the
 * UI.
 */
#include "net/Handshake.h"

#include "RecordingUi.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

TEST(Handshake, ValidationReportsTheFirstFailingCheckInOrder)
{
    // One set of field texts and the message expected for it. A null message means the fields must
    // pass.
    struct Case {
        std::string host, port, password, name;
        const char* message; // nullptr: valid
    };
    // A name of exactly 30 characters and a password of exactly 10 must pass. The cases add one
    // character to each to go past the limit.
    const std::string name30(30, 'n');
    const std::string password10(10, 'p');
    // Each case fills in one more field than the last, so the list walks the checks in the order
    // they run: host, port, then the password's empty, length and character checks, then the same
    // three for the name. "99999999999" shows that a port past the int range is refused like
    // 70000, and "Caf\xE9" that a byte above 126 is refused.
    const Case cases[] = {
        {"", "", "", "", "Server IP box is empty."},
        {"localhost", "", "", "", "Port box is empty."},
        {"localhost", "0", "", "", "The port must be a number from 1 to 65535."},
        {"localhost", "70000", "", "", "The port must be a number from 1 to 65535."},
        {"localhost", "99999999999", "", "", "The port must be a number from 1 to 65535."},
        {"localhost", "1", "", "", "Password box is empty."},
        {"localhost", "65535", "", "", "Password box is empty."},
        {"localhost", "7777", "", "", "Password box is empty."},
        {"localhost", "7777", password10 + "p", "", "Password must be 10 characters or less."},
        {"localhost", "7777", "pa?s", "", "Invalid Password."},
        {"localhost", "7777", "pass", "", "Name box is empty."},
        {"localhost", "7777", "pass", name30 + "n", "Name must be 30 characters or less."},
        {"localhost", "7777", "pass", "Who?", "Invalid Name."},
        {"localhost", "7777", "pass", "Tab\tbed", "Invalid Name."},
        {"localhost", "7777", "pass", "Caf\xE9", "Invalid Name."},
        {"localhost", "7777", password10, name30, nullptr},
        {"localhost", "7777", "pass", "Zed the Bold", nullptr},
        {"localhost", "7777", "p~{}'", "a,b", nullptr}, // only the nine characters are refused
    };
    for (const Case& c : cases) {
        const auto result = ValidateConnectFields(c.host, c.port, c.password, c.name);
        // For an expected failure, value_or shows an unexpected pass as "(valid)" in the
        // comparison instead of throwing.
        if (c.message == nullptr)
            EXPECT_FALSE(result.has_value()) << *result;
        else
            EXPECT_EQ(result.value_or("(valid)"), c.message) << c.name << " / " << c.password;
    }
}

TEST(Handshake, NameCharacters)
{
    // Walks every unsigned byte value against the rule written out: printable codes 32 to 126
    // minus nine characters, plus code 8.
    for (int code = 0; code < 256; ++code) {
        const bool expected = code == 8 || (code >= 32 && code <= 126 && code != '*' && code != '"' &&
                                            code != '/' && code != ':' && code != '<' && code != '>' &&
                                            code != '?' && code != '\\' && code != '|');
        EXPECT_EQ(IsAllowedNameChar(code), expected) << code;
    }
    // A negative code is refused as well.
    EXPECT_FALSE(IsAllowedNameChar(-1));
}

TEST(Handshake, PortText)
{
    EXPECT_EQ(PortFromText("7777"), 7777);
    EXPECT_EQ(PortFromText(""), 0);
    EXPECT_EQ(PortFromText("0"), 0);
    // Leading zeros are skipped, so "007777" reads as 7777.
    EXPECT_EQ(PortFromText("007777"), 7777);
    EXPECT_EQ(PortFromText("65535"), 65535);
    EXPECT_EQ(PortFromText("65536"), 0); // no such port: reads as 0, which the socket refuses
}

// Records each connect and appends every write, so a test can compare the exact bytes sent.
class ScriptedSocket : public SocketPort {
public:
    std::vector<std::pair<std::string, int>> connects;
    std::string written;
    void Connect(const std::string& host, int port) override { connects.emplace_back(host, port); }
    void Write(std::string_view bytes) override { written.append(bytes); }
};

TEST(Handshake, ConnectThenLoginOrNewCharacter)
{
    ScriptedSocket socket;
    Connection connection;
    connection.Socket = &socket;
    ProtocolState protocol;
    Settings settings;
    settings.LoginName = "Zed";
    settings.LoginPassword = "secret";
    settings.ServerHost = "localhost";
    settings.ServerPort = 7777;
    test::RecordingUi ui;
    ProtocolContext context;
    context.connection = &connection;
    context.protocol = &protocol;
    context.settings = &settings;
    context.ui = &ui;
    // The version is written into the login as "0.2.0".
    context.version = {0, 2, 0};

    RequestConnect(context, false);
    EXPECT_EQ(socket.connects, (std::vector<std::pair<std::string, int>>{{"localhost", 7777}}));
    SendLoginMessage(context);
    EXPECT_EQ(socket.written, std::string("(TGH29 Zed,secret,0.2.0\x01"));

    socket.written.clear();
    // The second field is empty and shows up as the empty slot between the commas of "2,,".
    protocol.NewCharacter = {2, "", "Tall and quiet"};
    RequestConnect(context, true);
    // Passing true to RequestConnect is what marks the login as a new character.
    EXPECT_TRUE(protocol.CreatingCharacter);
    SendLoginMessage(context);
    // The description follows as a second message with its own terminator.
    EXPECT_EQ(socket.written, std::string("(NTGH29 Zed,secret,2,,0.2.0\x01\\DESC Tall and quiet\x01"));

    // The description travels alone and is lost when too long; the new-character message still goes.
    socket.written.clear();
    // 294 characters is past what is sent, while "Tall and quiet" passed above.
    protocol.NewCharacter.Description = std::string(294, 'd');
    SendLoginMessage(context);
    EXPECT_EQ(socket.written, std::string("(NTGH29 Zed,secret,2,,0.2.0\x01"));

    OnConnected(context);
    EXPECT_TRUE(connection.Connected);
    // The connect and new-character dialogs are unloaded before ShowMainWindow and ShowMotdWindow,
    // in that order.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"UnloadConnectDialog", "UnloadNewCharDialog", "ShowMainWindow",
                                                   "ShowMotdWindow"}));
}

TEST(Handshake, SocketErrors)
{
    test::RecordingUi ui;
    ProtocolContext context;
    context.ui = &ui;
    for (const SocketErrorKind kind :
         {SocketErrorKind::ConnectionRefused, SocketErrorKind::HostNotFound, SocketErrorKind::NetworkUnreachable})
        HandleSocketError(context, kind, "ignored");
    // Any other failure, a timed-out attempt for one, is told by its description and ends the attempt too.
    HandleSocketError(context, SocketErrorKind::Other, "Socket operation timed out");
    // A refused connection, an unknown host and an unreachable network all show ServerDownMessage
    // and ignore the description. Other shows its description as it is.
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{ServerDownMessage, ServerDownMessage, ServerDownMessage,
                                                         "Socket operation timed out"}));
    // Every failure, whatever its kind, ends with one ResetConnectPointers.
    EXPECT_EQ(ui.events, (std::vector<std::string>(4, "ResetConnectPointers")));
}

} // namespace
} // namespace veyra
