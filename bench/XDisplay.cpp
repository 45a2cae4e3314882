/*
 * Connects benchmarks to an X server, either the one DISPLAY names or an Xvfb child whose display
 * number is read from its first output line. It then finds viewable top-level windows by title and
 * reads a process's processor time from /proc. The error handler that ignores everything is
 * installed before the connection opens, so requests on windows that vanished fail quietly instead
 * of ending the program.
 */
#include "XDisplay.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace veyra::bench {
namespace {

int IgnoreXErrors(Display*, XErrorEvent*)
{
    // Windows come and go while the tree is read; a window that vanished meanwhile is simply skipped.
    return 0;
}

std::string WindowTitle(Display* display, Window window)
{
    // Interned once, on the first call's connection.
    static const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    // _NET_WM_NAME is tried first; WM_NAME only when that is absent or empty.
    for (Atom property : {netWmName, static_cast<Atom>(XA_WM_NAME)}) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        // The length is in 32-bit units: at most 1024 bytes of the title are read.
        if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type, &format, &items,
                               &after, &value) == Success &&
            value != nullptr) {
            // For an 8-bit property, items counts bytes.
            std::string title(reinterpret_cast<char*>(value), items);
            XFree(value);
            if (!title.empty())
                return title;
        }
    }
    return {};
}

} // namespace

XServer::XServer(const std::filesystem::path& scratch)
{
    XSetErrorHandler(IgnoreXErrors);
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        name_ = display;
    } else {
        // -displayfd 1 makes Xvfb write its display number to its standard output once it accepts
        // clients; -noreset keeps it up when the last client leaves.
        xvfb_ = std::make_unique<e2e::ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
            scratch, std::map<std::string, std::string>{});
        const auto number = xvfb_->NextOutputLine("", std::chrono::seconds(20));
        // display_ stays nullptr, so Open() answers false and Error() holds this text.
        if (!number) {
            error_ = "no X server (DISPLAY is empty and Xvfb did not start)";
            return;
        }
        // A written "1" gives the name ":1".
        name_ = ":" + *number;
    }
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr)
        error_ = "cannot open the X display " + name_;
}

XServer::~XServer()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

std::optional<Window> XServer::FindWindow(const std::string& caption) const
{
    Window root = DefaultRootWindow(display_);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are listed, so only top-level windows can match; root is
    // overwritten with the same root.
    if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<Window> found;
    // The scan stops at the first match, in the order XQueryTree lists them: bottom of the stack
    // first.
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            WindowTitle(display_, children[i]) == caption)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

double ProcessorMs(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last parenthesis is searched for, since the command name may itself contain one.
    const std::size_t name = text.rfind(')');
    if (name == std::string::npos)
        return 0;
    // Fields after the command name, which is in parentheses and may hold blanks: utime is the 14th and
    // stime the 15th of the line.
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    double ticks = 0;
    // Counting starts at 3: the text after ") " begins with the state, the line's third field.
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n == 14 || n == 15)
            ticks += std::stod(field);
    // Ticks to milliseconds: 250 ticks at 100 ticks per second give 2500 ms.
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace veyra::bench
