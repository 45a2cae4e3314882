/*
 * Keeps the server's state in one SQLite file. Open switches on write-ahead logging, checks
 * user_version against SchemaVersion and creates the tables. Every query method prepares a
 * Statement per call, binds it, steps it and lets it finalise at scope exit. Transactions nest by
 * depth_: the outermost Begin issues BEGIN IMMEDIATE, inner ones open named savepoints, and End
 * releases or rolls back the innermost level. Insert, Save and the text import run SaveInside
 * within a Transaction, so an account row and its possession rows land together.
 */
#include "devserver/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "shell/Ini.h"

namespace veyra::devserver {
namespace {

// Bumped when the tables change; a file with another number is refused rather than misread.
constexpr int SchemaVersion = 1;
// How long a write waits for another process that holds the file (a backup, the sqlite3 shell).
constexpr int BusyTimeoutMs = 5000;

// IF NOT EXISTS lets Open run this on every start. Possession rows cascade away with their account
// once foreign keys are on. Both name columns use NOCASE, so lookups and the key ignore letter
// case.
constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS account (
  name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  hash TEXT NOT NULL,
  race INTEGER NOT NULL, body INTEGER NOT NULL, colour TEXT NOT NULL, description TEXT NOT NULL,
  map INTEGER NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL,
  credits INTEGER NOT NULL, hp INTEGER NOT NULL, energy INTEGER NOT NULL, stamina INTEGER NOT NULL,
  exp INTEGER NOT NULL, quick1 INTEGER NOT NULL, quick2 INTEGER NOT NULL, quick3 INTEGER NOT NULL,
  quick4 INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS possession (
  name TEXT NOT NULL COLLATE NOCASE REFERENCES account(name) ON DELETE CASCADE,
  slot INTEGER NOT NULL, obj INTEGER NOT NULL, amount INTEGER NOT NULL, equipped INTEGER NOT NULL,
  PRIMARY KEY (name, slot));
CREATE TABLE IF NOT EXISTS ground (
  map INTEGER NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL, obj INTEGER NOT NULL, amount INTEGER NOT NULL,
  PRIMARY KEY (map, x, y));
CREATE TABLE IF NOT EXISTS respawn (
  map INTEGER NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL, due INTEGER NOT NULL,
  PRIMARY KEY (map, x, y));
CREATE TABLE IF NOT EXISTS setting (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);
)";

// A prepared statement for one use: bound, stepped and reset.
class Statement {
public:
    // A failed prepare leaves stmt_ null. Every Bind then does nothing and Step returns
    // SQLITE_MISUSE, so callers see the failure as a failed Run or as no row.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            stmt_ = nullptr;
    }
    // sqlite3_finalize accepts null, so a statement whose prepare failed needs no check here.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    Statement& Bind(int i, std::int64_t v)
    {
        if (stmt_)
            sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& Bind(int i, std::string_view v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the view may point at a temporary that
        // is gone before Step.
        if (stmt_)
            sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
    bool Run() { return Step() == SQLITE_DONE; }
    // Meaningful only after Step returned SQLITE_ROW, which a null stmt_ never does.
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // The length comes from column_bytes rather than a terminator, so embedded zero bytes are
        // kept; a NULL column gives an empty string.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Clamps stored 64-bit values into int range instead of wrapping, e.g. 3000000000 becomes
// 2147483647 and -3000000000 becomes INT32_MIN.
int Narrow(std::int64_t v)
{
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

} // namespace

Database::Database(LogFn log) : log_(std::move(log)) {}

Database::~Database()
{
    if (db_)
        sqlite3_close(db_);
}

// Always returns false, so callers can write return Fail(...) or Run() || Fail(...).
bool Database::Fail(const std::string& what)
{
    if (log_)
        log_(path_ + ": " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
    return false;
}

bool Database::Exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    const std::string text = error ? error : "unknown error";
    sqlite3_free(error);
    if (log_)
        log_(path_ + ": " + text);
    return false;
}

bool Database::Open(const std::string& path)
{
    path_ = path;
    // path_ is set before opening, so a failed open is logged under the right path. FULLMUTEX
    // serialises use of the one connection across threads.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return Fail("cannot open");
    // Writes wait up to BusyTimeoutMs for a lock held elsewhere before failing as busy.
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    // NORMAL is enough in WAL mode: a commit survives the process being killed at any moment; only a
    // power cut may take the last commits back, and never leaves half of one.
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"))
        return Fail("cannot set up");
    Statement version(db_, "PRAGMA user_version");
    if (!version.Ok() || version.Step() != SQLITE_ROW)
        return Fail("not a database");
    const std::int64_t found = version.Int(0);
    // A fresh file reads 0 and gets the tables and version 1. A file at 1 reruns the CREATE IF NOT
    // EXISTS statements, which change nothing. Any other number, e.g. 2, is refused before
    // anything is written.
    if (found != 0 && found != SchemaVersion)
        return Fail("made by another version of this server (schema " + std::to_string(found) + ")");
    if (!Exec(Schema) || !Exec(("PRAGMA user_version=" + std::to_string(SchemaVersion)).c_str()))
        return Fail("cannot create the tables");
    return true;
}

bool Database::Begin()
{
    // Counted only once it has begun: a BEGIN that failed (another process held the file past the busy
    // time-out) must not make every later scope look nested and so never begin, commit or roll back.
    const std::string savepoint = "SAVEPOINT scope" + std::to_string(depth_);
    // BEGIN IMMEDIATE takes the write lock at once, so a busy file fails here rather than at the
    // first write. Inner levels get savepoints named by the current depth, e.g. depth 1 opens
    // scope1.
    if (!Exec(depth_ == 0 ? "BEGIN IMMEDIATE" : savepoint.c_str()))
        return false;
    ++depth_;
    return true;
}

bool Database::End(bool commit)
{
    // An End with no successful Begin to match is ignored and counts as success.
    if (depth_ == 0)
        return true;
    --depth_;
    // With depth_ 2 before the call, scope1 is released or rolled back. With depth_ 1, the real
    // transaction commits or rolls back. A failed RELEASE or COMMIT falls through to the rollback,
    // so the level is closed either way and false is returned.
    if (depth_ > 0) {
        const std::string name = "scope" + std::to_string(depth_);
        if (commit && Exec(("RELEASE " + name).c_str()))
            return true;
        // ROLLBACK TO leaves the savepoint open, so it is released too. The outer transaction
        // keeps its earlier writes.
        Exec(("ROLLBACK TO " + name + "; RELEASE " + name).c_str());
        return false;
    }
    if (commit && Exec("COMMIT"))
        return true;
    Exec("ROLLBACK");
    return false;
}

Database::Transaction::Transaction(Database& db) : db_(db)
{
    // With no open file or a failed Begin, open_ stays false. Commit then returns false and the
    // destructor does nothing.
    open_ = db_.db_ && db_.Begin();
}

Database::Transaction::~Transaction()
{
    if (open_)
        db_.End(false);
}

bool Database::Transaction::Commit()
{
    if (!open_)
        return false;
    // Cleared before End, so the destructor never ends this level a second time, whatever End
    // returns.
    open_ = false;
    return db_.End(true);
}

std::optional<int> Database::ImportAccountsText(const std::string& textPath)
{
    std::string text;
    if (!db_ || !ReadWholeFile(textPath, text))
        return std::nullopt;
    const std::vector<Account> accounts = ParseAccountsText(text, textPath, log_);
    int imported = 0;
    {
        Transaction t(*this);
        for (const Account& a : accounts) {
            // Find runs inside the same transaction, so a name repeated in the text, even with
            // other capitals, keeps its first entry.
            if (Find(a.name)) {
                if (log_)
                    log_(textPath + ": " + a.name + " is already in the database; the stored account is kept");
                continue;
            }
            if (!SaveInside(a))
                return std::nullopt;
            ++imported;
        }
        if (!t.Commit())
            return std::nullopt;
    }
    // Never overwrite an earlier copy: the first free name wins.
    std::string kept = textPath + ".imported";
    // E.g. with accounts.txt.imported and accounts.txt.imported-2 present, the file becomes
    // accounts.txt.imported-3.
    for (int n = 2; std::filesystem::exists(kept); ++n)
        kept = textPath + ".imported-" + std::to_string(n);
    std::error_code error;
    // A failed rename is only logged. The accounts are already committed, and a later import of
    // the same file skips them as names already present.
    std::filesystem::rename(textPath, kept, error);
    if (error && log_)
        log_("cannot rename " + textPath + " to " + kept + ": " + error.message());
    return imported;
}

std::optional<Account> Database::Find(std::string_view name)
{
    if (!db_)
        return std::nullopt;
    // Matching goes through the column's NOCASE collation. a.name receives the stored spelling,
    // and the possession query uses that spelling.
    Statement q(db_, "SELECT name, hash, race, body, colour, description, map, x, y, credits, hp, energy, stamina, "
                     "exp, quick1, quick2, quick3, quick4 FROM account WHERE name = ?");
    q.Bind(1, name);
    if (q.Step() != SQLITE_ROW)
        return std::nullopt;
    Account a;
    a.name = q.Text(0);
    a.passwordHash = q.Text(1);
    a.race = Narrow(q.Int(2));
    a.body = static_cast<std::int16_t>(Narrow(q.Int(3)));
    a.colour = q.Text(4);
    a.description = q.Text(5);
    a.map = Narrow(q.Int(6));
    a.at = {Narrow(q.Int(7)), Narrow(q.Int(8))};
    a.credits = Narrow(q.Int(9));
    a.hp = Narrow(q.Int(10));
    a.energy = Narrow(q.Int(11));
    a.stamina = Narrow(q.Int(12));
    a.fightingExp = Narrow(q.Int(13));
    for (int i = 0; i < 4; ++i)
        a.quick[static_cast<std::size_t>(i)] = Narrow(q.Int(14 + i));
    Statement items(db_, "SELECT slot, obj, amount, equipped FROM possession WHERE name = ?");
    items.Bind(1, a.name);
    while (items.Step() == SQLITE_ROW) {
        const std::int64_t slot = items.Int(0);
        // Slots are stored 1-based; rows outside 1..MaxInventorySlots are skipped rather than
        // indexed out of range. Slots with no row keep the Account's default item.
        if (slot < 1 || slot > MaxInventorySlots)
            continue;
        a.inventory[static_cast<std::size_t>(slot - 1)] = {Narrow(items.Int(1)), Narrow(items.Int(2)),
                                                           items.Int(3) != 0};
    }
    return a;
}

// Called only inside a Transaction (Insert, Save and the import), so the account row and the
// rewrite of its possessions commit or roll back together.
bool Database::SaveInside(const Account& a)
{
    // The upsert updates the row in place instead of deleting it, so the cascade on possession
    // does not fire; the possessions are replaced below.
    Statement row(db_, "INSERT INTO account VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(name) DO UPDATE "
                       "SET hash=excluded.hash, race=excluded.race, body=excluded.body, colour=excluded.colour, "
                       "description=excluded.description, map=excluded.map, x=excluded.x, y=excluded.y, "
                       "credits=excluded.credits, hp=excluded.hp, energy=excluded.energy, stamina=excluded.stamina, "
                       "exp=excluded.exp, quick1=excluded.quick1, quick2=excluded.quick2, quick3=excluded.quick3, "
                       "quick4=excluded.quick4");
    row.Bind(1, a.name).Bind(2, a.passwordHash).Bind(3, a.race).Bind(4, a.body).Bind(5, a.colour);
    row.Bind(6, a.description).Bind(7, a.map).Bind(8, a.at.x).Bind(9, a.at.y).Bind(10, a.credits).Bind(11, a.hp);
    row.Bind(12, a.energy).Bind(13, a.stamina).Bind(14, a.fightingExp);
    for (int i = 0; i < 4; ++i)
        row.Bind(15 + i, a.quick[static_cast<std::size_t>(i)]);
    if (!row.Run())
        return Fail("cannot write " + a.name);
    Statement clear(db_, "DELETE FROM possession WHERE name = ?");
    if (!clear.Bind(1, a.name).Run())
        return Fail("cannot write the possessions of " + a.name);
    // Slot index i is stored as i + 1, matching Find; empty slots (obj 0) get no row.
    for (std::size_t i = 0; i < a.inventory.size(); ++i) {
        const InventoryItem& item = a.inventory[i];
        if (item.obj == 0)
            continue;
        Statement add(db_, "INSERT INTO possession VALUES (?,?,?,?,?)");
        add.Bind(1, a.name).Bind(2, static_cast<std::int64_t>(i + 1)).Bind(3, item.obj).Bind(4, item.amount);
        if (!add.Bind(5, item.equipped ? 1 : 0).Run())
            return Fail("cannot write the possessions of " + a.name);
    }
    return true;
}

bool Database::Insert(const Account& account)
{
    Transaction t(*this);
    // The check and the insert share one transaction, which holds the write lock, so no other
    // writer can take the name between them.
    return !Find(account.name) && SaveInside(account) && t.Commit();
}

bool Database::Save(const Account& account)
{
    Transaction t(*this);
    return SaveInside(account) && t.Commit();
}

int Database::AccountCount()
{
    Statement q(db_, "SELECT count(*) FROM account");
    // A failed query reads as 0 accounts.
    return q.Step() == SQLITE_ROW ? Narrow(q.Int(0)) : 0;
}

bool Database::GroundSeeded()
{
    Statement q(db_, "SELECT value FROM setting WHERE key = 'ground seeded'");
    // Only the key's presence matters; the stored value is never read.
    return q.Step() == SQLITE_ROW;
}

bool Database::MarkGroundSeeded()
{
    Statement q(db_, "INSERT OR REPLACE INTO setting VALUES ('ground seeded', '1')");
    return q.Run() || Fail("cannot write a setting");
}

std::vector<GroundDef> Database::LoadGround()
{
    std::vector<GroundDef> cells;
    // Ordered by map, then row, then column, so every load returns the cells in the same order.
    Statement q(db_, "SELECT map, x, y, obj, amount FROM ground ORDER BY map, y, x");
    while (q.Step() == SQLITE_ROW)
        cells.push_back({Narrow(q.Int(0)), {Narrow(q.Int(1)), Narrow(q.Int(2))}, Narrow(q.Int(3)), Narrow(q.Int(4))});
    return cells;
}

bool Database::SaveGround(const GroundDef& c)
{
    // An empty object or a non-positive amount deletes the row instead of storing it, e.g. amount
    // 0 once the last item is taken.
    if (c.obj == 0 || c.amount <= 0) {
        Statement q(db_, "DELETE FROM ground WHERE map = ? AND x = ? AND y = ?");
        return q.Bind(1, c.map).Bind(2, c.at.x).Bind(3, c.at.y).Run() || Fail("cannot write the ground");
    }
    Statement q(db_, "INSERT OR REPLACE INTO ground VALUES (?,?,?,?,?)");
    return q.Bind(1, c.map).Bind(2, c.at.x).Bind(3, c.at.y).Bind(4, c.obj).Bind(5, c.amount).Run() ||
           Fail("cannot write the ground");
}

std::vector<Respawn> Database::LoadRespawns()
{
    std::vector<Respawn> out;
    Statement q(db_, "SELECT map, x, y, due FROM respawn");
    while (q.Step() == SQLITE_ROW)
        out.push_back({Narrow(q.Int(0)), {Narrow(q.Int(1)), Narrow(q.Int(2))}, q.Int(3)});
    return out;
}

bool Database::SaveRespawn(const Respawn& r)
{
    Statement q(db_, "INSERT OR REPLACE INTO respawn VALUES (?,?,?,?)");
    return q.Bind(1, r.map).Bind(2, r.at.x).Bind(3, r.at.y).Bind(4, r.due).Run() || Fail("cannot write a respawn");
}

bool Database::DeleteRespawn(int map, Cell at)
{
    Statement q(db_, "DELETE FROM respawn WHERE map = ? AND x = ? AND y = ?");
    return q.Bind(1, map).Bind(2, at.x).Bind(3, at.y).Run() || Fail("cannot write a respawn");
}

} // namespace veyra::devserver
