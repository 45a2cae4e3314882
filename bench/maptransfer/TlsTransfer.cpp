// Two loopback servers on threads of their own answer each "RNT" with the next cell, one in plain TCP
// and one through OpenSSL with the same code around it; the client is the real socket, session and map
// handlers, once with Secure off and once with it on and the server's fingerprint pinned. Each round
// times one whole download on each (connections are made before timing); the medians are compared.
#include "bench/maptransfer/TlsTransfer.h"

#include "ClientCore.h"
#include "LoopbackSockets.h"
#include "TlsServerContext.h"

#include "devserver/Certificate.h"
#include "net/Protocol.h"
#include "net/QtSocket.h"
#include "net/ServerTrust.h"
#include "net/Session.h"
#include "shell/Ini.h"
#include "world/World.h"

#include <QCoreApplication>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace veyra {
namespace {

using Clock = std::chrono::steady_clock;
constexpr char Terminator = '\x01';

// The server side; tls == nullptr serves plain TCP. Every socket and TLS call runs on its thread; the
// main thread asks for a download through a pipe.
class LockstepPeer {
public:
    LockstepPeer(const std::vector<std::string>& cells, SSL_CTX* tls) : cells_(cells), tls_(tls)
    {
        listenFd_ = test::ListenOnLoopback(port_, 1);
        if (::pipe2(wake_, O_CLOEXEC) != 0) {
            std::perror("maptransfer-tls: pipe");
            std::exit(1);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~LockstepPeer()
    {
        stop_ = true;
        Wake();
        thread_.join();
        ::close(listenFd_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    int Port() const { return port_; }
    bool Ready() const { return ready_; }
    void StartDownload()
    {
        done_ = false;
        Wake();
    }
    bool Done() const { return done_; }

private:
    void Wake()
    {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    }
    void Write(const std::string& message)
    {
        const std::string framed = message + Terminator;
        if (ssl_ != nullptr) {
            SSL_write(ssl_, framed.data(), static_cast<int>(framed.size()));
            return;
        }
        std::string_view rest = framed;
        while (!rest.empty()) {
            const ssize_t n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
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
        }
    }
    void Run()
    {
        fd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (tls_ != nullptr) {
            ssl_ = SSL_new(tls_);
            SSL_set_fd(ssl_, fd_);
            if (SSL_accept(ssl_) != 1) {
                ERR_print_errors_fp(stderr);
                return;
            }
        }
        ready_ = true;
        std::string partial;
        char buffer[16384];
        while (!stop_) {
            // Bytes OpenSSL has already taken from the socket wait in it, not in the socket.
            if (ssl_ == nullptr || SSL_has_pending(ssl_) == 0) {
                pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
                if (::poll(fds, 2, -1) <= 0)
                    continue;
                if (fds[0].revents != 0) {
                    char byte;
                    [[maybe_unused]] const ssize_t n = ::read(wake_[0], &byte, 1);
                    if (!stop_)
                        Write("SCM1,7");
                    continue;
                }
            }
            const int n = ssl_ != nullptr ? SSL_read(ssl_, buffer, sizeof buffer)
                                          : static_cast<int>(::recv(fd_, buffer, sizeof buffer, 0));
            if (n <= 0)
                break;
            partial.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = partial.find(Terminator)) != std::string::npos;) {
                const std::string message = partial.substr(0, end);
                partial.erase(0, end + 1);
                Handle(message);
            }
        }
        if (ssl_ != nullptr)
            SSL_free(ssl_);
        ::close(fd_);
    }

    const std::vector<std::string>& cells_;
    SSL_CTX* tls_;
    SSL* ssl_ = nullptr;
    int listenFd_ = -1;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::size_t next_ = 0;
    std::atomic<bool> ready_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FixedTrust : public ServerTrust {
public:
    FixedTrust(bool secure, std::string pin) : secure_(secure), pin_(std::move(pin)) {}
    bool Secure() const override { return secure_; }
    std::string PinnedFingerprint() const override { return pin_; }
    bool AskToTrust(const std::string&, int, const std::string&) override { return false; }
    void Pin(const std::string&) override {}

private:
    bool secure_;
    std::string pin_;
};

template <class Condition>
bool Pump(Condition condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// One client with its own maps folder, connected to one peer.
struct Client {
    std::filesystem::path folder;
    test::ClientCore core;
    FixedTrust trust;
    std::unique_ptr<QtSocket> socket;

    Client(const std::string& name, bool secure, const std::string& pin)
        : folder(std::filesystem::temp_directory_path() / ("veyra-maptransfer-" + name + std::to_string(::getpid()))),
          core(folder.string() + "/"), trust(secure, pin)
    {
        std::filesystem::create_directories(folder / "Maps");
        core.settings.MapsFolder = (folder / "Maps").string() + "/";
        socket = std::make_unique<QtSocket>(core.session, &trust);
        core.connection.Socket = socket.get();
    }
    ~Client()
    {
        core.connection.Socket = nullptr;
        socket.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string MapFile() const { return core.settings.MapsFolder + "Map1.map"; }

    // One whole download in milliseconds; negative when it did not complete.
    double Download(LockstepPeer& peer)
    {
        std::filesystem::remove(MapFile());
        core.world->CurrentMap = 0;
        const auto start = Clock::now();
        peer.StartDownload();
        if (!Pump([&] { return peer.Done(); }) || core.world->CurrentMap != 1)
            return -1;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

bool PrintTlsComparison(const std::vector<std::string>& cells, int rounds)
{
    std::string error;
    const auto pair = devserver::MakeCertificate({}, error);
    const auto fingerprint = pair ? devserver::CertificateFingerprint(pair->certificate) : std::nullopt;
    const test::ServerContext server = pair ? test::MakeServerContext(*pair) : test::ServerContext{};
    if (!fingerprint || !server) {
        std::fprintf(stderr, "maptransfer-tls: no server certificate: %s\n", error.c_str());
        return false;
    }
    // A record's header and body in one read, as the plain server takes a message in one: both
    // servers then make the same system calls, and what differs is the client's TLS.
    SSL_CTX_set_read_ahead(server.get(), 1);

    LockstepPeer plainPeer(cells, nullptr);
    LockstepPeer tlsPeer(cells, server.get());
    Client plain("plain", false, "");
    Client tls("tls", true, *fingerprint);
    plain.socket->Connect("127.0.0.1", plainPeer.Port());
    tls.socket->Connect("127.0.0.1", tlsPeer.Port());
    if (!Pump([&] { return plain.core.connection.Connected && tls.core.connection.Connected && tlsPeer.Ready(); }) ||
        tls.socket->Encryption().empty()) {
        std::fprintf(stderr, "maptransfer-tls: could not connect\n");
        return false;
    }

    // Both store the same map before anything is timed.
    std::string plainMap, tlsMap;
    if (plain.Download(plainPeer) < 0 || tls.Download(tlsPeer) < 0 || !ReadWholeFile(plain.MapFile(), plainMap) ||
        !ReadWholeFile(tls.MapFile(), tlsMap) || plainMap != tlsMap || plainMap.empty()) {
        std::fprintf(stderr, "maptransfer-tls: the two downloads differ\n");
        return false;
    }
    std::vector<double> plainMs, tlsMs;
    for (int i = 0; i < rounds; ++i) {
        // Alternate which goes first, so neither always runs on a warmer machine.
        const bool tlsFirst = (i & 1) != 0;
        const double a = tlsFirst ? tls.Download(tlsPeer) : plain.Download(plainPeer);
        const double b = tlsFirst ? plain.Download(plainPeer) : tls.Download(tlsPeer);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "maptransfer-tls: a download stalled\n");
            return false;
        }
        tlsMs.push_back(tlsFirst ? a : b);
        plainMs.push_back(tlsFirst ? b : a);
    }
    const double t = Median(tlsMs);
    const double p = Median(plainMs);
    std::printf("maptransfer-tls: tls %.1f ms, plain %.1f ms, ratio %.3f (%s, median of %d whole %zu-cell downloads)\n",
                t, p, t / p, tls.socket->Encryption().c_str(), rounds, cells.size());
    return true;
}

} // namespace veyra
