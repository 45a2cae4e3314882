#pragma once
// A game server stand-in for tests: listens on 127.0.0.1 on a free port, accepts one client at a time,
// records every message the client sends (split at the terminator, terminator removed) and sends what
// the test scripts. It runs on its own thread, so the client under test keeps its own event loop.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace veyra::test {

class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::uint16_t Port() const { return port_; }

    // When the client sends a message starting with prefix, the server answers with these messages (each
    // framed with the terminator), in order. Rules are tried in the order they were added.
    void ReplyTo(std::string prefix, std::vector<std::string> replies);

    // Sends one message with its terminator, or raw bytes as they are, to the connected client.
    void Send(std::string_view message);
    void SendRaw(std::string_view bytes);

    // Closes the connection to the current client; the server keeps listening for the next one.
    void CloseClient();

    std::vector<std::string> Received() const;
    // Every byte received from every client so far, as it came, terminators and unfinished messages too.
    std::string ReceivedBytes() const;
    int Connections() const;
    bool ClientConnected() const;

    // Waits until the condition over the received messages holds, calling pump (the client's event loop)
    // meanwhile. False on timeout.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                 const std::function<void()>& pump,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForMessages(std::size_t count, const std::function<void()>& pump,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void Run();
    void SendLocked(std::string_view bytes);

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int clientFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::string partial_;
    std::string bytes_;
    std::vector<std::pair<std::string, std::vector<std::string>>> rules_;
    int connections_ = 0;
    bool stopping_ = false;
};

// A port on 127.0.0.1 that nothing listens on: connecting to it is refused.
std::uint16_t ClosedLoopbackPort();

} // namespace veyra::test
