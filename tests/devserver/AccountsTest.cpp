/*
 * Tests the dev server's account storage: password hashing and checking, a Database over an SQLite
 * file with case-blind account names, transactions scoped to an object, and importing an old
 * accounts text file. Several tests open a second raw SQLite connection on the same file to hold a
 * lock or to add a trigger that aborts one insert, imitating a failing disk. They then check that
 * a failed write is undone on its own while other work in the same scope is still stored.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "DevWorld.h"
#include "shell/Ini.h"

namespace veyra::devserver::test {
namespace {

// Two hashes of one password differ and neither contains the plain text, yet each verifies; a
// wrong or empty password, an empty hash and text that is not a hash all fail.
TEST(Passwords, AreSaltedHashesThatVerify)
{
    const std::string a = HashPassword("hunter2");
    const std::string b = HashPassword("hunter2");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b); // salted
    EXPECT_EQ(a.find("hunter2"), std::string::npos);
    EXPECT_TRUE(VerifyPassword(a, "hunter2"));
    EXPECT_FALSE(VerifyPassword(a, "hunter3"));
    EXPECT_FALSE(VerifyPassword(a, ""));
    EXPECT_FALSE(VerifyPassword("", "hunter2"));
    EXPECT_FALSE(VerifyPassword("not a hash", "hunter2"));
}

TEST(Database, SavesAndLoadsEveryFieldWithoutClearPasswords)
{
    TempFolder folder;
    const std::string path = folder.File("Server.db");
    {
        Database db(nullptr);
        ASSERT_TRUE(db.Open(path));
        EXPECT_EQ(db.AccountCount(), 0);
        Account a;
        a.name = "Zed Fox";
        a.passwordHash = HashPassword("pa,ss");
        a.race = 3;
        a.body = 13;
        a.colour = "01020304";
        // A tab and a CR LF pair in the description must survive storage intact.
        a.description = "Tall\tand\r\nloud";
        a.map = 2;
        a.at = {11, 12};
        a.credits = 1234;
        a.hp = 50;
        a.energy = 7;
        a.stamina = 8;
        a.fightingExp = 30;
        a.quick = {1, 0, 20, 3};
        a.inventory[0] = {3, 5, false};
        a.inventory[19] = {1, 1, true};
        ASSERT_TRUE(db.Insert(a));
        // A second insert that differs only in letter case is refused.
        a.name = "ZED FOX"; // names match in any letter case
        EXPECT_FALSE(db.Insert(a));
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // The plain password must not appear anywhere in the stored bytes.
    EXPECT_EQ(bytes.find("pa,ss"), std::string::npos);

    Database db(nullptr);
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(db.AccountCount(), 1);
    // A lower-case lookup finds the account, and it comes back with its stored case.
    const auto a = db.Find("zed fox");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "Zed Fox");
    EXPECT_TRUE(VerifyPassword(a->passwordHash, "pa,ss"));
    EXPECT_EQ(a->race, 3);
    EXPECT_EQ(a->body, 13);
    EXPECT_EQ(a->colour, "01020304");
    EXPECT_EQ(a->description, "Tall\tand\r\nloud");
    EXPECT_EQ(a->map, 2);
    EXPECT_EQ(a->at, (Cell{11, 12}));
    EXPECT_EQ(a->credits, 1234);
    EXPECT_EQ(a->hp, 50);
    EXPECT_EQ(a->energy, 7);
    EXPECT_EQ(a->stamina, 8);
    EXPECT_EQ(a->fightingExp, 30);
    EXPECT_EQ(a->quick, (std::array<int, 4>{1, 0, 20, 3}));
    EXPECT_EQ(a->inventory[0].obj, 3);
    EXPECT_EQ(a->inventory[0].amount, 5);
    EXPECT_TRUE(a->inventory[19].equipped);
    // A slot that was never set reads back as object 0.
    EXPECT_EQ(a->inventory[5].obj, 0);

    // A slot emptied and saved is gone from the file too.
    Account changed = *a;
    changed.inventory[0] = {};
    // Saving must remove the emptied slot's stored row as well, or Find would return the old item.
    ASSERT_TRUE(db.Save(changed));
    EXPECT_EQ(db.Find("Zed Fox")->inventory[0].obj, 0);
}

TEST(Database, AScopeThatCouldNotBeginLeavesLaterScopesWhole)
{
    TempFolder folder;
    const std::string path = folder.File("Server.db");
    std::vector<std::string> log;
    Database db([&](const std::string& line) { log.push_back(line); });
    // A second connection on the same file, used to hold a lock.
    Database other(nullptr); // as the sqlite3 shell would be
    ASSERT_TRUE(db.Open(path) && other.Open(path));
    {
        // This open transaction on the other connection keeps db from starting one until the busy
        // time-out ends, so Commit reports false and a line is logged.
        const Database::Transaction holding(other);
        Database::Transaction blocked(db); // waits out the busy time-out
        EXPECT_FALSE(blocked.Commit());
    }
    EXPECT_FALSE(log.empty());

    {
        Database::Transaction left(db);
        // Destroying the transaction without Commit must undo this write.
        ASSERT_TRUE(db.SaveGround({1, {10, 10}, 3, 4}));
    }
    EXPECT_TRUE(db.LoadGround().empty()) << "a scope left without Commit kept its write";
    {
        Database::Transaction committed(db);
        ASSERT_TRUE(db.SaveGround({1, {10, 10}, 3, 4}));
        EXPECT_TRUE(committed.Commit());
    }
    // Reading through the other connection shows that the commit reached the file.
    EXPECT_EQ(other.LoadGround().size(), 1u);
}

// Saving everyone at once (the server stopping, positions every few seconds): an account whose save fails
// stays as it was stored, whole, and the others are saved.
TEST(Database, AnAccountThatCannotBeSavedAmongOthersStaysWholeAndTheOthersAreSaved)
{
    TempFolder folder;
    const std::string path = folder.File("Server.db");
    Database db(nullptr);
    ASSERT_TRUE(db.Open(path));
    Account ann = Harness::MakeAccount("Ann", 1, {30, 20});
    ann.inventory[0] = {1, 2, false};
    ann.inventory[1] = {2, 1, false};
    Account bob = Harness::MakeAccount("Bob", 1, {40, 20});
    ASSERT_TRUE(db.Insert(ann) && db.Insert(bob));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // The trigger aborts only the insert of Ann's second possession row, so Ann's save fails
    // partway through while Bob's does not touch it.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE INSERT ON possession WHEN NEW.name = 'Ann' AND NEW.slot = 2 "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The raw connection is closed before db saves, so it holds no lock.
    sqlite3_close(raw);
    ann.at = {31, 20};
    bob.at = {41, 20};
    {
        // Both saves share one outer transaction: Ann's failed save must be undone by itself, with
        // her old position and both slots intact, while Bob's save and the Commit still succeed.
        Database::Transaction all(db);
        EXPECT_FALSE(db.Save(ann));
        EXPECT_TRUE(db.Save(bob));
        EXPECT_TRUE(all.Commit());
    }
    const auto storedAnn = db.Find("Ann");
    const auto storedBob = db.Find("Bob");
    ASSERT_TRUE(storedAnn && storedBob);
    EXPECT_EQ(storedAnn->at.x, 30);
    EXPECT_EQ(storedAnn->inventory[0].amount, 2);
    EXPECT_EQ(storedAnn->inventory[1].obj, 2) << "Ann's save was left half written";
    EXPECT_EQ(storedBob->at.x, 41);
}

TEST(Database, AWriteThatFailsInsideALargerChangeLeavesNoHalfAccount)
{
    Harness h;
    Account stored = Harness::MakeAccount("Ann", 1, {30, 20});
    stored.inventory[0] = {1, 2, false}; // two rifles
    stored.inventory[1] = {2, 1, false}; // a vest
    const ConnId ann = h.LoginAccount(stored);
    h.Take(ann);

    // The file refuses to store the vest's row, as a full disk would refuse a write.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(h.db().Path().c_str(), &raw), SQLITE_OK);
    const auto exec = [&](const char* sql) { return sqlite3_exec(raw, sql, nullptr, nullptr, nullptr); };
    ASSERT_EQ(exec("CREATE TRIGGER refuse BEFORE INSERT ON possession WHEN NEW.slot = 2 "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
              SQLITE_OK);
    // The drop writes the account and the ground together, and the trigger refuses the vest row
    // partway through.
    h.Say(ann, "DRP1,1"); // the account and the ground cell are written as one change
    // The trigger is dropped and the connection closed before the file is read back.
    ASSERT_EQ(exec("DROP TRIGGER refuse"), SQLITE_OK);
    sqlite3_close(raw);

    // Either the whole change was stored or none of it: the vest is never lost on disk.
    const auto onDisk = h.db().Find("Ann");
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->inventory[1].obj, 2);
    // Either the drop was stored (amount 1 + 1 = 2) or it was not (2 + 0 = 2); only a half-stored
    // drop gives any other sum.
    EXPECT_EQ(onDisk->inventory[0].amount + (h.db().LoadGround().size() > 2 ? 1 : 0), 2)
        << "the rifle is both on the ground and still held, or gone from both";
}

TEST(Database, RefusesAFileThatIsNotADatabase)
{
    TempFolder folder;
    const std::string path = folder.File("Server.db");
    // 4096 bytes that are not an SQLite file: Open must fail and log why.
    WriteFileAtomically(path, std::string(4096, 'x'));
    std::vector<std::string> log;
    Database db([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(db.Open(path));
    ASSERT_FALSE(log.empty());
}

TEST(Database, ImportsAnAccountsFileOnceSkippingDamagedLinesAndKeepsIt)
{
    TempFolder folder;
    const std::string text = folder.File("Accounts.txt");
    const std::string good = "Ann\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t1:3:5:0\t";
    // After the header line, one line is good; the others carry a bad race, a bad slot, too few
    // fields, a name containing a separator, a name that repeats the good one in another case, and
    // an account already stored.
    const std::string file = "VEYRA-ACCOUNTS 1\n" + good + "\n" +
                             "Bob\t$hash\t9\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t\t\n" // race 9
                             "Cy\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t21:3:5:0\t\n" // slot 21
                             "Dee\tonly three\tfields\n"
                             "Eve~255~0~0~1\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t\t\n" // a separator
                             "ann\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t\t\n" // repeated name
                             "Flo\t$hash\t1\t11\t\t1\t25\t25\t700\t80\t0\t0,0,0,0\t\t\n"
                             "\n";
    WriteFileAtomically(text, file);
    std::vector<std::string> log;
    Database db([&](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(db.Open(folder.File("Server.db")));
    Account flo = Harness::MakeAccount("Flo", 1, {30, 30}); // already in the database: kept as it is
    ASSERT_TRUE(db.Insert(flo));

    EXPECT_EQ(db.ImportAccountsText(text), 1);
    // Only the good line is imported; six log lines cover the five bad lines and the stored
    // account that was left as it was.
    EXPECT_EQ(log.size(), 6u); // five damaged or repeated lines, and Flo kept
    EXPECT_EQ(db.Find("Ann")->inventory[0].amount, 5);
    // The stored account keeps its starting credits rather than the file's value.
    EXPECT_EQ(db.Find("Flo")->credits, StartCredits);
    // The text file is renamed to .imported with its contents unchanged, so a restart does not
    // import it again.
    EXPECT_FALSE(std::filesystem::exists(text));
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(text + ".imported", kept));
    EXPECT_EQ(kept, file);

    // Once renamed, nothing is imported again; a second old file never overwrites the first copy.
    EXPECT_FALSE(db.ImportAccountsText(text));
    WriteFileAtomically(text, "VEYRA-ACCOUNTS 1\n");
    // A new file with only a header imports none and is kept as .imported-2, leaving the first
    // copy alone; the count is still two accounts.
    EXPECT_EQ(db.ImportAccountsText(text), 0);
    EXPECT_TRUE(std::filesystem::exists(text + ".imported-2"));
    EXPECT_EQ(db.AccountCount(), 2);
}

} // namespace
} // namespace veyra::devserver::test
