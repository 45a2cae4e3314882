// The cost of a frame: the real client standing in the demo world on an X server for ten seconds. Prints
// `frame: client X% of one core at 60 Hz standing in the world, N frames, longest frame Y ms across a
// music change`.
//
// The client is the end-to-end harness build (the same program as `veyra`, with a player at the keys
// who creates a character and then leaves the keys alone) on the X server in DISPLAY or an Xvfb of its
// own, against the demo server through a small relay of this program, with the music on as a new player
// has it. Once the client has stood in the world for a few seconds the run begins:
// X: the client's processor time over the run (every thread: drawing, the window system, the sound and
//    the synthesizer), as a share of the run's wall time.
// N: the frames that reached the screen: the map view's pictures as the X server's damage reports show
//    them in the main window (the bands of one picture arrive together and count once).
// Y: the longest gap between two of those pictures. Halfway through, the relay slips a music selection
//    between the server's messages, as a map change with new music does, so that a hitch of the music
//    player shows here.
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
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veyra::e2e;
namespace bench = veyra::bench;

constexpr char Terminator = '\x01';
constexpr auto RunLength = std::chrono::seconds(10);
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
    long long changeAt = -1; // X server time of the last picture before the music change, ms
    long frames = 0;
    long long firstFrame = -1; // X server times of pictures, ms
    long long lastFrame = -1;
    long long longest = 0;
    long long longestAt = 0;
    long long longestAfterChange = 0; // within the second after the change
    const int connection = ConnectionNumber(display);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start >= RunLength)
            break;
        if (!changed && now - start >= RunLength / 2) {
            relay.Inject(MusicChange);
            changed = true;
            changeAt = lastFrame;
        }
        pollfd p{connection, POLLIN, 0};
        ::poll(&p, 1, 5);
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
            if (lastFrame >= 0 && when - lastFrame <= 2)
                continue; // another band of the same picture
            if (lastFrame >= 0 && when - lastFrame > longest) {
                longest = when - lastFrame;
                longestAt = lastFrame;
            }
            if (changeAt >= 0 && lastFrame >= changeAt && lastFrame < changeAt + 1000)
                longestAfterChange = std::max(longestAfterChange, when - lastFrame);
            if (firstFrame < 0)
                firstFrame = when;
            lastFrame = when;
            ++frames;
        }
    }
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = bench::ProcessorMs(pid) - cpuStart;
    XDamageDestroy(display, damage);
    const bool delivered = relay.Delivered();
    player.Quit();
    server.Stop();
    if (!delivered || frames == 0) {
        std::fprintf(stderr, "frame: %s\n", delivered ? "no picture of the map view reached the screen"
                                                      : "the music change never reached the client");
        return 1;
    }
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("frame: client %.1f%% of one core at 60 Hz standing in the world, %ld frames, longest frame %lld ms "
                "across a music change\n",
                cpuMs * 100.0 / wallMs, frames, longest);
    std::printf("frame: %.0f ms of processor time in %.0f ms; the longest gap began %.2f s into the run, the music "
                "changed at %.2f s, the longest gap in the second after it %lld ms; load average %.1f on %u "
                "processors\n",
                cpuMs, wallMs, (longestAt - firstFrame) / 1000.0, (changeAt - firstFrame) / 1000.0, longestAfterChange,
                load, std::thread::hardware_concurrency());
    return 0;
}
