// A million valid server messages streamed at full speed over a real loopback connection into the real
// socket, receive path, dispatcher and world: every message must have its effect, and the client's
// memory must not grow while it keeps up.
#include "ClientCore.h"
#include "LoopbackSockets.h"
#include "ServerStream.h"

#include "net/QtSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define VEYRA_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEYRA_SOAK_UNDER_ASAN 1
#endif
#endif

namespace veyra {
namespace {

constexpr std::size_t StreamMessages = 1'000'000;
constexpr int StreamCharacters = 300;
// Resident memory may grow by this much between the end of the warm-up and the end of the stream.
constexpr long long MemoryBoundBytes = 8LL * 1024 * 1024;

long long ResidentBytes()
{
    long long size = 0;
    long long resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Accepts one client on 127.0.0.1 and writes the whole stream to it as fast as the connection takes it,
// reading (and dropping) whatever the client sends meanwhile.
class StreamServer {
public:
    explicit StreamServer(const std::string& bytes) : bytes_(bytes)
    {
        listen_ = test::ListenOnLoopback(port_, 1);
        thread_ = std::thread([this] { Run(); });
    }
    ~StreamServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listen_ >= 0)
            ::close(listen_);
    }

    std::uint16_t Port() const { return port_; }
    bool AllSent() const { return allSent_; }
    long long BytesReceived() const { return received_; }

private:
    void Run()
    {
        pollfd waitAccept{listen_, POLLIN, 0};
        while (!stop_ && ::poll(&waitAccept, 1, 50) == 0) {
        }
        if (stop_)
            return;
        const int client = ::accept(listen_, nullptr, nullptr);
        if (client < 0)
            return;
        std::size_t sent = 0;
        char sink[4096];
        while (!stop_) {
            pollfd p{client, static_cast<short>(POLLIN | (sent < bytes_.size() ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if ((p.revents & POLLIN) != 0) {
                const ssize_t n = ::recv(client, sink, sizeof sink, 0);
                if (n <= 0)
                    break;
                received_ += n;
            }
            if ((p.revents & POLLOUT) != 0 && sent < bytes_.size()) {
                const ssize_t n = ::send(client, bytes_.data() + sent, std::min<std::size_t>(bytes_.size() - sent, 65536),
                                         MSG_NOSIGNAL);
                if (n < 0)
                    break;
                sent += static_cast<std::size_t>(n);
                allSent_ = sent == bytes_.size();
            }
            if ((p.revents & (POLLERR | POLLHUP)) != 0)
                break;
        }
        ::close(client);
    }

    const std::string& bytes_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> allSent_{false};
    std::atomic<long long> received_{0};
};

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veyra-soak-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string Path() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

std::size_t MessageStart(const std::string& bytes, std::size_t message)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < message; ++i)
        start = bytes.find(MessageTerminator, start) + 1;
    return start;
}

// The checker itself: a stream with one message cut out or garbled must not pass, and the one message
// must be the only one counted as not seen.
TEST(Soak, TheCheckerNoticesAMissingOrSpoiledMessage)
{
    enum class Spoil { Cut, Code, LastCharacter };
    struct Case {
        soak::Kind kind;
        Spoil spoil;
    };
    // A changed last character alters the message's last value: a number, a name, an experience text.
    const Case cases[] = {
        {soak::Kind::MoveChar, Spoil::Cut},            // without it the character stands on its old cell
        {soak::Kind::MoveChar, Spoil::Code},           // "MOC" becomes "MxC", which no row takes
        {soak::Kind::InventorySlot, Spoil::Cut},
        {soak::Kind::InventorySlot, Spoil::LastCharacter}, // the selection the slot's display is given
        {soak::Kind::Vitals, Spoil::LastCharacter},    // the credits
        {soak::Kind::Levels, Spoil::LastCharacter},
        {soak::Kind::Attributes, Spoil::Code},
        {soak::Kind::Lock, Spoil::Cut},
        {soak::Kind::QuickUse, Spoil::LastCharacter},
        {soak::Kind::MerchantGoods, Spoil::LastCharacter},
        {soak::Kind::ArenaName, Spoil::LastCharacter},
        {soak::Kind::RefreshEquipment, Spoil::Cut},
    };
    const soak::StreamData original = soak::MakeStream(20000, 50, 99);
    TempFolder folder;
    for (const Case& c : cases) {
        soak::StreamData stream = original;
        std::size_t victim = stream.expected.size() / 2;
        while (victim < stream.expected.size() && stream.expected[victim].kind != c.kind)
            ++victim;
        ASSERT_LT(victim, stream.expected.size()) << soak::KindName(c.kind);
        const std::size_t start = MessageStart(stream.bytes, victim);
        const std::size_t end = stream.bytes.find(MessageTerminator, start);
        switch (c.spoil) {
        case Spoil::Cut:
            stream.bytes.erase(start, end - start + 1);
            break;
        case Spoil::Code:
            stream.bytes[start + 1] = 'x';
            break;
        case Spoil::LastCharacter: {
            char& last = stream.bytes[end - 1];
            last = last >= '0' && last <= '9' ? static_cast<char>('0' + (last - '0' + 5) % 10) : '#';
            break;
        }
        }

        test::ClientCore core(folder.Path());
        soak::PrepareWorld(*core.world, folder.Path());
        soak::StreamChecker checker(stream, *core.world, core.protocol, core.audio, core.player);
        core.context.ui = &checker;
        core.session.OnSocketData(stream.bytes);

        const char* what = soak::KindName(c.kind);
        EXPECT_TRUE(checker.Done()) << what;
        EXPECT_GE(checker.Failures(), 1u) << what;
        for (std::size_t k = 0; k < soak::KindCount; ++k)
            EXPECT_EQ(checker.Seen()[k] + (k == static_cast<std::size_t>(c.kind) ? 1 : 0), stream.sent[k])
                << what << ": " << soak::KindName(static_cast<soak::Kind>(k));
    }
}

TEST(Soak, AMillionMessagesOverLoopbackAllHandledInFlatMemory)
{
    const soak::StreamData stream = soak::MakeStream(StreamMessages, StreamCharacters, 20241212);
    ASSERT_GE(stream.expected.size(), StreamMessages);

    TempFolder folder;
    test::ClientCore core(folder.Path());
    soak::PrepareWorld(*core.world, folder.Path());
    core.settings.LoginName = "Soak";
    core.settings.LoginPassword = "secret";
    core.context.version = {0, 2, 0};
    soak::StreamChecker checker(stream, *core.world, core.protocol, core.audio, core.player);
    core.context.ui = &checker;
    QtSocket socket(core.session);
    core.connection.Socket = &socket;

    StreamServer server(stream.bytes);
    ASSERT_NE(server.Port(), 0);

    // Warm-up: the first tenth of the stream, after which every table and buffer has reached its size.
    const std::size_t warmWindow = stream.windowEnds.size() / 10;
    long long warmResident = 0;
    checker.onWindow = [&](std::size_t window) {
        if (window == warmWindow)
            warmResident = ResidentBytes();
    };

    QElapsedTimer clock;
    clock.start();
    socket.Connect("127.0.0.1", server.Port());
    while (!checker.Done() && clock.elapsed() < 240000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const long long endResident = ResidentBytes();

    EXPECT_TRUE(server.AllSent());
    ASSERT_TRUE(checker.Done()) << "only " << checker.WindowsSeen() << " of " << stream.windowEnds.size()
                                << " windows arrived in " << seconds << " s";
    EXPECT_EQ(checker.Failures(), 0u);
    for (const std::string& failure : checker.FailureTexts())
        ADD_FAILURE() << failure;
    for (std::size_t k = 0; k < soak::KindCount; ++k)
        EXPECT_EQ(checker.Seen()[k], stream.sent[k]) << soak::KindName(static_cast<soak::Kind>(k));
    EXPECT_TRUE(core.connection.Receive.ReceiveRemainder.empty());
    EXPECT_TRUE(core.clientRunning);

    std::printf("soak: %zu messages (%zu bytes) in %.1f s, %.0f messages/s; resident %.1f MB after warm-up, "
                "%.1f MB at the end\n",
                stream.expected.size(), stream.bytes.size(), seconds,
                static_cast<double>(stream.expected.size()) / seconds, static_cast<double>(warmResident) / 1048576.0,
                static_cast<double>(endResident) / 1048576.0);
    ASSERT_GT(warmResident, 0);
#ifdef VEYRA_SOAK_UNDER_ASAN
    // The address sanitizer keeps freed blocks in quarantine on purpose, so resident memory climbs
    // towards its quarantine size whatever the client does; the bound is checked in ordinary builds.
    GTEST_LOG_(INFO) << "memory bound not checked under the address sanitizer";
#else
    EXPECT_LE(endResident - warmResident, MemoryBoundBytes);
#endif
}

} // namespace
} // namespace veyra
