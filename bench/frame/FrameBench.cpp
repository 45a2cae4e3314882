// The cost of a frame: the real client standing in the demo world on an X server for ten seconds. Prints
// `frame: client X% of one core at 60 Hz standing in the world, N frames, longest frame Y ms across a
// music change`.
//
// The client is the end-to-end harness build (the same program as `veyra`, with a player at the keys
// who creates a character and then leaves the keys alone) on the X server in DISPLAY or an Xvfb of its
// own, against the demo server through a small relay of this program, with the music on as a new player
// has it. Once the client has stood in the world for a few seconds the run begins:
// X: the client's processor time over the run (every thread: drawing, the window system, the sound and
//    the synthesizer), as a share of the run's wall time. The readings and pings below count in it.
// N: the frames the client drew, as its own frame counter shows them to a player: the "\fps" command
//    typed once a second, each reading the frames of the last whole second of the client's clock.
//    Standing still, most frames show nothing new, and the client sends only those that do to the
//    screen; how many pictures reached it (the X server's damage reports on the map view) is printed
//    on the second line.
// Y: the longest a frame can have taken: one period of 60 Hz plus the longest the window thread left a
//    ping unanswered (a ping every 4 ms, from a second before to two seconds after a music change, so
//    a busy stretch is seen to within 4 ms; a frame waits as long as any event does; the commands that
//    read the frame counter count as pings). Halfway between the readings at 5 and 6 s, the relay slips
//    the music selection between the server's messages, as a map change with new music does, so that a
//    hitch of the music player shows here.
// There is no reference to run in the same process: the figures stand against their targets.
#include "E2eSupport.h"
#include "LoopbackSockets.h"
#include "XDisplay.h"

#include <X11/extensions/Xdamage.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veyra::e2e;
namespace bench = veyra::bench;

constexpr char Terminator = '\x01';
constexpr auto RunLength = std::chrono::seconds(10);
constexpr auto ReadingEvery = std::chrono::seconds(1);
constexpr auto PingEvery = std::chrono::milliseconds(4);
// Halfway between two readings of the frame counter, so that the change does not arrive while one runs.
constexpr auto ChangeAt = std::chrono::milliseconds(RunLength) / 2 + std::chrono::milliseconds(ReadingEvery) / 2;
constexpr auto PingFrom = ChangeAt - std::chrono::seconds(1);
constexpr auto PingUntil = ChangeAt + std::chrono::seconds(2);
constexpr double FramePeriodMs = 1000.0 / 60.0;
constexpr int ViewWidth = 550; // the map view
constexpr int ViewHeight = 350;
// Mode 1, piece 3 of the demo music: not the piece the first map plays.
constexpr const char* MusicChange = "SMG1-3-3-3";

// Relays one client to the server. The server's bytes are passed on whole messages at a time, so that a
// message of our own can be put between two of them.
class Relay {
public:
    explicit Relay(std::uint16_t serverPort) : serverPort_(serverPort)
    {
        listenFd_ = veyra::test::ListenOnLoopback(port_, 1);
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            throw std::runtime_error("the relay has no pipe");
        thread_ = std::thread([this] { Run(); });
    }
    ~Relay()
    {
        stop_ = true;
        Wake();
        thread_.join();
        for (int fd : {listenFd_, clientFd_, serverFd_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
    }

    std::uint16_t Port() const { return port_; }
    // Queues a message for the client; it goes out right after the next whole message of the server.
    void Inject(const std::string& message)
    {
        {
            std::lock_guard lock(mutex_);
            injected_ += message + Terminator;
        }
        Wake();
    }
    // True once everything queued has gone out.
    bool Delivered() const
    {
        std::lock_guard lock(mutex_);
        return injected_.empty();
    }

private:
    void Wake()
    {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    }
    static void WriteAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void Run()
    {
        std::string fromServer; // the server's unfinished message
        while (!stop_) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {clientFd_ < 0 ? listenFd_ : clientFd_, POLLIN, 0},
                                    {serverFd_, POLLIN, 0}};
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if ((fds[0].revents & POLLIN) != 0) {
                char drain[64];
                [[maybe_unused]] const ssize_t n = ::read(wake_[0], drain, sizeof drain);
            }
            if (clientFd_ < 0) {
                if ((fds[1].revents & POLLIN) != 0) {
                    clientFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                    serverFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in address = veyra::test::LoopbackAddress(serverPort_);
                    int one = 1;
                    ::setsockopt(clientFd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    ::setsockopt(serverFd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    if (::connect(serverFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                        return;
                }
                continue;
            }
            char buffer[16384];
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::recv(clientFd_, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                WriteAll(serverFd_, buffer, static_cast<std::size_t>(n));
            }
            if ((fds[2].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::recv(serverFd_, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                fromServer.append(buffer, static_cast<std::size_t>(n));
                const std::size_t whole = fromServer.rfind(Terminator);
                if (whole != std::string::npos) {
                    WriteAll(clientFd_, fromServer.data(), whole + 1);
                    fromServer.erase(0, whole + 1);
                }
            }
            // Everything the server said so far has gone out whole: a boundary, unless part of a message
            // is still on its way.
            std::lock_guard lock(mutex_);
            if (!injected_.empty() && fromServer.empty()) {
                WriteAll(clientFd_, injected_.data(), injected_.size());
                injected_.clear();
            }
        }
    }

    std::uint16_t serverPort_ = 0;
    std::uint16_t port_ = 0;
    int listenFd_ = -1;
    int clientFd_ = -1;
    int serverFd_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string injected_;
    std::thread thread_;
};

constexpr const char* FrameCountLine = "Current FPS: ";

std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Types "\fps" into the chat as a player does and returns the number the client answers with: the frames
// it drew in the last whole second of its clock. readings: how many answers the chat held before. Each of
// its commands is handed to `answered` with how long the window thread took to answer it, as a ping is:
// a stall while the counter is read counts like one between two pings.
template <class Answered>
std::optional<long> ReadFrameCounter(Player& player, int readings, Answered answered)
{
    const auto timed = [&](const std::string& command) {
        const auto sent = std::chrono::steady_clock::now();
        std::string answer = player.Do(command);
        answered(sent, std::chrono::steady_clock::now());
        return answer;
    };
    timed("type FrmMain/sndtxt \\fps");
    timed("key FrmMain/sndtxt Return");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const std::string chat = timed("text FrmMain/RecTxt");
        if (CountOf(chat, FrameCountLine) > static_cast<std::size_t>(readings))
            return std::strtol(chat.c_str() + chat.rfind(FrameCountLine) + std::strlen(FrameCountLine), nullptr, 10);
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(PingEvery);
    }
}

} // namespace

int main()
{
    ScratchFolder scratch("veyra-frame-bench");
    bench::XServer x(scratch.Path());
    if (!x.Open()) {
        std::fprintf(stderr, "frame: %s\n", x.Error().c_str());
        return 1;
    }
    Display* display = x.Connection();
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "frame: the X server %s has no damage extension\n", x.Name().c_str());
        return 1;
    }

    DemoServer server(scratch.Path() / "server");
    Relay relay(server.Port());
    GameFolder game(scratch.Path() / "game", relay.Port());
    game.TurnMusicOn();
    Player player(game, scratch.Path() / "home", "frame", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Name()}});
    player.CreateCharacter("Frame Count", "pw1", "Stands still.");
    const bool inWorld = player.WaitVisible("FrmMain", true, std::chrono::seconds(60)) &&
                         player.WaitFor("text FrmMain/MapLbl", [](const std::string& t) { return !t.empty(); },
                                        std::chrono::seconds(60));
    const auto mainWindow = x.FindWindow("Veyra");
    if (!inWorld || !mainWindow) {
        std::fprintf(stderr, "frame: the client did not get into the world on %s\n", x.Name().c_str());
        for (const std::string& line : player.Process().ErrorLines())
            std::fprintf(stderr, "  client: %s\n", line.c_str());
        return 1;
    }
    // Let the first map's arrival and the window's first pictures settle.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const Damage damage = XDamageCreate(display, *mainWindow, XDamageReportRawRectangles);
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }

    const int pid = player.Process().Pid();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::ProcessorMs(pid);
    bool changed = false;
    long frames = 0;   // drawn, by the client's own counter
    int readings = 0;  // of that counter
    bool readFailed = false;
    long pictures = 0; // that reached the screen
    long long lastPicture = -1; // X server time, ms
    int pings = 0;
    double longestPing = 0; // ms
    double longestPingAt = 0; // s into the run
    auto nextPing = start + PingFrom;
    // Any command answered within the window counts, the counter's readings too.
    const auto answered = [&](std::chrono::steady_clock::time_point sent, std::chrono::steady_clock::time_point back) {
        if (sent - start < PingFrom || sent - start >= PingUntil)
            return;
        const double waited = std::chrono::duration<double, std::milli>(back - sent).count();
        if (waited > longestPing) {
            longestPing = waited;
            longestPingAt = std::chrono::duration<double>(sent - start).count();
        }
    };
    const int connection = ConnectionNumber(display);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // The run ends with the last second's reading.
        if (now - start >= RunLength && (readFailed || readings == RunLength / ReadingEvery))
            break;
        if (!changed && now - start >= ChangeAt) {
            relay.Inject(MusicChange);
            changed = true;
        }
        if (now - start >= ReadingEvery * (readings + 1) && !readFailed) {
            if (const auto counted = ReadFrameCounter(player, readings, answered)) {
                frames += *counted;
                ++readings;
            } else {
                readFailed = true;
            }
            continue;
        }
        if (now >= nextPing && now - start < PingUntil) {
            const auto sent = std::chrono::steady_clock::now();
            player.Do("ping");
            answered(sent, std::chrono::steady_clock::now());
            ++pings;
            nextPing += PingEvery;
            continue;
        }
        const auto untilPing = std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - now).count();
        pollfd p{connection, POLLIN, 0};
        ::poll(&p, 1, now - start < PingUntil ? static_cast<int>(std::clamp<long long>(untilPing, 0, 5)) : 5);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            // A picture of the map view comes as bands of the part of it that shows (the side panel covers
            // its left end). No other control of the main window that changes while the player stands is
            // nearly as wide; the whole window, when it is exposed, is taller.
            const XRectangle& r = notify.area;
            if (r.width < ViewWidth * 3 / 4 || r.width > ViewWidth || r.height > ViewHeight)
                continue;
            const long long when = static_cast<long long>(notify.timestamp);
            if (lastPicture >= 0 && when - lastPicture <= 2)
                continue; // another band of the same picture
            lastPicture = when;
            ++pictures;
        }
    }
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = bench::ProcessorMs(pid) - cpuStart;
    XDamageDestroy(display, damage);
    const bool delivered = relay.Delivered();
    player.Quit();
    server.Stop();
    if (!delivered || readFailed || readings == 0 || pings == 0) {
        std::fprintf(stderr, "frame: %s\n",
                     !delivered ? "the music change never reached the client"
                     : readFailed || readings == 0 ? "the client's frame counter could not be read"
                                                   : "no ping was answered");
        return 1;
    }
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("frame: client %.1f%% of one core at 60 Hz standing in the world, %ld frames, longest frame %.0f ms "
                "across a music change\n",
                cpuMs * 100.0 / wallMs, frames, FramePeriodMs + longestPing);
    std::printf("frame: %.0f ms of processor time in %.0f ms; %d readings of the frame counter; %ld pictures reached "
                "the screen; %d pings, the longest unanswered for %.1f ms, %.2f s into the run (the music changed at "
                "%.2f s); load average %.1f on %u processors\n",
                cpuMs, wallMs, readings, pictures, pings, longestPing, longestPingAt,
                std::chrono::duration<double>(ChangeAt).count(), load, std::thread::hardware_concurrency());
    return 0;
}
