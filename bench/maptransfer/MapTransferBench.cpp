// A whole map download against a loopback server that answers each "RNT" with the next cell, through
// the client's real socket, framing, dispatcher and map handlers. Measured on the client: the time from
// the arrival of a "CMT" to its "RNT" written to the socket, per cell. The reference, in the same
// process over the same kind of connection: a plain round trip, the server sending a message and the
// client answering it at once without looking at it.
// Prints `maptransfer: ours X us/cell client side, loopback round trip Y us, ratio X/Y` and the time of
// the whole 2550-cell download.
#include "bench/maptransfer/TlsTransfer.h"
#include "net/Dispatcher.h"
#include "net/Protocol.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "world/World.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veyra {
namespace {

using Clock = std::chrono::steady_clock;
constexpr char Terminator = '\x01';

// The 2550 cell texts of a busy map: every cell blocked or not with three to five layers.
std::vector<std::string> MapCells()
{
    std::vector<std::string> cells;
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            std::string text = "CMT" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string((x + y) % 2) +
                               ",1" + std::to_string(1000 + x) + ",2" + std::to_string(2000 + y) + ",3" +
                               std::to_string(3000 + x * y % 97);
            if ((x + y) % 3 == 0)
                text += ",4" + std::to_string(4000 + x);
            if ((x * y) % 5 == 0)
                text += ",5" + std::to_string(5000 + y);
            cells.push_back(std::move(text));
        }
    return cells;
}

// The server's side, on its own thread: a download answered cell by cell, or a plain exchange of
// "PON" and "PNG" for the reference.
class LockstepServer {
public:
    explicit LockstepServer(std::vector<std::string> cells) : cells_(std::move(cells))
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd_, 1) != 0) {
            std::perror("maptransfer: listen");
            std::exit(1);
        }
        socklen_t length = sizeof address;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LockstepServer()
    {
        stop_ = true;
        thread_.join();
        if (clientFd_ >= 0)
            ::close(clientFd_);
        ::close(listenFd_);
    }

    int Port() const { return port_; }
    bool Connected() const { return clientFd_ >= 0; }

    // Starts a map change that the client has no copy of; done() turns true when "DLM" arrives.
    void StartDownload()
    {
        done_ = false;
        Write("SCM1,7");
    }
    // Starts `count` plain round trips.
    void StartPing(int count)
    {
        done_ = false;
        pingsLeft_ = count;
        Write("PON");
    }
    bool Done() const { return done_; }

private:
    void Write(const std::string& message)
    {
        std::string framed = message + Terminator;
        std::lock_guard lock(writeMutex_);
        std::string_view rest = framed;
        while (!rest.empty()) {
            const ssize_t n = ::send(clientFd_, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void Handle(const std::string& message)
    {
        if (message.starts_with("RMU")) {
            next_ = 0;
            Write("SMT7-0-0");
            Write(cells_[next_++]);
        } else if (message == "RNT") {
            Write(next_ < cells_.size() ? cells_[next_++] : std::string("EMT1"));
        } else if (message == "DLM") {
            done_ = true;
        } else if (message == "PNG") {
            if (--pingsLeft_ > 0)
                Write("PON");
            else
                done_ = true;
        }
    }

    void Run()
    {
        std::string partial;
        while (!stop_) {
            const int client = clientFd_;
            const int fd = client >= 0 ? client : listenFd_;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (clientFd_ < 0) {
                const int accepted = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                int one = 1;
                ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                clientFd_ = accepted;
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(clientFd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            partial.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = partial.find(Terminator)) != std::string::npos;) {
                const std::string message = partial.substr(0, end);
                partial.erase(0, end + 1);
                Handle(message);
            }
        }
    }

    std::vector<std::string> cells_;
    std::size_t next_ = 0;
    int pingsLeft_ = 0;
    int listenFd_ = -1;
    std::atomic<int> clientFd_{-1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::mutex writeMutex_;
    std::thread thread_;
};

// Sits between the socket and the protocol and times each arrival. In ping mode it answers every
// message itself with "PNG", without handing anything to the protocol.
class TimedListener : public SocketListener {
public:
    TimedListener(SocketListener& inner, SocketPort*& port) : inner_(inner), port_(port) {}

    bool ping = false;
    double cellSeconds = 0; // spent handling arrivals of cells
    int cells = 0;

    void OnSocketConnected() override { inner_.OnSocketConnected(); }
    void OnSocketError(SocketErrorKind kind, const std::string& description) override
    {
        inner_.OnSocketError(kind, description);
    }
    void OnSocketClosed() override { inner_.OnSocketClosed(); }
    void OnSocketData(std::string_view bytes) override
    {
        if (ping) {
            for (const char c : bytes)
                if (c == Terminator)
                    port_->Write("PNG\x01");
            return;
        }
        const auto start = Clock::now();
        inner_.OnSocketData(bytes);
        const auto end = Clock::now();
        if (bytes.starts_with("CMT")) {
            cellSeconds += std::chrono::duration<double>(end - start).count();
            cells += static_cast<int>(std::count(bytes.begin(), bytes.end(), Terminator));
        }
    }

private:
    SocketListener& inner_;
    SocketPort*& port_;
};

struct Rig {
    std::filesystem::path folder;
    std::unique_ptr<World> world = std::make_unique<World>();
    ProtocolState protocol;
    Settings settings;
    Connection connection;
    bool clientRunning = true;
    bool inGame = false;
    ProtocolContext context;
    std::unique_ptr<ProtocolSession> session;
    SocketPort* port = nullptr;
    std::unique_ptr<TimedListener> timed;
    std::unique_ptr<QtSocket> socket;
    LockstepServer server{MapCells()};

    Rig()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veyra-maptransfer-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::exit(1);
        folder = pattern;
        std::filesystem::create_directory(folder / "Maps");
        settings.MapsFolder = (folder / "Maps").string() + "/";
        context.connection = &connection;
        context.protocol = &protocol;
        context.settings = &settings;
        context.world = world.get();
        context.clientRunning = &clientRunning;
        context.inGame = &inGame;
        context.appFolder = folder.string() + "/";
        session = std::make_unique<ProtocolSession>(context);
        timed = std::make_unique<TimedListener>(*session, port);
        socket = std::make_unique<QtSocket>(*timed);
        port = socket.get();
        connection.Socket = socket.get();
        socket->Connect("127.0.0.1", server.Port());
        WaitFor([&] { return server.Connected() && connection.Connected; });
    }
    ~Rig()
    {
        connection.Socket = nullptr;
        socket.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    template <class Condition>
    static void WaitFor(Condition condition)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "maptransfer: the loopback exchange stalled\n");
                std::exit(1);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
};

Rig* rig = nullptr;
std::vector<double> clientUsPerCell;
std::vector<double> downloadMs;
std::vector<double> roundTripUs;
constexpr int Cells = MapWidth * MapHeight;

void BM_MapDownload(benchmark::State& state)
{
    for (auto _ : state) {
        std::filesystem::remove(std::filesystem::path(rig->settings.MapsFolder) / "Map1.map");
        rig->timed->cellSeconds = 0;
        rig->timed->cells = 0;
        const auto start = Clock::now();
        rig->server.StartDownload();
        Rig::WaitFor([] { return rig->server.Done(); });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (rig->timed->cells < Cells - 1 || rig->world->CurrentMap != 1) {
            state.SkipWithError("the download did not complete as expected");
            return;
        }
        // A cell that arrives together with the header is left out of the per-cell figure.
        clientUsPerCell.push_back(rig->timed->cellSeconds * 1e6 / rig->timed->cells);
        downloadMs.push_back(seconds * 1e3);
    }
    state.counters["client_us_per_cell"] = clientUsPerCell.back();
}

void BM_LoopbackRoundTrip(benchmark::State& state)
{
    rig->timed->ping = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        rig->server.StartPing(Cells);
        Rig::WaitFor([] { return rig->server.Done(); });
        roundTripUs.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1e6 / Cells);
    }
    rig->timed->ping = false;
    state.counters["us_per_round_trip"] = roundTripUs.back();
}

BENCHMARK(BM_MapDownload)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LoopbackRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(20);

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
    Rig built;
    rig = &built;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ours = Median(clientUsPerCell);
    const double roundTrip = Median(roundTripUs);
    if (ours == 0 || roundTrip == 0)
        return 1;
    std::printf("maptransfer: ours %.2f us/cell client side, loopback round trip %.2f us, ratio %.3f\n", ours,
                roundTrip, ours / roundTrip);
    std::printf("maptransfer: whole %d-cell download %.1f ms (%.2f us per cell exchange)\n", Cells,
                Median(downloadMs), Median(downloadMs) * 1e3 / Cells);
    return PrintTlsComparison(MapCells(), 15) ? 0 : 1;
}
