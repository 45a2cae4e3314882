/*
 * Writes a small test world to disk and runs the game in-process through a Harness, with no
 * sockets. The Harness constructor writes World.ini and two map files into a TempFolder, loads
 * them, opens the database in the same folder, and gives Game a clock that reads now_ unless the
 * options bring one. Say, Tick and Disconnect each drain the game's output into per-connection
 * inboxes or closed flags, and Take empties an inbox. The login helpers send the login text and
 * then answer a map change with "DLM" when "SCM" was sent. Restart builds a new Game on the same
 * folder and database and forgets every inbox.
 */
#include "DevWorld.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "shell/Ini.h"

namespace veyra::devserver::test {

TempFolder::TempFolder()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "veyra-devserver-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of the buffer in place and returns null on failure.
    // Throwing here means no test runs against a folder that was never made.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::string TestWorldIni()
{
    // The map versions 3 and 5 given here match the versions that TestMap writes into the map
    // files.
    return "[WORLD]\r\n"
           "StartMap=1\r\nStartX=25\r\nStartY=25\r\n"
           "BodyTerranMale=11\r\nBodyTerranFemale=12\r\nBodyTrrlMale=13\r\nBodyTrrlFemale=14\r\n"
           "SndStep=1\r\nSndHit=2\r\nSndPickUp=3\r\nSndDrop=4\r\nSndBuy=5\r\n"
           "[MAP1]\r\nName=Town\r\nVersion=3\r\nMusicMode=1\r\nMusic1=2\r\nMusic2=0\r\nMusic3=0\r\n"
           "AmbientChance=20\r\nAmbient1=6\r\nAmbient2=7\r\nAmbient3=0\r\nExit1=30,30,2,20,20\r\n"
           "[MAP2]\r\nName=Arena\r\nVersion=5\r\nMusicMode=2\r\nMusic1=3\r\nMusic2=4\r\nMusic3=5\r\n"
           "AmbientChance=0\r\nExit1=10,10,1,25,25\r\n"
           "[OBJ1]\r\nName=Rifle\r\nGrh=500\r\nColour=\r\nKind=1\r\nValue=100\r\n"
           "[OBJ2]\r\nName=Vest\r\nGrh=501\r\nKind=2\r\nValue=40\r\n"
           "[OBJ3]\r\nName=Medkit\r\nGrh=502\r\nColour=01020304\r\nKind=5\r\nValue=10\r\n"
           "[OBJ4]\r\nName=Ration\r\nGrh=503\r\nValue=2\r\nStamina=30\r\n"
           "[OBJ5]\r\nName=Energy Cell\r\nGrh=504\r\nValue=3\r\nEnergy=20\r\n"
           "[OBJ6]\r\nName=Stim\r\nGrh=505\r\nValue=8\r\nHealth=20\r\n"
           "[NPC1]\r\nName=Drifter\r\nBody=20\r\nColour=\r\nMap=1\r\nX=40\r\nY=40\r\nWander=1\r\n"
           "[MERCHANT1]\r\nName=Trader Bo\r\nBody=21\r\nMap=1\r\nX=25\r\nY=22\r\nGoods=1,3\r\nAmounts=2,50\r\n"
           "[GROUND1]\r\nMap=1\r\nX=26\r\nY=25\r\nObj=3\r\nAmount=5\r\n"
           "[GROUND2]\r\nMap=1\r\nX=27\r\nY=25\r\nObj=1\r\nAmount=1\r\n"
           "[ARENA]\r\nMap=2\r\n";
}

MapFileData TestMap(int number)
{
    MapFileData map;
    map.version = static_cast<std::int16_t>(number == 1 ? 3 : 5);
    map.overlayEven = static_cast<std::int16_t>(number == 1 ? 0 : 900);
    map.overlayOdd = static_cast<std::int16_t>(number == 1 ? 0 : 901);
    // Cells are stored row by row with 1-based coordinates. For example, cell (5,5) is at index
    // 4*MapWidth+4.
    map.cells.resize(static_cast<std::size_t>(MapWidth * MapHeight));
    for (MapCellData& cell : map.cells)
        cell.layers[0] = 100;
    const auto at = [&](int x, int y) -> MapCellData& {
        return map.cells[static_cast<std::size_t>((y - 1) * MapWidth + x - 1)];
    };
    if (number == 1) {
        // layers[2] is the third layer, the "layer 3" of the world described in DevWorld.h.
        at(5, 5).layers[2] = 7;
        at(20, 20).blocked = 1;
        at(25, 26).blocked = 1;
    } else {
        at(20, 20).blocked = 1;
    }
    return map;
}

void WriteTestWorld(const std::string& folder)
{
    std::filesystem::create_directories(folder + "/Maps");
    WriteFileAtomically(folder + "/World.ini", TestWorldIni());
    for (int n = 1; n <= 2; ++n)
        WriteFileAtomically(folder + "/Maps/Map" + std::to_string(n) + ".map", SerializeMapFile(TestMap(n)));
}

RandomSource FixedRandom(std::vector<double> values)
{
    // The values and the read position sit in shared state, so every copy of the returned function
    // continues one sequence. The position wraps by modulo: {0.2, 0.7} yields 0.2, 0.7, 0.2 and so
    // on.
    auto state = std::make_shared<std::pair<std::vector<double>, std::size_t>>(std::move(values), 0);
    return [state]() {
        const double v = state->first[state->second % state->first.size()];
        ++state->second;
        return v;
    };
}

// folderPath_ is read from folder_, which works only because folder_ is declared before
// folderPath_. The log is shared, so the lambdas handed to Database and Game keep appending to the
// same vector that LogLines reads.
Harness::Harness(RandomSource random, GameOptions options) : folderPath_(folder_.Path()), log_(std::make_shared<std::vector<std::string>>())
{
    WriteTestWorld(folderPath_);
    auto logFn = [log = log_](const std::string& line) { log->push_back(line); };
    std::string error;
    auto world = LoadWorld(folderPath_, logFn, error);
    if (!world)
        throw std::runtime_error("test world did not load: " + error);
    db_ = std::make_unique<Database>(logFn);
    if (!db_->Open(folderPath_ + "/" + DatabaseFileName))
        throw std::runtime_error("test database did not open");
    if (!options.clock)
        options.clock = [this] { return now_; };
    // Copies of the random source and the options are kept before they are moved into Game, so
    // that Restart can build an identical game. A FixedRandom copy shares its position, so the
    // restarted game continues the same sequence.
    random_ = random;
    options_ = options;
    game_ = std::make_unique<Game>(std::move(*world), *db_, std::move(random), logFn, std::move(options));
}

void Harness::Restart()
{
    // The old Game is destroyed before the new one is built on the same database.
    game_.reset();
    auto logFn = [log = log_](const std::string& line) { log->push_back(line); };
    std::string error;
    auto world = LoadWorld(folderPath_, logFn, error);
    if (!world)
        throw std::runtime_error("test world did not load: " + error);
    game_ = std::make_unique<Game>(std::move(*world), *db_, random_, logFn, options_);
    inbox_.clear();
    closed_.clear();
}

ConnId Harness::Connect(const std::string& address)
{
    const ConnId id = next_++;
    // Without an address, each connection gets 10.0.0.<id>, so connection 3 comes from 10.0.0.3.
    game_->Connect(id, address.empty() ? "10.0.0." + std::to_string(id) : address);
    // This creates an empty inbox, so that Take on a connection that was never sent anything
    // returns an empty list.
    inbox_[id];
    return id;
}

void Harness::Disconnect(ConnId conn)
{
    game_->Disconnect(conn);
    Collect();
}

void Harness::Say(ConnId conn, const std::string& message)
{
    game_->Receive(conn, message);
    // Pending work is finished before collecting, so a reply that waits on the password check
    // arrives within the same Say.
    game_->FinishPendingWork();
    Collect();
}

void Harness::Tick()
{
    game_->Tick();
    Collect();
}

void Harness::Collect()
{
    for (Output& o : game_->TakeOutput()) {
        // An output marked close only sets the flag; its text is not put in the inbox.
        if (o.close)
            closed_[o.conn] = true;
        else
            inbox_[o.conn].push_back(std::move(o.text));
    }
}

ConnId Harness::Create(const std::string& name, const std::string& password)
{
    const ConnId id = Connect();
    Say(id, "(NTGH29 " + name + "," + password + ",1,,0.2.0");
    Say(id, "\\DESC A test character.");
    FinishMapChange(id);
    return id;
}

ConnId Harness::Login(const std::string& name, const std::string& password)
{
    const ConnId id = Connect();
    Say(id, "(TGH29 " + name + "," + password + ",0.2.0");
    FinishMapChange(id);
    return id;
}

Account Harness::MakeAccount(const std::string& name, int map, Cell at)
{
    // The hash is computed once per process and shared by every account made here. It matches the
    // default password of Login.
    static const std::string hash = HashPassword("secret"); // hashing is slow on purpose: once per program
    Account a;
    a.name = name;
    a.passwordHash = hash;
    a.body = 11;
    a.credits = StartCredits;
    a.map = map;
    a.at = at;
    return a;
}

ConnId Harness::LoginAccount(const Account& account)
{
    // The account goes straight into the database, then logs in through the normal login text with
    // password "secret".
    db_->Insert(account);
    return Login(account.name);
}

void Harness::FinishMapChange(ConnId conn)
{
    // A client whose stored map is current answers the map change with "DLM" at once.
    if (!FindMessage(inbox_[conn], "SCM").empty())
        Say(conn, "DLM");
}

std::vector<std::string> Harness::Take(ConnId conn)
{
    std::vector<std::string> out;
    // Swapping leaves the connection's inbox present but empty.
    out.swap(inbox_[conn]);
    return out;
}

bool Harness::Closed(ConnId conn) const
{
    const auto it = closed_.find(conn);
    // A connection never seen here counts as open.
    return it != closed_.end() && it->second;
}

std::string FindMessage(const std::vector<std::string>& messages, const std::string& prefix)
{
    for (const std::string& m : messages)
        if (m.compare(0, prefix.size(), prefix) == 0)
            return m;
    return {};
}

int CountMessages(const std::vector<std::string>& messages, const std::string& prefix)
{
    int n = 0;
    for (const std::string& m : messages)
        if (m.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

} // namespace veyra::devserver::test
