/*
 * Stands in for a game server on the loopback interface for tests. One background thread, Run,
 * accepts a single client at a time, splits its bytes into messages at the terminator and answers
 * them from the scripted rules. Test-thread calls share every member behind mutex_ with that
 * thread. The wake pipe lets the destructor stop Run at once instead of waiting for a poll
 * timeout.
 */
#include "TestServer.h"

#include "LoopbackSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace veyra::test {
namespace {

// This byte ends each message in both directions. Run splits incoming bytes at it and drops it,
// while Send and the scripted replies append it.
constexpr char Terminator = '\x01';

// This loops because send may take only part of the buffer. It gives up quietly on the first error
// or zero-byte send, so a client that has gone away just loses the rest. MSG_NOSIGNAL keeps a
// write to a closed peer from raising SIGPIPE in the test process.
void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

TestServer::TestServer()
{
    listenFd_ = ListenOnLoopback(port_);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { Run(); });
}

TestServer::~TestServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // With stopping_ alone, Run would only notice after its next poll timeout; the byte on the
    // pipe wakes poll at once, and Run returns. Joining before closing the descriptors keeps Run
    // from polling descriptors that are already closed.
    const char byte = 0;
    (void)::write(wakeFds_[1], &byte, 1);
    thread_.join();
    if (clientFd_ >= 0)
        ::close(clientFd_);
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void TestServer::ReplyTo(std::string prefix, std::vector<std::string> replies)
{
    std::lock_guard lock(mutex_);
    rules_.emplace_back(std::move(prefix), std::move(replies));
}

void TestServer::Send(std::string_view message)
{
    std::string framed(message);
    framed.push_back(Terminator);
    SendRaw(framed);
}

void TestServer::SendRaw(std::string_view bytes)
{
    std::lock_guard lock(mutex_);
    SendLocked(bytes);
}

void TestServer::SendLocked(std::string_view bytes)
{
    if (clientFd_ >= 0)
        WriteAll(clientFd_, bytes);
}

void TestServer::CloseClient()
{
    // Only the server thread closes the descriptor (when its read sees the end), so that a number the
    // client side reuses meanwhile is never read from by mistake.
    std::lock_guard lock(mutex_);
    if (clientFd_ >= 0)
        ::shutdown(clientFd_, SHUT_RDWR);
}

std::vector<std::string> TestServer::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::string TestServer::ReceivedBytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

int TestServer::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool TestServer::ClientConnected() const
{
    std::lock_guard lock(mutex_);
    return clientFd_ >= 0;
}

bool TestServer::WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                         const std::function<void()>& pump, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition(Received()))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool TestServer::WaitForMessages(std::size_t count, const std::function<void()>& pump,
                                 std::chrono::milliseconds timeout) const
{
    return WaitFor([count](const std::vector<std::string>& r) { return r.size() >= count; }, pump, timeout);
}

void TestServer::Run()
{
    for (;;) {
        int client;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            client = clientFd_;
        }
        // Only one client is served at a time: while one is connected the listener is not polled,
        // so a second connection waits in the backlog. The 20 ms timeout makes the loop recheck
        // stopping_ even without a wake byte.
        pollfd fds[2] = {{wakeFds_[0], POLLIN, 0}, {client >= 0 ? client : listenFd_, POLLIN, 0}};
        if (::poll(fds, 2, 20) <= 0)
            continue;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents == 0)
            continue;

        if (client < 0) {
            const int accepted = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                int one = 1;
                ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                std::lock_guard lock(mutex_);
                clientFd_ = accepted;
                // Leftover bytes of an unfinished message from the previous client are dropped, so
                // they cannot join the new client's first message.
                partial_.clear();
                ++connections_;
            }
            continue;
        }

        char buffer[4096];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        std::lock_guard lock(mutex_);
        if (n <= 0) {
            ::close(clientFd_);
            clientFd_ = -1;
            continue;
        }
        partial_.append(buffer, static_cast<std::size_t>(n));
        bytes_.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        // If partial_ holds "ab", the terminator and "c", then message is "ab" and "c" waits for
        // more bytes. Several terminators in one read give several messages, in order.
        while ((end = partial_.find(Terminator)) != std::string::npos) {
            std::string message = partial_.substr(0, end);
            partial_.erase(0, end + 1);
            // Only the first rule whose prefix matches answers, and an empty prefix matches every
            // message. Its replies are written before the message joins received_, all under one
            // lock, so a test that sees the message in Received() finds the replies already
            // written.
            for (const auto& [prefix, replies] : rules_) {
                if (message.starts_with(prefix)) {
                    for (const std::string& reply : replies) {
                        SendLocked(reply);
                        SendLocked(std::string_view(&Terminator, 1));
                    }
                    break;
                }
            }
            received_.push_back(std::move(message));
        }
    }
}

std::uint16_t ClosedLoopbackPort()
{
    std::uint16_t port = 0;
    const int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace veyra::test
