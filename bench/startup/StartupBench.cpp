// Start-up and memory of the client with the demo data. Prints
// `startup: connect dialog after X ms, input ready after Y ms, resident in game Z MB`.
//
// X and Y come from the same starts of the client: the end-to-end harness build of the client (the same
// program as `veyra`, start-up, windows and main loop, with a reader of commands on its standard input
// that idles until asked), started from a fresh copy of the game folder (the demo data the build writes
// into build/game) on an X server, measured from just before the process is started.
// X: its connect dialog "Connect to Veyra" is mapped on the screen.
// Y: the client answers the first input sent after X. Input waits until every start-up step is done:
// the bitmap sheets are read after the dialog's first paint, and the first piece of music is started
// (its synthesizer reads the sound font on a thread of its own); only then does the main loop deliver
// input, the player's keys and this command alike.
// Both are medians of several starts after one untimed start that warms the file cache.
//
// Z: the client in the world: the harness build of the client (the same start-up, windows and main
// loop, with a player at the keys) creates a character on the demo server, downloads the first map and
// stands in the world with its characters and objects; its resident set is read from /proc/<pid>/statm
// once it has settled, the highest of several readings over a few seconds.
//
// Music is on in both, as a new player has it (the test harness's game folders turn it off).
//
// The X server is the one in DISPLAY, or an Xvfb started here when there is none.

#include "E2eSupport.h"
#include "XDisplay.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veyra::e2e;
namespace fs = std::filesystem;
namespace bench = veyra::bench;

constexpr const char* ConnectCaption = "Connect to Veyra";

struct Setup {
    bench::XServer* x = nullptr;
    fs::path gameFolder; // a copy of the game folder with the client in it
    fs::path home;
    std::vector<double> dialogMs;
    std::vector<double> readyMs;
    std::vector<double> dialogCpuMs; // the client's own processor time when its dialog showed
};

Setup* setup = nullptr;

// One start of the client until its connect dialog shows and it answers input; the client is ended
// again afterwards. False when it did not get that far.
bool TimeStartUp()
{
    const auto start = Clock::now();
    ChildProcess client(setup->gameFolder / HarnessProgram().filename(), {}, setup->gameFolder,
                        {{"DISPLAY", setup->x->Name()},
                         {"QT_QPA_PLATFORM", "xcb"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"HOME", setup->home.string()},
                         {"XDG_CONFIG_HOME", (setup->home / ".config").string()},
                         {"XDG_DATA_HOME", (setup->home / ".local/share").string()}});
    const auto since = [&start] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    double shown = -1;
    double ready = -1;
    while (Clock::now() - start < std::chrono::seconds(30) && client.Running()) {
        if (setup->x->FindWindow(ConnectCaption)) {
            shown = since();
            setup->dialogCpuMs.push_back(bench::ProcessorMs(client.Pid()));
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (shown >= 0) {
        // Sent only now: the splash window's paint delivers input too, and this must not be taken for it.
        client.WriteLine("ping");
        if (client.NextOutputLine("@@ ok", std::chrono::seconds(30)))
            ready = since();
    }
    if (ready < 0) {
        std::fprintf(stderr, "  client running %d after %.0f ms, dialog %s\n", client.Running() ? 1 : 0, since(),
                     shown < 0 ? "never shown" : "shown but no answer to input");
        for (const std::string& line : client.ErrorLines())
            std::fprintf(stderr, "  client: %s\n", line.c_str());
    }
    client.Signal(SIGTERM);
    client.WaitForExit(std::chrono::seconds(10));
    if (ready < 0)
        return false;
    setup->dialogMs.push_back(shown);
    setup->readyMs.push_back(ready);
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_StartUp(benchmark::State& state)
{
    for (auto _ : state) {
        if (!TimeStartUp()) {
            state.SkipWithError("the client did not start up");
            break;
        }
        state.SetIterationTime(setup->readyMs.back() / 1000.0);
    }
    if (!setup->readyMs.empty()) {
        state.counters["dialog_ms"] = Median(setup->dialogMs);
        state.counters["ready_ms"] = Median(setup->readyMs);
    }
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

long long ResidentBytes(int pid)
{
    long long size = 0;
    long long resident = 0;
    std::ifstream("/proc/" + std::to_string(pid) + "/statm") >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The client created as a new character, in the world on the first map; its highest resident set over a
// few seconds there. -1 when it did not get into the world.
double ResidentInGameMb(const fs::path& scratch)
{
    DemoServer server(scratch);
    GameFolder game(scratch / "game", server.Port());
    game.TurnMusicOn();
    Player player(game, scratch / "home", "bench");
    player.CreateCharacter("Bench Mark", "pw1", "Counts the bytes.");
    const bool inWorld = player.WaitVisible("FrmMain", true, std::chrono::seconds(60)) &&
                         player.WaitFor("text FrmMain/MapLbl", [](const std::string& t) { return !t.empty(); },
                                        std::chrono::seconds(60));
    long long highest = -1;
    if (inWorld) {
        for (int reading = 0; reading < 10; ++reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            highest = std::max(highest, ResidentBytes(player.Process().Pid()));
        }
    }
    player.Quit();
    server.Stop();
    return highest < 0 ? -1 : static_cast<double>(highest) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);

    ScratchFolder scratch("veyra-startup-bench");
    Setup state;
    setup = &state;
    state.home = scratch.Path() / "home";
    fs::create_directories(state.home);

    bench::XServer x(scratch.Path());
    if (!x.Open()) {
        std::fprintf(stderr, "startup: %s\n", x.Error().c_str());
        return 1;
    }
    state.x = &x;
    state.gameFolder = scratch.Path() / "dialog-game";
    GameFolder copy(state.gameFolder, 7777);
    copy.TurnMusicOn();
    // The untimed run: the file cache now holds the program, its libraries and the data.
    if (!TimeStartUp()) {
        std::fprintf(stderr, "startup: the client never became ready on %s\n", x.Name().c_str());
        return 1;
    }
    state.dialogMs.clear();
    state.readyMs.clear();
    state.dialogCpuMs.clear();
    benchmark::RunSpecifiedBenchmarks();

    const double residentMb = ResidentInGameMb(scratch.Path() / "in-game");
    benchmark::Shutdown();
    if (state.readyMs.empty() || residentMb < 0) {
        std::fprintf(stderr, "startup: %s\n", residentMb < 0 ? "the client did not get into the world"
                                                            : "no start-up was timed");
        return 1;
    }
    std::printf("startup: connect dialog after %.0f ms, input ready after %.0f ms, resident in game %.1f MB\n",
                Median(state.dialogMs), Median(state.readyMs), residentMb);
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("startup: the client had used %.0f ms of processor time when its dialog showed (load average "
                "%.1f on %u processors)\n",
                Median(state.dialogCpuMs), load, std::thread::hardware_concurrency());
    return 0;
}
