#pragma once
// Shared pieces of the window tests: a socket that records what is sent, and geometry checks.
#include "net/Connection.h"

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

struct Placement {
    const char* name;
    QRect geometry;
    const char* text; // nullptr: not checked
};

// Every named child is where the layout puts it, relative to its parent, with its caption.
void ExpectPlacements(const QWidget& root, const std::vector<Placement>& placements);

} // namespace veyra::test
