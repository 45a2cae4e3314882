// A whole map download of 2550 cells over loopback, from the first "CMT" leaving the server to the map
// stored and "DLM" sent, timed by the server. Ours: the client's real socket, framing, dispatcher and map
// handlers in a Qt event loop, in this process. The reference, in the same process against the same
// server: a minimal C++ client on a blocking socket that reads each cell text and writes "RNT", nothing
// else. Every map that ours stored is compared cell by cell with what was sent. Both clients and the server
// run on one core (see main).
// Prints `maptransfer: whole download ours X ms, minimal client Y ms, ratio X/Y`, then the same download
// over TLS against plain TCP (TlsTransfer.cpp).
#include "bench/maptransfer/TlsTransfer.h"

#include "ClientCore.h"
#include "LoopbackSockets.h"
#include "net/Dispatcher.h"
#include "net/Protocol.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "world/MapFile.h"
#include "world/World.h"

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veyra {
namespace {

using Clock = std::chrono::steady_clock;
constexpr char Terminator = '\x01';
constexpr int Cells = MapWidth * MapHeight;


// What one cell of the map must hold once stored.
struct CellValues {
    int blocked = 0;
    std::array<int, 5> layers{};
};

// The 2550 cell texts of a busy map, every cell blocked or not with three to five layers, and what each
// cell must hold afterwards.
struct MapData {
    std::vector<std::string> texts;
    std::vector<CellValues> cells; // row by row, as the map file keeps them
};

MapData MakeMap()
{
    MapData map;
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            CellValues cell;
            cell.blocked = (x + y) % 2;
            cell.layers = {1000 + x, 2000 + y, 3000 + x * y % 97, (x + y) % 3 == 0 ? 4000 + x : 0,
                           (x * y) % 5 == 0 ? 5000 + y : 0};
            std::string text = "CMT" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(cell.blocked);
            for (int l = 0; l < 5; ++l)
                if (cell.layers[static_cast<std::size_t>(l)] != 0)
                    text += "," + std::to_string(l + 1) + std::to_string(cell.layers[static_cast<std::size_t>(l)]);
            map.texts.push_back(std::move(text));
            map.cells.push_back(cell);
        }
    return map;
}

// The number of cells of the stored map file that differ from what was sent; -1 when there is no map
// file of the right size.
int StoredCellsDiffering(const std::filesystem::path& file, const MapData& map)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != MapFileBytes)
        return -1;
    const auto word = [&](std::size_t at) {
        return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                          (static_cast<std::uint8_t>(bytes[at + 1]) << 8)));
    };
    int differing = 0;
    for (std::size_t i = 0; i < map.cells.size(); ++i) {
        const std::size_t at = MapHeaderBytes + i * MapCellBytes;
        bool same = static_cast<std::uint8_t>(bytes[at]) == map.cells[i].blocked;
        for (std::size_t l = 0; l < 5; ++l)
            same = same && word(at + 1 + 2 * l) == map.cells[i].layers[l];
        differing += same ? 0 : 1;
    }
    return differing;
}

// The game server's side of a download, on its own thread, for any number of clients: a map change
// ("SCM", answered by "RMU") or the cells straight away, then each "RNT" answered with the next cell and
// the last one with "EMT". It times the download from the moment the first cell leaves it to the moment
// "DLM" arrives.
class LockstepServer {
public:
    explicit LockstepServer(const MapData& map) : map_(map)
    {
        listenFd_ = test::ListenOnLoopback(port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~LockstepServer()
    {
        stop_ = true;
        thread_.join();
        for (Peer& peer : peers_)
            ::close(peer.fd);
        ::close(listenFd_);
    }

    int Port() const { return port_; }
    int Clients() const { return clients_; }

    // Client `n` (0 for the first that connected): with a map change the client first decides that it
    // has no copy and asks for it; without, the cells start at once.
    void StartDownload(int n, bool mapChange)
    {
        std::lock_guard lock(mutex_);
        done_ = false;
        Peer& peer = peers_[static_cast<std::size_t>(n)];
        if (mapChange)
            Write(peer, "SCM1,7");
        else
            SendFirstCell(peer);
    }
    bool Done() const { return done_; }
    double LastDownloadMs() const { return lastMs_; }

private:
    struct Peer {
        int fd = -1;
        std::string partial;
        std::size_t next = 0;
    };

    static void Write(Peer& peer, const std::string& message)
    {
        std::string framed = message + Terminator;
        std::string_view rest = framed;
        while (!rest.empty()) {
            const ssize_t n = ::send(peer.fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void SendFirstCell(Peer& peer)
    {
        peer.next = 0;
        Write(peer, "SMT7-0-0");
        start_ = Clock::now();
        Write(peer, map_.texts[peer.next++]);
    }

    void Handle(Peer& peer, const std::string& message)
    {
        if (message.starts_with("RMU")) {
            SendFirstCell(peer);
        } else if (message == "RNT") {
            Write(peer, peer.next < map_.texts.size() ? map_.texts[peer.next++] : std::string("EMT1"));
        } else if (message == "DLM") {
            lastMs_ = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
            done_ = true;
        }
    }

    void Run()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
            {
                std::lock_guard lock(mutex_);
                for (const Peer& peer : peers_)
                    fds.push_back({peer.fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            std::lock_guard lock(mutex_);
            if ((fds[0].revents & POLLIN) != 0) {
                const int accepted = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted >= 0) {
                    int one = 1;
                    ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    peers_.push_back({accepted, {}, 0});
                    ++clients_;
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP)) == 0)
                    continue;
                Peer& peer = peers_[i - 1];
                char buffer[4096];
                const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    continue;
                peer.partial.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t end; (end = peer.partial.find(Terminator)) != std::string::npos;) {
                    const std::string message = peer.partial.substr(0, end);
                    peer.partial.erase(0, end + 1);
                    Handle(peer, message);
                }
            }
        }
    }

    const MapData& map_;
    std::vector<Peer> peers_;
    std::atomic<int> clients_{0};
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    Clock::time_point start_;
    std::atomic<double> lastMs_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::thread thread_;
};

// The least a client can do: a blocking socket that reads each cell text and writes "RNT", and "DLM"
// after "EMT"; it neither parses nor stores anything. Runs on its own thread until the socket closes.
class MinimalClient {
public:
    explicit MinimalClient(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address = test::LoopbackAddress(static_cast<std::uint16_t>(port));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("maptransfer: minimal client");
            std::exit(1);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~MinimalClient()
    {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int Cells() const { return cells_; }

private:
    void Run()
    {
        std::string partial;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            partial.append(buffer, static_cast<std::size_t>(n));
            std::size_t from = 0;
            for (std::size_t end; (end = partial.find(Terminator, from)) != std::string::npos; from = end + 1) {
                const std::string_view message(partial.data() + from, end - from);
                if (message.starts_with("CMT")) {
                    ++cells_;
                    ::send(fd_, "RNT\x01", 4, MSG_NOSIGNAL);
                } else if (message.starts_with("EMT")) {
                    ::send(fd_, "DLM\x01", 4, MSG_NOSIGNAL);
                }
            }
            partial.erase(0, from);
        }
    }

    int fd_ = -1;
    std::atomic<int> cells_{0};
    std::thread thread_;
};

// The client as the game runs it: its socket, framing, dispatcher and map handlers in a Qt event loop.
struct Rig {
    std::filesystem::path folder = MakeFolder();
    MapData map = MakeMap();
    test::ClientCore core{folder.string() + "/"};
    std::unique_ptr<QtSocket> socket;
    LockstepServer server{map};
    std::unique_ptr<MinimalClient> minimal;

    Rig()
    {
        std::filesystem::create_directory(folder / "Maps");
        core.settings.MapsFolder = (folder / "Maps").string() + "/";
        socket = std::make_unique<QtSocket>(core.session);
        core.connection.Socket = socket.get();
        socket->Connect("127.0.0.1", server.Port());
        WaitFor([&] { return server.Clients() == 1 && core.connection.Connected; });
        minimal = std::make_unique<MinimalClient>(server.Port());
        WaitFor([&] { return server.Clients() == 2; });
    }
    ~Rig()
    {
        minimal.reset();
        core.connection.Socket = nullptr;
        socket.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static std::filesystem::path MakeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veyra-maptransfer-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::exit(1);
        return pattern;
    }

    std::filesystem::path MapFile() const { return folder / "Maps" / "Map1.map"; }

    // The game's own way of waiting: the event loop sleeps until something arrives. The server's end of
    // a download is no event of this thread, so a slow timer wakes the loop to look.
    template <class Condition>
    static void WaitFor(Condition condition)
    {
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [] {});
        look.start(10);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "maptransfer: the loopback exchange stalled\n");
                std::exit(1);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
};

Rig* rig = nullptr;
std::vector<double> oursMs;
std::vector<double> minimalMs;

// Ours and the minimal client take turns within each iteration, so that a noisy neighbour slows both.
void BM_WholeDownloadAlternating(benchmark::State& state)
{
    for (auto _ : state) {
        std::filesystem::remove(rig->MapFile());
        rig->server.StartDownload(0, true);
        Rig::WaitFor([] { return rig->server.Done(); });
        const double ours = rig->server.LastDownloadMs();
        // Every download must have stored the map it was sent.
        if (rig->core.world->CurrentMap != 1 || StoredCellsDiffering(rig->MapFile(), rig->map) != 0) {
            state.SkipWithError("the stored map differs from the map that was sent");
            return;
        }
        const int before = rig->minimal->Cells();
        rig->server.StartDownload(1, false);
        Rig::WaitFor([] { return rig->server.Done(); });
        if (rig->minimal->Cells() - before != Cells) {
            state.SkipWithError("the minimal client did not see every cell");
            return;
        }
        oursMs.push_back(ours);
        minimalMs.push_back(rig->server.LastDownloadMs());
        state.SetIterationTime(ours / 1e3);
    }
}
BENCHMARK(BM_WholeDownloadAlternating)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Keeps the calling thread, and every thread it makes from now on, on the core it runs on.
bool PinToThisCore()
{
    const int core = ::sched_getcpu();
    if (core < 0)
        return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    return ::sched_setaffinity(0, sizeof one, &one) == 0;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace
} // namespace veyra

int main(int argc, char** argv)
{
    using namespace veyra;
    QCoreApplication app(argc, argv);
    // Every thread of the exchange on the core this one runs on: the server's and the minimal client's
    // threads are made below and inherit it. Left to the kernel, the placement differed between the two
    // clients (in one traced run the minimal client's thread was on the server's core half of the time,
    // ours a third), and a wake-up across cores costs more than either client's work on a cell, so the
    // ratio measured where the threads happened to run. On one core the wake-ups cost least and the
    // clients' own work counts most.
    cpu_set_t everyCore;
    const bool pinned = ::sched_getaffinity(0, sizeof everyCore, &everyCore) == 0 && PinToThisCore();
    Rig built;
    rig = &built;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The TLS comparison below makes threads of its own, free to run anywhere again.
    if (pinned)
        ::sched_setaffinity(0, sizeof everyCore, &everyCore);

    const double ours = Median(oursMs);
    const double minimal = Median(minimalMs);
    if (ours == 0 || minimal == 0 || oursMs.size() != minimalMs.size())
        return 1;
    std::printf("maptransfer: %d cells, every stored map checked cell by cell against what was sent\n", Cells);
    std::printf("maptransfer: whole download ours %.1f ms, minimal client %.1f ms, ratio %.2f\n", ours, minimal,
                ours / minimal);
    return PrintTlsComparison(MakeMap().texts, 15) ? 0 : 1;
}
