#pragma once
// Shared pieces of the window tests: a socket that records what the windows send, and the deletion of
// closed windows.
#include "net/Connection.h"

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

namespace veyra::test {

// Records every write; each SendData write is one message with its terminator.
class RecordingSocket : public SocketPort {
public:
    void Connect(const std::string& host, int port) override { connects.push_back(host + ":" + std::to_string(port)); }
    void Write(std::string_view bytes) override
    {
        std::string message(bytes);
        if (!message.empty() && message.back() == '\x01')
            message.pop_back();
        else
            message += "<no terminator>";
        sent.push_back(message);
    }

    std::vector<std::string> sent;
    std::vector<std::string> connects;
};

// Closed windows delete themselves later; this lets that happen now.
inline void DeleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace veyra::test
