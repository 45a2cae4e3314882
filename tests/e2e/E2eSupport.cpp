/*
 * Supplies the pieces an end-to-end test puts together: a demo server child process, a recording
 * proxy between it and the client, a game folder whose settings point the client at the proxy, and
 * a Player that drives the harness client through its stdin and stdout. ChildProcess starts each
 * program and gathers its output lines on two reader threads under one mutex and condition
 * variable, and the line waits block on these. RecordingProxy forwards every byte on its own poll
 * thread and splits each direction into messages, so tests can wait for and inspect what client
 * and server said. PlayingSession::Start builds the pieces in order: server, proxy on the server's
 * port, game folder on the proxy's port, then the player. The wire helpers turn recorded message
 * lists into fields, counts and a replayed picture of the scene.
 */
#include "E2eSupport.h"

#include "LoopbackSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veyra::e2e {
namespace fs = std::filesystem;

namespace {

// Every wire message ends with this byte; the proxy splits each direction's stream at it and keeps
// only the text before it.
constexpr char Terminator = '\x01';

// Sends the whole buffer, retrying on EINTR and stopping quietly at the first other error or
// zero-byte send. MSG_NOSIGNAL makes a closed peer report an error here instead of raising SIGPIPE
// in the test process.
void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

// Every wait in this support code goes through here, so a sanitized build gets four times the
// time: for example, a 15 s answer wait becomes 60 s.
std::chrono::milliseconds Scaled(std::chrono::milliseconds wait)
{
#ifdef VEYRA_E2E_SANITIZED
    // Every process of the scene runs instrumented: several times slower than a plain build.
    return wait * 4;
#else
    return wait;
#endif
}

// Polls every 5 ms. The condition is checked before the deadline, so it runs at least once even
// with a zero wait, and it gets one last check after the deadline has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// mkdtemp replaces the six X's in place with a unique suffix and creates the folder, so two
// scratch folders with the same prefix never collide.
ScratchFolder::ScratchFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Removes the folder and everything in it, ignoring errors, so a test that leaves files behind
// still cleans up.
ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Returns the file's bytes unchanged, with no newline translation; a file that cannot be opened
// gives an empty string.
std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---------------------------------------------------------------------------------------------------------
// ChildProcess

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& arguments,
                           const fs::path& workingFolder, const std::map<std::string, std::string>& environment)
{
    // O_CLOEXEC keeps these pipe ends from leaking into other children; dup2 in the child makes
    // fresh copies without the flag, so only stdin, stdout and stderr survive execve.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // Everything the child needs is prepared before the fork: after it only async-signal-safe calls.
    std::vector<std::string> argStrings{program.string()};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child's environment is this process's own, overridden by the caller's map, where an
    // empty value removes the variable: Player passes DISPLAY "" so the client starts with no
    // DISPLAY at all.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : environment) {
        if (value.empty())
            env.erase(key);
        else
            env[key] = value;
    }
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : env)
        envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string folder = workingFolder.string();

    // In the child only dup2, chdir, execve and _exit run, which are safe between fork and exec
    // even while the reader threads of other ChildProcess objects are running.
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Exit code 126 means the working folder could not be entered and 127 means execve failed,
        // so WaitForExit tells these apart from the program's own codes.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdinFd_ = in[1];
    const int outFd = out[0];
    const int errFd = err[0];
    outReader_ = std::thread([this, outFd] { ReadStream(outFd, out_); });
    errReader_ = std::thread([this, errFd] { ReadStream(errFd, err_); });
}

// The child is killed first so its pipes close; only then do the reader threads see end of file
// and can be joined. Without the kill, a child still running would keep join waiting forever.
ChildProcess::~ChildProcess()
{
    // A zero wait only checks; a child that already ended is left alone and is not signalled.
    if (!WaitForExit(0ms)) {
        Signal(SIGKILL);
        WaitForExit(5s);
    }
    if (stdinFd_ >= 0)
        ::close(stdinFd_);
    if (outReader_.joinable())
        outReader_.join();
    if (errReader_.joinable())
        errReader_.join();
}

// Runs on its own thread per stream until end of file. Complete lines go into the shared list
// under the mutex, and every waiter is woken after each read.
void ChildProcess::ReadStream(int fd, std::vector<std::string>& lines)
{
    std::string partial;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        partial.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        // Holding the lock while splitting means a reader of the list never sees a line that is
        // half appended.
        std::lock_guard lock(mutex_);
        while ((end = partial.find('\n')) != std::string::npos) {
            lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
        changed_.notify_all();
    }
    // A last line with no newline is still kept, so output cut off by an exit is not lost.
    std::lock_guard lock(mutex_);
    if (!partial.empty())
        lines.push_back(partial);
    ::close(fd);
    changed_.notify_all();
}

// Writes the line and its newline in full, retrying on EINTR; on any other error it stops silently
// and the caller learns of it only when no answer arrives.
void ChildProcess::WriteLine(const std::string& line)
{
    const std::string bytes = line + "\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(stdinFd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::string> ChildProcess::OutputLines() const
{
    std::lock_guard lock(mutex_);
    return out_;
}

std::vector<std::string> ChildProcess::ErrorLines() const
{
    std::lock_guard lock(mutex_);
    return err_;
}

// Lines are consumed: every line read here, matching or not, advances outTaken_, so later calls
// start after it. A Player command skips any stray stdout lines before the "@@ " answer this way.
std::optional<std::string> ChildProcess::NextOutputLine(const std::string& prefix, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    const auto deadline = Clock::now() + wait;
    for (;;) {
        while (outTaken_ < out_.size()) {
            const std::string& line = out_[outTaken_++];
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
        // The list is checked once more after a timeout, so a line that arrives exactly at the
        // deadline is still returned before giving up.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && outTaken_ >= out_.size())
            return std::nullopt;
    }
}

// Unlike NextOutputLine, this consumes nothing: each wake scans all of stderr again, so a line
// found once is found again by a later call.
std::optional<std::string> ChildProcess::WaitForErrorLine(const std::string& text, std::chrono::milliseconds wait) const
{
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, wait, [&] {
        for (const std::string& line : err_)
            if (line.find(text) != std::string::npos) {
                found = line;
                return true;
            }
        return false;
    });
    return found;
}

// No signal is sent once the exit has been collected, because that process ID may already belong
// to another process.
void ChildProcess::Signal(int signal)
{
    if (pid_ > 0 && !exitCode_)
        ::kill(pid_, signal);
}

// Polls waitpid every 10 ms without blocking. The result is cached, so later calls return it at
// once; a child killed by a signal reports 128 plus the signal, for example SIGKILL (9) gives 137.
std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds wait)
{
    if (exitCode_ || pid_ <= 0)
        return exitCode_;
    const auto deadline = Clock::now() + wait;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

// Running also reaps a child that has ended, so its exit code is recorded the first time this is
// asked.
bool ChildProcess::Running()
{
    return !WaitForExit(0ms).has_value();
}

// ---------------------------------------------------------------------------------------------------------
// RecordingProxy

struct RecordingProxy::Pipe {
    // Connection numbers start at 1 and count up in accept order; the first client connection is
    // 1.
    int connection = 0;
    int clientFd = -1;
    int serverFd = -1;
    // Each string holds the bytes after the last terminator, so a message split across recv calls
    // is joined before it is recorded.
    std::string fromClient; // bytes after the last terminator, per direction
    std::string fromServer;
    bool clientOpen = true;
    bool serverOpen = true;
};

// The listening socket gets its port from ListenOnLoopback through port_. The wake pipe exists
// only so the destructor can break the poll thread out of its endless wait.
RecordingProxy::RecordingProxy(std::uint16_t serverPort) : serverPort_(serverPort)
{
    listenFd_ = test::ListenOnLoopback(port_, 8);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { Run(); });
}

// The single byte makes poll report the wake pipe, the loop breaks and closes every connection;
// only after the join are the listening and pipe descriptors closed, so the thread never uses a
// closed descriptor.
RecordingProxy::~RecordingProxy()
{
    const char stop = 'x';
    [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &stop, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void RecordingProxy::Run()
{
    std::vector<std::unique_ptr<Pipe>> pipes;
    // bytes_[1] gathers everything the client sent and bytes_[0] everything the server sent.
    // Waiters are woken after each chunk, whether or not it completed a message.
    const auto record = [this](Pipe& p, bool toServer, const char* data, std::size_t size) {
        std::string& partial = toServer ? p.fromClient : p.fromServer;
        partial.append(data, size);
        std::size_t end;
        std::lock_guard lock(mutex_);
        bytes_[toServer ? 1 : 0].append(data, size);
        while ((end = partial.find(Terminator)) != std::string::npos) {
            messages_.push_back(WireMessage{p.connection, toServer, partial.substr(0, end), Clock::now()});
            partial.erase(0, end + 1);
        }
        changed_.notify_all();
    };

    // The poll set is rebuilt every round, so connections accepted in the last round are watched
    // from the next one on.
    for (;;) {
        // Layout of the poll set: slot 0 is the wake pipe, slot 1 the listener, then two slots per
        // pipe, the client at 2 + 2i and the server at 2 + 2i + 1. A closed side gets fd -1, which
        // poll skips.
        std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const auto& p : pipes) {
            fds.push_back({p->clientOpen ? p->clientFd : -1, POLLIN, 0});
            fds.push_back({p->serverOpen ? p->serverFd : -1, POLLIN, 0});
        }
        // Any poll error other than an interrupted call ends the thread as if it had been told to
        // stop.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event on the wake pipe, even with connections still active, ends the loop at once.
        if (fds[0].revents != 0)
            break;
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(serverPort_);
                if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    ::close(server);
                    ::close(client);
                } else {
                    auto p = std::make_unique<Pipe>();
                    p->clientFd = client;
                    p->serverFd = server;
                    std::lock_guard lock(mutex_);
                    // The connection number is given under the lock, so Connections() never counts
                    // a pipe that is not yet in the list.
                    p->connection = ++connections_;
                    pipes.push_back(std::move(p));
                    changed_.notify_all();
                }
            }
        }
        // The bound on fds.size() skips a pipe pushed during this round, which has no slots in the
        // current poll set yet.
        for (std::size_t i = 0; i < pipes.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
            Pipe& p = *pipes[i];
            for (int side = 0; side < 2; ++side) {
                const pollfd& f = fds[2 + 2 * i + static_cast<std::size_t>(side)];
                if (f.fd < 0 || f.revents == 0)
                    continue;
                const bool toServer = side == 0;
                const int from = toServer ? p.clientFd : p.serverFd;
                const int to = toServer ? p.serverFd : p.clientFd;
                char buffer[16384];
                // Data is recorded before it is forwarded, so a test waiting on a message sees it
                // no later than the other side receives it. A zero or failed read half-closes the
                // other side, passing the end of stream along.
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                if (n > 0) {
                    record(p, toServer, buffer, static_cast<std::size_t>(n));
                    WriteAll(to, buffer, static_cast<std::size_t>(n));
                } else {
                    // One side closed: the other side sees the close too.
                    (toServer ? p.clientOpen : p.serverOpen) = false;
                    ::shutdown(to, SHUT_WR);
                }
            }
        }
    }
    for (const auto& p : pipes) {
        ::close(p->clientFd);
        ::close(p->serverFd);
    }
}

int RecordingProxy::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

std::vector<WireMessage> RecordingProxy::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> RecordingProxy::Sent(int connection) const
{
    std::vector<std::string> out;
    std::lock_guard lock(mutex_);
    for (const WireMessage& m : messages_)
        if (m.connection == connection && m.toServer)
            out.push_back(m.text);
    return out;
}

std::vector<std::string> RecordingProxy::Received(int connection) const
{
    std::vector<std::string> out;
    std::lock_guard lock(mutex_);
    for (const WireMessage& m : messages_)
        if (m.connection == connection && !m.toServer)
            out.push_back(m.text);
    return out;
}

std::string RecordingProxy::Bytes(bool toServer) const
{
    std::lock_guard lock(mutex_);
    return bytes_[toServer ? 1 : 0];
}

// index counts only the messages of this connection and direction, the same numbering as Sent or
// Received. Passing from = Sent(1).size() taken before an action therefore finds only messages
// sent after it, and the result indexes Sent(1) directly.
std::optional<std::size_t> RecordingProxy::WaitFor(int connection, bool toServer,
                                                   const std::function<bool(const std::string&)>& test,
                                                   std::chrono::milliseconds wait, std::size_t from) const
{
    std::unique_lock lock(mutex_);
    std::optional<std::size_t> found;
    // test runs with the proxy's lock held, so it must not call back into the proxy.
    changed_.wait_for(lock, Scaled(wait), [&] {
        std::size_t index = 0;
        for (const WireMessage& m : messages_) {
            if (m.connection != connection || m.toServer != toServer)
                continue;
            if (index >= from && test(m.text)) {
                found = index;
                return true;
            }
            ++index;
        }
        return false;
    });
    return found;
}

// ---------------------------------------------------------------------------------------------------------
// DemoServer

DemoServer::DemoServer(const fs::path& scratch, int tickMs, const std::vector<std::string>& arguments)
{
    data_ = scratch / "server";
    fs::create_directories(data_);
    fs::copy(BuildGameFolder() / "server", data_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // A copy made from a folder someone played in must not bring its players along.
    for (const char* file : {"Accounts.txt", "Server.db", "Server.db-wal", "Server.db-shm"})
        fs::remove(data_ / file);
    // Port 0 lets the server choose a free port, which it reports on stderr; this is read below so
    // parallel runs never clash.
    std::vector<std::string> all{"--port", "0", "--data", data_.string(), "--tick", std::to_string(tickMs)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<ChildProcess>(DevServerProgram(), all, scratch, std::map<std::string, std::string>{});
    const auto line = process_->WaitForErrorLine("listening on 127.0.0.1:", Scaled(20s));
    if (!line)
        throw std::runtime_error("the demo server did not start");
    static const std::regex portPattern("listening on 127\\.0\\.0\\.1:(\\d+)");
    std::smatch match;
    if (!std::regex_search(*line, match, portPattern))
        throw std::runtime_error("no port in: " + *line);
    port_ = static_cast<std::uint16_t>(std::stoi(match[1].str()));
}

DemoServer::~DemoServer()
{
    Stop();
}

// The database file and its write-ahead log are joined, so a test can look for stored text whether
// or not it has reached the main file yet.
std::string DemoServer::StoredBytes() const
{
    std::string bytes;
    for (const char* file : {"Server.db", "Server.db-wal"})
        if (fs::exists(data_ / file))
            bytes += ReadFileBytes(data_ / file);
    return bytes;
}

// SIGTERM lets the server shut down on its own; the result is its exit code, or nothing if it did
// not end in time. The ChildProcess destructor kills it later if it is still running.
std::optional<int> DemoServer::Stop()
{
    process_->Signal(SIGTERM);
    return process_->WaitForExit(Scaled(10s));
}

// ---------------------------------------------------------------------------------------------------------
// GameFolder

GameFolder::GameFolder(const fs::path& folder, std::uint16_t port, const std::string& name) : path_(folder)
{
    // Everything from the built game folder is copied except the server data and the player's own
    // files, then the harness program is added beside the client's files, and it is started from
    // there.
    const fs::path source = BuildGameFolder();
    fs::create_directories(path_);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const std::string leaf = entry.path().filename().string();
        // The player's own files start afresh: settings, stored maps, the updater's hand-over file.
        if (leaf == "server" || leaf == "Maps" || leaf == "Veyra.ini" || leaf == "Updater.ini" || leaf == "Map.dat")
            continue;
        fs::copy(entry.path(), path_ / leaf, fs::copy_options::recursive);
    }
    fs::copy_file(HarnessProgram(), path_ / HarnessProgram().filename());
    std::ofstream ini(path_ / "Veyra.ini", std::ios::binary);
    // Values are written with a space after "=", as in "Port= 4000". The client connects to this
    // port, which PlayingSession sets to the proxy's.
    ini << "[INIT]\r\nName=" << name << "\r\nPassword=\r\nPort= " << port << "\r\nNoMusic= 1\r\nNoSound= 0\r\n";
    std::ofstream map(path_ / "Map.dat", std::ios::binary);
    map << "[INIT]\r\nPath=\\Maps\\\r\nLastMap= 0\r\n";
}

// Only the first "NoMusic= 1" written by the constructor is switched; a file without it throws
// rather than leaving music off.
void GameFolder::TurnMusicOn() const
{
    const fs::path ini = path_ / "Veyra.ini";
    std::string text = ReadFileBytes(ini);
    const std::string off = "NoMusic= 1";
    const std::size_t at = text.find(off);
    if (at == std::string::npos)
        throw std::runtime_error(ini.string() + " has no " + off);
    text.replace(at, off.size(), "NoMusic= 0");
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
}

// Returns the text after "key=" in the first matching line of the section, leading spaces
// included: "Port= 4000" gives " 4000". Any line starting with "[" switches the section.
std::string IniValue(const fs::path& file, const std::string& section, const std::string& key)
{
    std::istringstream in(ReadFileBytes(file));
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            inSection = line == "[" + section + "]";
        else if (inSection && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    // A visible marker rather than an empty string, so a missing key is told apart from an empty
    // value in a failure message.
    return "<missing>";
}

std::string GameFolder::IniValue(const std::string& file, const std::string& key) const
{
    return veyra::e2e::IniValue(path_ / file, "INIT", key);
}

// ---------------------------------------------------------------------------------------------------------
// Player

Player::Player(const GameFolder& folder, const fs::path& home, const std::string& label,
               const std::map<std::string, std::string>& environment)
    : label_(label)
{
    fs::create_directories(home);
    // These defaults come first and the caller's map overrides them; empty values here remove the
    // variable from the child's environment instead of setting it empty.
    std::map<std::string, std::string> variables{
        {"QT_QPA_PLATFORM", "offscreen"},
        {"SDL_AUDIODRIVER", "dummy"},
        // No desktop session: the secret store is absent, as on a fresh machine, and nothing of the
        // tester's own session (keyring, settings) is touched.
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_RUNTIME_DIR", ""},
        {"DBUS_SESSION_BUS_ADDRESS", ""},
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""}};
    for (const auto& [name, value] : environment)
        variables[name] = value;
    process_ = std::make_unique<ChildProcess>(folder.Path() / HarnessProgram().filename(), std::vector<std::string>{},
                                              folder.Path(), variables);
    // The harness prints "@@ started" when its driver is created; reading it here also consumes
    // any output before it, so the first command's answer is the next "@@ " line.
    if (!process_->NextOutputLine("@@ started", Scaled(20s)))
        ADD_FAILURE() << label_ << ": the client did not start";
}

Player::~Player()
{
    // On failure the client's stderr is printed with the player's label, since nothing else shows
    // it to the tester.
    if (process_->Running()) {
        process_->Signal(SIGKILL);
        process_->WaitForExit(5s);
    }
    if (::testing::Test::HasFailure()) {
        for (const std::string& line : process_->ErrorLines())
            std::fprintf(stderr, "[%s stderr] %s\n", label_.c_str(), line.c_str());
    }
}

// One command, one answer. "@@ ok 1" gives "1", a bare "@@ ok" gives "", and "@@ error no control
// X" records a failure and returns "<error no control X>". Actions answer before they run, so a
// returned click has not necessarily taken effect.
std::string Player::Do(const std::string& command)
{
    if (!process_->Running()) {
        ADD_FAILURE() << label_ << ": the client has ended; cannot run: " << command;
        return "<ended>";
    }
    process_->WriteLine(command);
    const auto answer = process_->NextOutputLine("@@ ", Scaled(15s));
    if (!answer) {
        ADD_FAILURE() << label_ << ": no answer to: " << command;
        return "<no answer>";
    }
    // Six characters is the length of "@@ ok "; the text after it is the answer.
    if (answer->rfind("@@ ok", 0) == 0)
        return answer->size() > 6 ? answer->substr(6) : std::string();
    ADD_FAILURE() << label_ << ": " << command << " -> " << answer->substr(3);
    return "<" + answer->substr(3) + ">";
}

// Repeats the query every 20 ms until test accepts the answer. It gives up early once the client
// has ended. Each query goes through Do, so an error answer is also recorded as a failure.
bool Player::WaitFor(const std::string& query, const std::function<bool(const std::string&)>& test,
                     std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + Scaled(wait);
    std::string last;
    for (;;) {
        last = Do(query);
        if (test(last))
            return true;
        if (Clock::now() > deadline || !process_->Running()) {
            ADD_FAILURE() << label_ << ": waited in vain on \"" << query << "\"; last answer: " << last;
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

bool Player::WaitForText(const std::string& widget, const std::string& contains, std::chrono::milliseconds wait)
{
    return WaitFor("text " + widget, [&](const std::string& t) { return t.find(contains) != std::string::npos; }, wait);
}

bool Player::WaitVisible(const std::string& widget, bool visible, std::chrono::milliseconds wait)
{
    return WaitFor("visible " + widget, [&](const std::string& t) { return t == (visible ? "1" : "0"); }, wait);
}

// Each field is cleared before typing, so text a saved setting put there is not prepended. The
// click's outcome is not awaited; callers watch the wire or the windows for it.
void Player::LogIn(const std::string& name, const std::string& password)
{
    WaitVisible("frmCon", true, 20s);
    Do("clear frmCon/Nametxt");
    Do("type frmCon/Nametxt " + name);
    Do("clear frmCon/Passwordtxt");
    Do("type frmCon/Passwordtxt " + password);
    Do("click frmCon/Command1");
}

void Player::CreateCharacter(const std::string& name, const std::string& password, const std::string& description)
{
    WaitVisible("frmCon", true, 20s);
    Do("clear frmCon/Nametxt");
    Do("type frmCon/Nametxt " + name);
    Do("clear frmCon/Passwordtxt");
    Do("type frmCon/Passwordtxt " + password);
    Do("click frmCon/Command3");
    WaitVisible("frmNewChar", true, 10s);
    if (!description.empty())
        Do("type frmNewChar/DescTxt " + description);
    Do("click frmNewChar/Command1");
}

// Closes the main window if it shows, otherwise the connect window, as a player ending the game
// would, then returns the client's exit code or nothing if it has not ended in time.
std::optional<int> Player::Quit()
{
    if (Do("visible FrmMain") == "1")
        Do("close FrmMain");
    else
        Do("close frmCon");
    return process_->WaitForExit(Scaled(15s));
}

// ---------------------------------------------------------------------------------------------------------
// Wire helpers

std::vector<std::string> Fields(const std::string& body, char separator)
{
    // Always returns at least one field: "" gives {""}, and "a,,b" split at ',' gives {"a", "",
    // "b"}, so callers may read f[0] without a size check.
    std::vector<std::string> out;
    std::string field;
    for (const char c : body) {
        if (c == separator) {
            out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(field);
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::size_t CountPrefix(const std::vector<std::string>& messages, const std::string& prefix)
{
    std::size_t n = 0;
    for (const std::string& m : messages)
        n += StartsWith(m, prefix) ? 1 : 0;
    return n;
}

std::optional<std::string> FirstWithPrefix(const std::vector<std::string>& messages, const std::string& prefix,
                                           std::size_t from)
{
    for (std::size_t i = from; i < messages.size(); ++i)
        if (StartsWith(messages[i], prefix))
            return messages[i];
    return std::nullopt;
}

std::optional<std::string> LastWithPrefix(const std::vector<std::string>& messages, const std::string& prefix)
{
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (StartsWith(*it, prefix))
            return *it;
    return std::nullopt;
}

// Replays the received messages in order into what the client should see: the map number, the
// user's index and cell, other characters by index and objects by cell. Each message's first three
// characters are its kind and the rest is the body. Numbers go through atoi, so a field that is
// not a number counts as 0.
SceneSeen Scene(const std::vector<std::string>& received)
{
    SceneSeen scene;
    const auto number = [](const std::string& text) { return std::atoi(text.c_str()); };
    for (const std::string& m : received) {
        const std::string body = m.size() >= 3 ? m.substr(3) : std::string();
        const std::vector<std::string> f = Fields(body);
        // A map change clears every character and object, so only what was sent for the current
        // map remains.
        if (StartsWith(m, "SCM")) {
            scene.characters.clear();
            scene.objects.clear();
            scene.mapNumber = f[0];
        } else if (StartsWith(m, "SUC")) {
            // The user's cell is taken from the character list if the user's character was already
            // placed; a later SSP or SUP overrides it.
            scene.userIndex = number(body);
            if (scene.characters.count(scene.userIndex) != 0)
                scene.user = scene.characters[scene.userIndex];
        } else if ((StartsWith(m, "SSP") || StartsWith(m, "SUP")) && f.size() >= 2) {
            scene.user = {number(f[0]), number(f[1])};
            if (scene.userIndex != 0)
                scene.characters[scene.userIndex] = scene.user;
        } else if (StartsWith(m, "MAC") && f.size() >= 3) {
            // MAC carries the cell first and the index third; MOC carries the index first and the
            // cell in its third and fourth fields.
            scene.characters[number(f[2])] = {number(f[0]), number(f[1])};
        } else if (StartsWith(m, "MOC") && f.size() >= 4) {
            scene.characters[number(f[0])] = {number(f[2]), number(f[3])};
        } else if (StartsWith(m, "ERC")) {
            scene.characters.erase(number(body));
        } else if (StartsWith(m, "MOB") && f.size() >= 4) {
            scene.objects[{number(f[2]), number(f[3])}] = number(f[0]);
        } else if (StartsWith(m, "EOB") && f.size() >= 2) {
            scene.objects.erase({number(f[0]), number(f[1])});
        }
    }
    return scene;
}

std::set<Cell> OthersCells(const SceneSeen& scene)
{
    std::set<Cell> cells;
    for (const auto& [index, cell] : scene.characters)
        if (index != scene.userIndex)
            cells.insert(cell);
    return cells;
}

// The order matters: the proxy needs the server's port and the game folder needs the proxy's, so
// every client byte passes the proxy as connection 1. Extra settings are appended after the [INIT]
// section and may add sections of their own.
void PlayingSession::Start(const std::string& extraSettings)
{
    server = std::make_unique<DemoServer>(scratch.Path());
    proxy = std::make_unique<RecordingProxy>(server->Port());
    game = std::make_unique<GameFolder>(scratch.Path() / "game", proxy->Port());
    std::ofstream(game->Path() / "Veyra.ini", std::ios::binary | std::ios::app) << extraSettings;
    player = std::make_unique<Player>(*game, scratch.Path() / "home", "Cass");
    player->CreateCharacter("Cass", "secret");
    // DSM and then SUC from the server mean the character is in the world; only then is the
    // welcome box closed and the main window brought forward to take keys.
    ASSERT_TRUE(proxy->WaitFor(1, false, [](const std::string& m) { return m == "DSM"; }, 30s));
    ASSERT_TRUE(proxy->WaitFor(1, false, [](const std::string& m) { return StartsWith(m, "SUC"); }, 10s));
    player->Do("click frmMOTD/Command1");
    ASSERT_TRUE(player->WaitVisible("frmMOTD", false, 5s));
    player->Do("activate FrmMain");
    map = HexMap::FromBytes(ReadFileBytes(game->MapFile(1)));
    ASSERT_TRUE(map);
}

std::pair<int, int> ViewPixelOf(Cell user, Cell cell)
{
    // The user's cell is view column 5, row 3; odd map columns are drawn half a cell higher, and the
    // rule shifts everything by half a cell when the user's column is even.
    const int col = cell.x - user.x + 5;
    const int row = cell.y - user.y + 3;
    int y = (cell.x & 1) != 0 ? row * 50 : row * 50 + 25;
    if ((user.x & 1) == 0)
        y -= 25;
    // For example, user (10, 10) and cell (10, 8): column 5, row 1, the even cell gives y = 75,
    // the even user column takes off 25, so the pixel is (515, 54).
    return {240 + col * 50 + 25, 4 + y};
}

// Headings 1 to 6 map to the six walking keys in order; any other value falls back to "Home", the
// key of heading 1.
const char* HeadingKey(int heading)
{
    static const char* const keys[] = {"Home", "PgUp", "PgDown", "End", "Del", "Ins"};
    return heading >= 1 && heading <= 6 ? keys[heading - 1] : "Home";
}

// Holds the key only until the first new MOV reaches the proxy, then releases it, whether or not
// one came; the result indexes Sent(connection), or is empty after the five seconds (scaled).
std::optional<std::size_t> HoldStepKey(Player& player, const RecordingProxy& proxy, int connection, int heading)
{
    const std::size_t before = proxy.Sent(connection).size();
    const std::string key = HeadingKey(heading);
    player.Do("press FrmMain " + key);
    const auto sent = proxy.WaitFor(
        connection, true, [](const std::string& m) { return StartsWith(m, "MOV"); }, 5s, before);
    player.Do("release FrmMain " + key);
    return sent;
}

// The folders and programs come from paths fixed at build time, so the tests find them wherever
// they are run from.
fs::path BuildGameFolder()
{
    return VEYRA_GAME_DIR;
}

fs::path DevServerProgram()
{
    return fs::path(VEYRA_BINARY_DIR) / "tools/devserver/veyra-devserver";
}

fs::path HarnessProgram()
{
    return fs::path(VEYRA_BINARY_DIR) / "tests/e2e/veyra-e2e-client";
}

} // namespace veyra::e2e
