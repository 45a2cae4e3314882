// The demo server under load. Prints
// `serverload: players 200, echo p99 idle X ms, during a login storm Y ms, ratio Z`.
//
// The real server program on loopback, on a copy of the demo data. 200 scripted players log in and stay:
// each takes a step about every two seconds and says something about every ten, all on the start map,
// so every step and line goes to every one of them. One more player, the probe, says a numbered line
// every 100 ms and times its own echo. X: the 99th percentile of the probe's echo times over five seconds
// of that traffic. Y: the same while 50 new characters are made at once (each password is hashed with the
// slow, memory-hard function), from the moment they connect until the last of them stands in the world.
// Z = Y / X: what a login storm costs a player already in the world. The numbers of players, the times and
// every wait are bounded; a run that cannot finish says why and fails.

#include "E2eSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace veyra::e2e;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Players = 200;
constexpr int Storm = 50;
constexpr char Terminator = '\x01';
constexpr auto IdleMeasure = 5s;
constexpr auto ProbeEvery = 100ms;
constexpr auto SetupLimit = 300s; // logging in 200 players hashes 200 passwords
constexpr auto StormLimit = 120s;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// One scripted player on a non-blocking socket.
struct Peer {
    std::string name;
    int fd = -1;
    std::string in;
    std::string out;
    bool inWorld = false;
    bool closed = false;
    Clock::time_point nextStep;
    Clock::time_point nextTalk;

    ~Peer()
    {
        if (fd >= 0)
            close(fd);
    }
    void Send(const std::string& text)
    {
        out += text;
        out += Terminator;
    }
};

std::unique_ptr<Peer> Connect(std::uint16_t port, const std::string& name)
{
    auto p = std::make_unique<Peer>();
    p->name = name;
    p->fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (p->fd < 0 || connect(p->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return nullptr;
    const int one = 1;
    setsockopt(p->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(p->fd, F_SETFL, fcntl(p->fd, F_GETFL) | O_NONBLOCK);
    return p;
}

class Crowd {
public:
    std::vector<std::unique_ptr<Peer>> peers;
    // Called for every message a peer receives.
    std::function<void(Peer&, const std::string&)> onMessage;

    // One round of the loop: writes what is waiting, reads what arrived, for up to the given time.
    void Pump(std::chrono::milliseconds wait)
    {
        std::vector<pollfd> fds;
        for (auto& p : peers)
            fds.push_back({p->fd, static_cast<short>(POLLIN | (p->out.empty() ? 0 : POLLOUT)), 0});
        if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0)
            return;
        char buffer[65536];
        for (std::size_t i = 0; i < peers.size(); ++i) {
            Peer& p = *peers[i];
            if ((fds[i].revents & POLLOUT) && !p.out.empty()) {
                const ssize_t n = write(p.fd, p.out.data(), p.out.size());
                if (n > 0)
                    p.out.erase(0, static_cast<std::size_t>(n));
            }
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            for (;;) {
                const ssize_t n = read(p.fd, buffer, sizeof buffer);
                if (n == 0)
                    p.closed = true;
                if (n <= 0)
                    break;
                p.in.append(buffer, static_cast<std::size_t>(n));
            }
            std::size_t start = 0, end;
            while ((end = p.in.find(Terminator, start)) != std::string::npos) {
                onMessage(p, p.in.substr(start, end - start));
                start = end + 1;
            }
            p.in.erase(0, start);
        }
    }
};

double Percentile99(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const std::size_t at = static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

} // namespace

int main()
{
    ScratchFolder scratch;
    // A limit of logins per address would refuse a storm from one machine; the server's other limits
    // stay as they are shipped.
    DemoServer server(scratch.Path(), 1000, {"--login-attempts", "100000"});
    const std::string version = VEYRA_VERSION;
    std::mt19937 random(7);

    Crowd crowd;
    std::map<std::string, Clock::time_point> probeSent;
    std::vector<double>* samples = nullptr;
    std::vector<double> idle, storm;
    int stormInWorld = 0;
    crowd.onMessage = [&](Peer& p, const std::string& m) {
        if (m.rfind("SCM", 0) == 0)
            p.Send("DLM"); // the demo maps are the client's own stored copies
        else if (m.rfind("SUC", 0) == 0 && !p.inWorld) {
            p.inWorld = true;
            if (p.name[0] == 'S')
                ++stormInWorld;
        } else if (m.rfind("!", 0) == 0)
            std::fprintf(stderr, "serverload: %s was told: %s\n", p.name.c_str(), m.c_str());
        else if (p.name == "Probe" && m.rfind("@Probe: ping ", 0) == 0) {
            const std::string key = m.substr(13, m.find('~') - 13);
            const auto it = probeSent.find(key);
            if (it != probeSent.end()) {
                if (samples)
                    samples->push_back(Ms(Clock::now() - it->second));
                probeSent.erase(it);
            }
        }
    };

    // Everyone makes a character and enters the world; nothing is measured yet.
    const auto setupStart = Clock::now();
    // A new character of the given name and body choice, connecting now.
    const auto join = [&](const std::string& name, int race) {
        auto p = Connect(server.Port(), name);
        if (!p)
            return false;
        p->Send("(NTGH29 " + name + ",secret," + std::to_string(race) + ",," + version);
        crowd.peers.push_back(std::move(p));
        return true;
    };
    for (int i = 0; i < Players; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", i + 1);
        if (!join(name, 1 + i % 4)) {
            std::fprintf(stderr, "serverload: cannot connect\n");
            return 1;
        }
    }
    if (!join("Probe", 1)) {
        std::fprintf(stderr, "serverload: cannot connect\n");
        return 1;
    }
    Peer* probePeer = crowd.peers.back().get();
    const auto everyoneIn = [&] {
        return std::all_of(crowd.peers.begin(), crowd.peers.end(), [](const auto& p) { return p->inWorld; });
    };
    while (!everyoneIn()) {
        crowd.Pump(50ms);
        if (Clock::now() - setupStart > SetupLimit) {
            std::fprintf(stderr, "serverload: the players did not all get into the world in time\n");
            return 1;
        }
    }
    std::fprintf(stderr, "serverload: %d players in the world after %.1f s\n", Players + 1,
                 Ms(Clock::now() - setupStart) / 1000);

    // The traffic of the crowd and the probe's pings, for as long as the phase lasts.
    int ping = 0;
    auto nextPing = Clock::now();
    const auto now0 = Clock::now();
    for (auto& p : crowd.peers) {
        p->nextStep = now0 + std::chrono::milliseconds(random() % 2000);
        p->nextTalk = now0 + std::chrono::milliseconds(random() % 10000);
    }
    const auto drive = [&] {
        const auto now = Clock::now();
        for (auto& p : crowd.peers) {
            if (!p->inWorld || p.get() == probePeer || p->name[0] == 'S')
                continue;
            if (now >= p->nextStep) {
                p->Send("MOV" + std::to_string(1 + random() % 6));
                p->nextStep = now + 2s;
            }
            if (now >= p->nextTalk) {
                p->Send(";Nice weather on the plain today.");
                p->nextTalk = now + 10s;
            }
        }
        if (now >= nextPing) {
            const std::string key = std::to_string(++ping);
            probePeer->Send(";ping " + key);
            probeSent[key] = now;
            nextPing = now + ProbeEvery;
        }
        crowd.Pump(5ms);
    };

    // Settle for a second, then measure the idle echo.
    for (const auto until = Clock::now() + 1s; Clock::now() < until;)
        drive();
    samples = &idle;
    for (const auto until = Clock::now() + IdleMeasure; Clock::now() < until;)
        drive();

    // The storm: 50 new characters at once, measured until the last stands in the world.
    samples = &storm;
    const auto stormStart = Clock::now();
    for (int i = 0; i < Storm; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%02d", i + 1);
        if (!join(name, 2)) {
            std::fprintf(stderr, "serverload: cannot connect\n");
            return 1;
        }
    }
    while (stormInWorld < Storm) {
        drive();
        if (Clock::now() - stormStart > StormLimit) {
            std::fprintf(stderr, "serverload: only %d of %d new characters got into the world in time\n",
                         stormInWorld, Storm);
            return 1;
        }
    }
    samples = nullptr;
    const auto stormEnd = Clock::now();
    const double stormSeconds = Ms(stormEnd - stormStart) / 1000;
    // A ping still unanswered took at least its age so far: left out, the slowest echoes would not count.
    const double lost = static_cast<double>(probeSent.size());
    for (const auto& [key, sent] : probeSent)
        storm.push_back(Ms(stormEnd - sent));

    const double x = Percentile99(idle);
    const double y = Percentile99(storm);
    const double worst = storm.empty() ? -1 : *std::max_element(storm.begin(), storm.end());
    std::fprintf(stderr,
                 "serverload: %zu idle and %zu storm echoes; the storm took %.1f s; slowest echo %.1f ms; "
                 "%.0f pings unanswered at the end (counted with their age then)\n",
                 idle.size(), storm.size(), stormSeconds, worst, lost);
    if (idle.empty() || storm.empty()) {
        std::fprintf(stderr, "serverload: no echoes measured\n");
        return 1;
    }
    std::printf("serverload: players %d, echo p99 idle %.1f ms, during a login storm %.1f ms, ratio %.2f\n", Players,
                x, y, y / x);
    return 0;
}
