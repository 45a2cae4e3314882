#pragma once
// Shared pieces of the window tests: a socket that records what is sent, the connect dialog's user
// interface, and geometry checks.
#include "net/Connection.h"
#include "ui/frmCon.h"

#include "RecordingUi.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veyra::test {

class SentRecorder : public SocketPort {
public:
    std::vector<std::string> sent; // each message without its terminator
    std::vector<std::pair<std::string, int>> connects;
    void Connect(const std::string& host, int port) override { connects.emplace_back(host, port); }
    void Write(std::string_view bytes) override
    {
        std::string message(bytes);
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.back(), '\x01');
        message.pop_back();
        sent.push_back(message);
    }
};

// Records like the test double, and passes the pointer reset and the window change on to the connect
// dialog as the real windows would.
class DialogUi : public RecordingUi {
public:
    ConnectWindow* connect = nullptr;
    void ResetConnectPointers() override
    {
        RecordingUi::ResetConnectPointers();
        connect->ResetPointer();
    }
    void UnloadConnectDialog() override
    {
        RecordingUi::UnloadConnectDialog();
        connect->Unload();
    }
};

struct Placement {
    const char* name;
    QRect geometry;
    const char* text; // nullptr: not checked
};

// Every named child is where the layout puts it, relative to its parent, with its caption.
void ExpectPlacements(const QWidget& root, const std::vector<Placement>& placements);

} // namespace veyra::test
