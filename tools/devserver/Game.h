#pragma once
// The demo game itself, without sockets: each connection is a number, each complete command text is fed
// in with Receive, and everything to send (and which connections to close) is collected until
// TakeOutput. The game is the authority: it checks every command against its own world and ignores what
// is not allowed.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Accounts.h"
#include "devserver/Database.h"
#include "devserver/WorkerPool.h"
#include "devserver/WorldData.h"
#include "shell/Random.h"

namespace veyra::devserver {

using ConnId = std::uint32_t;

struct Output {
    ConnId conn = 0;
    std::string text; // without the terminator
    bool close = false; // close the connection once everything before has been sent
};

inline constexpr int MaxCharacters = 10000;
inline constexpr int MaxStack = 99;            // a player holds at most this many of one object
inline constexpr int MaxGroundStack = 30000;
inline constexpr int TradeDistance = 3;        // steps between a player and a merchant who trade
inline constexpr int DownloadWindow = 64;      // map cells sent ahead of the client's acknowledgements
inline constexpr std::int32_t StartCredits = 500;

struct GameOptions {
    // When set, every player is told after login to run the updater with this address and notice.
    std::string updateUrl;
    std::string updateNotice;
    // Milliseconds; the wall clock unless a test sets its own. Ground objects come back by it, also
    // across restarts.
    std::function<std::int64_t()> clock;
    int idleMinutes = 30;             // in the world without a command for this long: closed
    int loginTimeoutMs = 30000;       // connected without logging in for this long: closed
    int loginAttemptsPerMinute = 5;   // logins and new characters per address and name; more are refused
    int commandsPerSecond = 30;       // per connection; more are ignored (map download answers aside)
    int positionSaveMs = 5000;        // how often moved players' positions are written
    int hashThreads = 0;              // password hashing, off the event thread; 0: one per processor but one
};

class Game {
public:
    Game(WorldDef world, Database& db, RandomSource random, LogFn log, GameOptions options = {});
    ~Game();

    // address: the peer's address, for the login attempt limit.
    void Connect(ConnId conn, const std::string& address = {});
    void Disconnect(ConnId conn);
    void Receive(ConnId conn, std::string_view message);
    // Called about once a second: wandering characters walk, sitting players recover, ground objects come
    // back, positions are written, and connections past their time limits are closed.
    void Tick();
    // Writes every online player's state to the database.
    void SaveAll();
    // Password checks finish on the worker threads; their results are applied here, on the event thread.
    // The wake function (called on a worker) asks the event loop to call RunCompletedWork.
    void SetWake(std::function<void()> wake) { workers_->SetWake(std::move(wake)); }
    void RunCompletedWork() { workers_->RunCompleted(); }
    // Waits for every password check in progress and applies the results (tests, shutdown).
    void FinishPendingWork() { workers_->Drain(); }
    // Tells every player that the server stops, then saves them all.
    void Shutdown();
    std::vector<Output> TakeOutput();

    // Views for the log and for tests.
    struct CharacterView {
        int index = 0;
        std::string name;
        int map = 0;
        Cell at;
        int heading = 0;
    };
    std::optional<CharacterView> CharacterAt(int map, Cell at) const;
    std::optional<CharacterView> CharacterByName(std::string_view name) const;
    // The live account of a player who is online.
    const Account* OnlinePlayer(std::string_view name) const;
    struct GroundView {
        int obj = 0;
        int amount = 0;
    };
    std::optional<GroundView> GroundAt(int map, Cell at) const;
    int MerchantStock(std::size_t merchant, std::size_t entry) const;
    std::size_t SessionCount() const { return sessions_.size(); }
    const WorldDef& World() const { return world_; }

private:
    // Checking: a password is being hashed or verified on a worker.
    enum class Phase { Login, Checking, Closing, Loading, Downloading, InWorld };
    enum class Kind { Player, Npc, Merchant };

    struct Character {
        int index = 0;
        Kind kind = Kind::Npc;
        std::string name;
        std::int16_t body = 1;
        std::string colour;
        int map = 0;
        Cell at;
        int heading = 4;
        bool wander = false;
        Cell home;
        std::size_t merchant = 0;
        ConnId conn = 0;
    };

    struct Merchant {
        std::string name;
        int charIndex = 0;
        std::vector<GoodsDef> stock;
    };

    struct GroundItem {
        int obj = 0;
        int amount = 0;
    };

    struct MapState {
        const MapDef* def = nullptr;
        std::vector<int> occupant;
        std::vector<GroundItem> ground;
    };

    struct Session {
        ConnId conn = 0;
        Phase phase = Phase::Login;
        bool loggedIn = false;
        Account acc;
        int charIndex = 0;
        std::string mapText;
        int cellsSent = 0;
        int cellsAcked = 0;
        std::optional<std::size_t> merchant;
        std::vector<std::string> arenaList;   // the names the last \ARENA sent, in order
        std::vector<std::string> arenaBefore; // the names the one before it sent, until a challenge
        bool sitting = false;
        std::string address;
        std::int64_t connectedAt = 0;
        std::int64_t lastCommandAt = 0;
        std::int64_t rateWindowStart = 0;
        int rateCount = 0;
        std::vector<std::string> heldBack; // what arrived while the password was checked
        bool positionDirty = false;
    };

    struct Stats {
        int maxHp = 0, maxEnergy = 0, maxStamina = 0;
        int str = 0, dex = 0, fit = 0, met = 0, luc = 0, intel = 0;
        int maxHit = 0, minHit = 0, def = 0;
    };

    using Handler = void (Game::*)(Session&, std::string_view);
    struct Command {
        std::string_view code;
        bool whole;      // the message must be exactly the code
        bool caseFree;   // typed commands arrive in any letter case
        Handler handler;
    };
    static const std::vector<Command>& Commands();

    // Handshake.
    void OnLogin(Session& s, std::string_view body);
    void OnCreate(Session& s, std::string_view body);
    bool LoginAllowed(Session& s, std::string_view name);
    void FinishLogin(ConnId conn, const std::string& name, bool passwordOk);
    void FinishCreate(ConnId conn, Account acc);
    bool OverCommandRate(Session& s, std::string_view message);
    void CloseLimits();
    void ReturnTakenGround();
    void SavePositions();
    void LoadGround();
    // A pick-up from a cell of the world's own objects: it fills again after the world's respawn time.
    bool ScheduleRespawn(int map, Cell at); // false when it could not be stored
    void Enter(Session& s, const Account& acc);
    void Refuse(Session& s, const std::string& text, const std::string& logText);

    // Map change and download.
    void OnMove(Session& s, std::string_view body);
    void OnPositionRequest(Session& s, std::string_view body);
    void OnMapLoaded(Session& s, std::string_view body);
    void OnRequestMap(Session& s, std::string_view body);
    void OnCellReceived(Session& s, std::string_view body);
    void BeginMapChange(Session& s);
    void SendCells(Session& s);
    void SendArrival(Session& s);
    void ChangeMap(Session& s, int toMap, Cell to);

    // Actions.
    void OnClick(Session& s, std::string_view body);
    void OnGet(Session& s, std::string_view body);
    void OnAttack(Session& s, std::string_view body);
    void OnSit(Session& s, std::string_view body);
    void OnTurnLeft(Session& s, std::string_view body);
    void OnTurnRight(Session& s, std::string_view body);
    void Turn(Session& s, int delta);

    // Inventory.
    void OnUse(Session& s, std::string_view body);
    void OnDrop(Session& s, std::string_view body);
    void OnMoveUp(Session& s, std::string_view body);
    void OnMoveDown(Session& s, std::string_view body);
    void SwapSlots(Session& s, std::string_view body, int delta);
    void OnViewObject(Session& s, std::string_view body);
    void OnQuickUse(Session& s, std::string_view body);

    // Statistics, chat and typed commands.
    void OnStatsRequest(Session& s, std::string_view body);
    void OnDescription(Session& s, std::string_view body);
    void OnTypedCommand(Session& s, std::string_view body);
    void OnTalk(Session& s, std::string_view body);
    void OnShout(Session& s, std::string_view body);
    void OnEmote(Session& s, std::string_view body);

    // Trade and duels.
    void OnBuy(Session& s, std::string_view body);
    void OnSell(Session& s, std::string_view body);
    void OnChallenge(Session& s, std::string_view body);
    void OpenArena(Session& s);
    bool InArena(const Session& s) const;
    void OpenTrade(Session& s, std::size_t merchant);
    Merchant* TradingWith(Session& s);

    // World bookkeeping.
    int AllocateIndex() const;
    MapState& MapOf(int map) { return maps_.at(map); }
    std::size_t CellIndex(Cell c) const { return static_cast<std::size_t>((c.y - 1) * MapWidth + c.x - 1); }
    bool CanEnter(int map, Cell c) const;
    std::optional<Cell> FindFreeCell(int map, Cell near) const;
    const ExitDef* ExitAt(int map, Cell c) const;
    void Place(Character& c, int map, Cell at);
    void Remove(Character& c);
    void MoveCharacter(Character& c, Cell to, int heading, ConnId except);
    Session* SessionOf(const Character& c);
    Session* SessionByName(std::string_view name);

    // Player values.
    Stats StatsOf(const Account& acc) const;
    int AddToInventory(Account& acc, int obj, int amount, int& slot, bool dryRun) const;
    void Consume(Session& s, int slot, const ObjectDef& obj);
    void RemoveFromSlot(Session& s, int slot, int amount);
    int RandomInt(int low, int high);

    // Messages.
    void Send(ConnId conn, std::string text);
    void Send(const Session& s, std::string text) { Send(s.conn, std::move(text)); }
    void Notice(const Session& s, const std::string& text, int r = 190, int g = 190, int b = 190, bool bold = false);
    // A text that may be longer than one notice carries, as several notices cut at blanks where possible.
    void NoticeLines(const Session& s, std::string_view text);
    // To every player who sees the map (map change finished), except one connection.
    void ToMapViewers(int map, const std::string& text, ConnId except = 0);
    // To every player standing on the map, even during a map change.
    void ToMapPlayers(int map, const std::string& text);
    std::string MakeCharMessage(const Character& c) const;
    std::string SlotMessage(const Account& acc, int slot) const;
    std::string GoodsMessage(const Merchant& m, std::size_t entry) const;
    void SendSlot(const Session& s, int slot);
    // The slot after objects were added to it: "SIS", and "REB" when a wearable object came into an empty slot.
    void SendAddedToSlot(const Session& s, int slot, int added);
    void SendVitals(const Session& s);
    void SendLevels(const Session& s);
    void SendAttributes(const Session& s);
    void SendSound(const Session& s, std::int16_t sound);
    // Writes the player's account (with the position) as one transaction.
    bool SaveAccount(Session& s); // false when it could not be stored
    // Writes the ground cell under the player together with the account, as one transaction.
    bool SaveAccountAndGround(Session& s, int map, Cell at); // both or neither; false for neither
    std::int64_t Now() const { return options_.clock(); }
    void Log(const std::string& text);

    WorldDef world_;
    Database& db_;
    RandomSource random_;
    LogFn log_;
    GameOptions options_;
    std::map<int, MapState> maps_;
    std::map<int, Character> chars_;
    std::vector<Merchant> merchants_;
    std::map<ConnId, Session> sessions_;
    std::vector<Output> out_;
    std::map<std::string, std::deque<std::int64_t>> loginAttempts_; // by address and name, oldest first
    std::map<std::pair<int, std::pair<int, int>>, std::int64_t> respawns_; // ground of the world's own: when it comes back
    std::int64_t lastPositionSave_ = 0;
    std::unique_ptr<WorkerPool> workers_;
};

} // namespace veyra::devserver
