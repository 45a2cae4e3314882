#pragma once
// The pieces every end-to-end test puts together: a child process with captured output, the demo server
// on a copy of its data, a recording TCP proxy between client and server, a game folder copied per test,
// and the client driven through the test harness program (the real client with a player at the keys).
#include "HexMap.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace veyra::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait of the e2e set goes through here: sanitizer builds get longer waits.
std::chrono::milliseconds Scaled(std::chrono::milliseconds wait);

// Polls the condition every few milliseconds; false when it still fails after the wait.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait);

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "veyra-e2e");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);

// A child process with its standard streams on pipes; stdout and stderr are collected line by line on
// threads of their own, so a chatty child never blocks.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingFolder, const std::map<std::string, std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int Pid() const { return pid_; }
    void WriteLine(const std::string& line);

    std::vector<std::string> OutputLines() const;
    std::vector<std::string> ErrorLines() const;
    // Takes the next stdout line that begins with prefix (lines before it are kept but skipped).
    std::optional<std::string> NextOutputLine(const std::string& prefix, std::chrono::milliseconds wait);
    // Waits for a stderr line holding the text; returns it.
    std::optional<std::string> WaitForErrorLine(const std::string& text, std::chrono::milliseconds wait) const;

    void Signal(int signal);
    // The exit code once the process has ended (128 + n for a signal); nullopt while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds wait);
    bool Running();

private:
    void ReadStream(int fd, std::vector<std::string>& lines);

    int pid_ = -1;
    int stdinFd_ = -1;
    std::optional<int> exitCode_;
    std::thread outReader_;
    std::thread errReader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> out_;
    std::vector<std::string> err_;
    std::size_t outTaken_ = 0;
};

// One message of the game protocol as it crossed the proxy (terminator removed).
struct WireMessage {
    int connection = 0; // 1 for the first client that connected through the proxy, 2 for the next, ...
    bool toServer = false;
    std::string text;
    Clock::time_point when;
};

// A TCP proxy on 127.0.0.1 that forwards every client to the server port and records both directions,
// cut at the message terminator. Runs on its own thread.
class RecordingProxy {
public:
    explicit RecordingProxy(std::uint16_t serverPort);
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    std::uint16_t Port() const { return port_; }
    int Connections() const;
    std::vector<WireMessage> Messages() const;
    // The messages of one connection in one direction.
    std::vector<std::string> Sent(int connection) const;     // client to server
    std::vector<std::string> Received(int connection) const; // server to client
    // Every byte of every connection in one direction, as it crossed.
    std::string Bytes(bool toServer) const;

    // Waits until some message of that connection and direction satisfies the test; returns its index
    // in that direction's list.
    std::optional<std::size_t> WaitFor(int connection, bool toServer, const std::function<bool(const std::string&)>& test,
                                       std::chrono::milliseconds wait, std::size_t from = 0) const;

private:
    struct Pipe;
    void Run();

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t serverPort_ = 0;
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<WireMessage> messages_;
    std::string bytes_[2]; // to the client, to the server
    int connections_ = 0;
};

// The demo server on a copy of the build's server data (World.ini and the maps), on a free port; extra
// arguments go to the program as they are.
class DemoServer {
public:
    // arguments: more of the server's options ("--tls").
    explicit DemoServer(const std::filesystem::path& scratch, int tickMs = 1000,
                        const std::vector<std::string>& arguments = {});
    ~DemoServer();

    std::uint16_t Port() const { return port_; }
    const std::filesystem::path& DataFolder() const { return data_; }
    ChildProcess& Process() { return *process_; }
    std::vector<std::string> Log() const { return process_->ErrorLines(); }
    // SIGTERM and the exit code (the server saves every player first).
    std::optional<int> Stop();
    // The bytes of the database file and its write-ahead log together: what the server has stored.
    std::string StoredBytes() const;

private:
    std::filesystem::path data_;
    std::unique_ptr<ChildProcess> process_;
    std::uint16_t port_ = 0;
};

// The value of a key in one section of an INI file exactly as written after the "=" (blanks kept, since
// the client's own files are checked to the character), or "<missing>".
std::string IniValue(const std::filesystem::path& file, const std::string& section, const std::string& key);

// A copy of the game folder (binary, data, no server data) with its own Veyra.ini, plus the harness
// program beside the client so that it starts from the same folder.
class GameFolder {
public:
    // port: the Port= value in Veyra.ini; name: the Name= value.
    GameFolder(const std::filesystem::path& folder, std::uint16_t port, const std::string& name = "");
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path MapFile(int map) const { return path_ / "Maps" / ("Map" + std::to_string(map) + ".map"); }
    // A key of the [INIT] section of one of the folder's files.
    std::string IniValue(const std::string& file, const std::string& key) const;
    // The folder starts with the music off, which keeps tests quiet; the benchmarks play as a new player
    // does, with it on.
    void TurnMusicOn() const;

private:
    std::filesystem::path path_;
};

// The client, started by the harness from a game folder and driven line by line (see ClientHarness.cpp
// for the commands). Every command is answered; a failed command fails the calling test.
class Player {
public:
    // environment: variables set for the client on top of (or instead of) the harness's own, for example
    // an X display in place of the offscreen platform.
    Player(const GameFolder& folder, const std::filesystem::path& home, const std::string& label,
           const std::map<std::string, std::string>& environment = {});
    ~Player();

    // Sends one command and returns the text after "ok " (or the error, which is also recorded as a
    // test failure).
    std::string Do(const std::string& command);
    bool WaitFor(const std::string& query, const std::function<bool(const std::string&)>& test,
                 std::chrono::milliseconds wait);
    bool WaitForText(const std::string& widget, const std::string& contains, std::chrono::milliseconds wait);
    bool WaitVisible(const std::string& widget, bool visible, std::chrono::milliseconds wait);
    std::string Text(const std::string& widget) { return Do("text " + widget); }
    bool Visible(const std::string& widget) { return Do("visible " + widget) == "1"; }

    // The connect dialog: name, password, Connect.
    void LogIn(const std::string& name, const std::string& password);
    // The connect dialog, New Character, and the creation window's Connect with its first choices.
    void CreateCharacter(const std::string& name, const std::string& password, const std::string& description = "");
    // Ends the client as a player does (closing the main window or, before that, the dialog).
    std::optional<int> Quit();
    ChildProcess& Process() { return *process_; }
    const std::string& Label() const { return label_; }

private:
    std::string label_;
    std::unique_ptr<ChildProcess> process_;
};

// Reading the wire: a message's body after its code, split at a separator.
std::vector<std::string> Fields(const std::string& body, char separator = ',');
bool StartsWith(const std::string& text, const std::string& prefix);
// How many of the messages start with the prefix.
std::size_t CountPrefix(const std::vector<std::string>& messages, const std::string& prefix);
std::optional<std::string> FirstWithPrefix(const std::vector<std::string>& messages, const std::string& prefix,
                                           std::size_t from = 0);
std::optional<std::string> LastWithPrefix(const std::vector<std::string>& messages, const std::string& prefix);

// The scene as one client has been told it: its own character, where everyone stands, what lies on the
// ground. Rebuilt from the server's messages in order (a map change starts afresh).
struct SceneSeen {
    int userIndex = 0;
    Cell user;
    std::map<int, Cell> characters; // index -> cell
    std::map<Cell, int> objects;    // cell -> Grh
    std::string mapNumber;
};
SceneSeen Scene(const std::vector<std::string>& received);
// The cells of everyone but the user.
std::set<Cell> OthersCells(const SceneSeen& scene);

// One player in play on the first map: the demo server, the recording proxy between it and a game folder,
// and the client in it with the character "Cass" made, the message of the day closed and the main window
// active. extraSettings is added to the game folder's Veyra.ini before the client starts. Called from a
// test's SetUp inside ASSERT_NO_FATAL_FAILURE.
struct PlayingSession {
    void Start(const std::string& extraSettings = "");

    ScratchFolder scratch;
    std::unique_ptr<DemoServer> server;
    std::unique_ptr<RecordingProxy> proxy;
    std::unique_ptr<GameFolder> game;
    std::unique_ptr<Player> player;
    std::optional<HexMap> map;
};

// One step as a player takes it: holds the heading's key in the main window until the client sends the
// step, then lets go. Returns the index of that "MOV" among the connection's sent messages.
std::optional<std::size_t> HoldStepKey(Player& player, const RecordingProxy& proxy, int connection, int heading);
// The point of the main window's client area that the map click rule turns into the cell, for a user
// standing on user (the view shows 11 columns and 7 rows around the user).
std::pair<int, int> ViewPixelOf(Cell user, Cell cell);

// The key of a heading: Home, PgUp, PgDown, End, Del, Ins.
const char* HeadingKey(int heading);

// Where the build put its programs and data.
std::filesystem::path BuildGameFolder();
std::filesystem::path DevServerProgram();
std::filesystem::path HarnessProgram();

} // namespace veyra::e2e
