#include "net/Session.h"

#include "RecordingUi.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

// A message box lets the window system run while it is open, so more data can arrive before the handler
// that opened it returns. Such data must wait its turn behind the messages already received.
class NestedArrivalUi : public test::RecordingUi {
public:
    ProtocolSession* session = nullptr;
    void ShowMessageBox(const std::string& text) override
    {
        RecordingUi::ShowMessageBox(text);
        if (messageBoxes.size() == 1)
            session->OnSocketData("@third~0~0~0~0\x01@fou");
    }
};

TEST(ProtocolSession, DataArrivingDuringAHandlerIsHandledAfterItInOrder)
{
    NestedArrivalUi ui;
    ProtocolState protocol;
    Connection connection;
    Settings settings;
    bool clientRunning = true;
    ProtocolContext context;
    context.connection = &connection;
    context.protocol = &protocol;
    context.settings = &settings;
    context.ui = &ui;
    context.clientRunning = &clientRunning;
    ProtocolSession session(context);
    ui.session = &session;

    session.OnSocketData("@fir");
    session.OnSocketData("st~0~0~0~0\x01!!Box\x01@second~0~0~0~0\x01");
    session.OnSocketData("rth~0~0~0~0\x01");
    std::vector<std::string> order;
    for (const auto& line : ui.chatLines)
        order.push_back(line.text);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "fourth"}));

    session.OnSocketClosed();
    EXPECT_FALSE(clientRunning);
    EXPECT_FALSE(connection.Connected);
}

} // namespace
} // namespace veyra
