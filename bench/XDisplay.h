#pragma once
// What the benchmarks that put the real client on an X server share: the server itself (the one in
// DISPLAY, or an Xvfb of their own), finding the client's windows by their captions, and reading the
// client's processor time from the outside.
#include "E2eSupport.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

namespace veyra::bench {

// The X server a benchmark runs the client on, held open for the whole run.
class XServer {
public:
    // Takes DISPLAY when it names a server, else starts an Xvfb (1024 x 768, 24 bits) in the folder.
    // Check Open() afterwards; Error() tells why not.
    explicit XServer(const std::filesystem::path& scratch);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Open() const { return display_ != nullptr; }
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; } // ":1"
    Display* Connection() const { return display_; }

    // The viewable top-level window with this caption, if there is one now.
    std::optional<Window> FindWindow(const std::string& caption) const;

private:
    std::unique_ptr<e2e::ChildProcess> xvfb_;
    std::string name_;
    std::string error_;
    Display* display_ = nullptr;
};

// User and system time of a process, all its threads (ended ones too), in milliseconds, from
// /proc/<pid>/stat: counted in the kernel's clock ticks, 10 ms on most systems.
double ProcessorMs(int pid);

} // namespace veyra::bench
