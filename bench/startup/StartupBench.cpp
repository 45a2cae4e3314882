// Start-up and memory of the client with the demo data. Prints
// `startup: connect dialog after X ms, resident in game Y MB`.
//
// X: the real client program, started from a fresh copy of the game folder (the demo data the build
// writes into build/game) on an X server, until its connect dialog "Connect to Veyra" is mapped on the
// screen; measured from just before the process is started, so the program's loading, the splash
// window, the settings, the main window, the wave device and the graphics index all count. The bitmap
// sheets and the first piece of music are loaded once the dialog has been painted, before the client
// handles any input; they are not in X. The median of several runs after one untimed run that warms the
// file cache.
//
// Y: the client in the world: the end-to-end harness build of the client (the same start-up, windows and
// main loop, with a player at the keys) creates a character on the demo server, downloads the first map
// and stands in the world with its characters and objects; its resident set is read from
// /proc/<pid>/statm once it has settled, the highest of several readings over a few seconds.
//
// The X server is the one in DISPLAY, or an Xvfb started here when there is none.

#include "E2eSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

constexpr const char* ConnectCaption = "Connect to Veyra";

struct Setup {
    std::vector<double> dialogCpuMs; // the client's own processor time when its dialog showed
    std::string display;
    Display* x = nullptr; // held open for the whole run
    fs::path gameFolder; // a copy of the game folder with the client in it
    fs::path home;
    std::vector<double> dialogMs;
};

Setup* setup = nullptr;

int IgnoreXErrors(Display*, XErrorEvent*)
{
    // Windows come and go while the tree is read; a window that vanished meanwhile is simply skipped.
    return 0;
}

std::string WindowTitle(Display* display, Window window)
{
    static const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    for (Atom property : {netWmName, static_cast<Atom>(XA_WM_NAME)}) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type, &format, &items,
                               &after, &value) == Success &&
            value != nullptr) {
            std::string title(reinterpret_cast<char*>(value), items);
            XFree(value);
            if (!title.empty())
                return title;
        }
    }
    return {};
}

// True when a viewable top-level window carries the caption.
bool WindowShown(Display* display, const std::string& caption)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            WindowTitle(display, children[i]) == caption)
            found = true;
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// User and system time of a process (all its threads), from /proc/<pid>/stat.
double ProcessorMs(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n == 14 || n == 15)
            ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One start of the client until its connect dialog shows; the client is ended again afterwards.
double TimeToConnectDialog()
{
    Display* display = setup->x;
    const auto start = Clock::now();
    ChildProcess client(setup->gameFolder / "veyra", {}, setup->gameFolder,
                        {{"DISPLAY", setup->display},
                         {"QT_QPA_PLATFORM", "xcb"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"HOME", setup->home.string()},
                         {"XDG_CONFIG_HOME", (setup->home / ".config").string()},
                         {"XDG_DATA_HOME", (setup->home / ".local/share").string()}});
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(30) && client.Running()) {
        if (WindowShown(display, ConnectCaption)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            setup->dialogCpuMs.push_back(ProcessorMs(client.Pid()));
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (ms < 0) {
        std::fprintf(stderr, "  client running %d after %.0f ms\n", client.Running() ? 1 : 0,
                     std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        for (const std::string& line : client.ErrorLines())
            std::fprintf(stderr, "  client: %s\n", line.c_str());
    }
    client.Signal(SIGTERM);
    client.WaitForExit(std::chrono::seconds(10));
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_ConnectDialog(benchmark::State& state)
{
    for (auto _ : state) {
        const double ms = TimeToConnectDialog();
        if (ms < 0) {
            state.SkipWithError("the connect dialog did not show");
            break;
        }
        setup->dialogMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (!setup->dialogMs.empty())
        state.counters["median_ms"] = Median(setup->dialogMs);
}
BENCHMARK(BM_ConnectDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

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
    XSetErrorHandler(IgnoreXErrors);

    ScratchFolder scratch("veyra-startup-bench");
    Setup state;
    setup = &state;
    state.home = scratch.Path() / "home";
    fs::create_directories(state.home);

    std::unique_ptr<ChildProcess> xvfb;
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        state.display = display;
    } else {
        xvfb = std::make_unique<ChildProcess>("/usr/bin/Xvfb",
                                              std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                                                                       "1024x768x24", "-nolisten", "tcp", "-noreset"},
                                              scratch.Path(), std::map<std::string, std::string>{});
        const auto number = xvfb->NextOutputLine("", std::chrono::seconds(20));
        if (!number) {
            std::fprintf(stderr, "startup: no X server (DISPLAY is empty and Xvfb did not start)\n");
            return 1;
        }
        state.display = ":" + *number;
    }

    state.x = XOpenDisplay(state.display.c_str());
    if (state.x == nullptr) {
        std::fprintf(stderr, "startup: cannot open the X display %s\n", state.display.c_str());
        return 1;
    }
    state.gameFolder = scratch.Path() / "dialog-game";
    GameFolder copy(state.gameFolder, 7777);
    // The untimed run: the file cache now holds the program, its libraries and the data.
    if (TimeToConnectDialog() < 0) {
        std::fprintf(stderr, "startup: the client's connect dialog never showed on %s\n", state.display.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    const double residentMb = ResidentInGameMb(scratch.Path() / "in-game");
    benchmark::Shutdown();
    XCloseDisplay(state.x);
    if (state.dialogMs.empty() || residentMb < 0) {
        std::fprintf(stderr, "startup: %s\n", residentMb < 0 ? "the client did not get into the world"
                                                            : "no start-up was timed");
        return 1;
    }
    std::printf("startup: connect dialog after %.0f ms, resident in game %.1f MB\n", Median(state.dialogMs),
                residentMb);
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("startup: the client had used %.0f ms of processor time when its dialog showed (load average "
                "%.1f on %u processors)\n",
                Median(state.dialogCpuMs), load, std::thread::hardware_concurrency());
    return 0;
}
