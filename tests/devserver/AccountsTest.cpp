#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "DevWorld.h"
#include "shell/Ini.h"

namespace veyra::devserver::test {
namespace {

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

TEST(AccountStore, SavesAndLoadsEveryFieldWithoutClearPasswords)
{
    TempFolder folder;
    const std::string path = folder.File("Accounts.txt");
    {
        AccountStore store(path, nullptr);
        store.Load(); // missing file: empty store
        EXPECT_TRUE(store.All().empty());
        Account a;
        a.name = "Zed Fox";
        a.passwordHash = HashPassword("pa,ss");
        a.race = 3;
        a.body = 13;
        a.colour = "01020304";
        a.description = "Tall\tand\r\nloud";
        a.map = 2;
        a.at = {11, 12};
        a.credits = 1234;
        a.hp = 50;
        a.fightingExp = 30;
        a.quick = {1, 0, 20, 3};
        a.inventory[0] = {3, 5, false};
        a.inventory[19] = {1, 1, true};
        store.Add(a);
        ASSERT_TRUE(store.Save());
    }
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(text.find("pa,ss"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u); // readable by the owner only
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), "Accounts.txt"); // no temporary file left behind

    AccountStore store(path, nullptr);
    store.Load();
    const Account* a = store.Find("zed fox");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(VerifyPassword(a->passwordHash, "pa,ss"));
    EXPECT_EQ(a->race, 3);
    EXPECT_EQ(a->body, 13);
    EXPECT_EQ(a->colour, "01020304");
    EXPECT_EQ(a->description, "Tall and  loud");
    EXPECT_EQ(a->map, 2);
    EXPECT_EQ(a->at, (Cell{11, 12}));
    EXPECT_EQ(a->credits, 1234);
    EXPECT_EQ(a->hp, 50);
    EXPECT_EQ(a->fightingExp, 30);
    EXPECT_EQ(a->quick, (std::array<int, 4>{1, 0, 20, 3}));
    EXPECT_EQ(a->inventory[0].obj, 3);
    EXPECT_EQ(a->inventory[0].amount, 5);
    EXPECT_TRUE(a->inventory[19].equipped);
    EXPECT_EQ(a->inventory[5].obj, 0);
}

TEST(AccountStore, SkipsDamagedLines)
{
    TempFolder folder;
    const std::string path = folder.File("Accounts.txt");
    const std::string good = "Ann\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t1:3:5:0\t";
    WriteFileAtomically(path, "VEYRA-ACCOUNTS 1\n" + good + "\n" +
                                  "Bob\t$hash\t9\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t\t\n" // race 9
                                  "Cy\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t21:3:5:0\t\n" // slot 21
                                  "Dee\tonly three\tfields\n"
                                  "Eve~255~0~0~1\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t\t\n" // a separator
                                  "ann\t$hash\t1\t11\t\t1\t25\t25\t500\t80\t0\t0,0,0,0\t\t\n" // duplicate name
                                  "\n");
    std::vector<std::string> log;
    AccountStore store(path, [&](const std::string& line) { log.push_back(line); });
    store.Load();
    ASSERT_EQ(store.All().size(), 1u);
    EXPECT_EQ(store.All()[0].name, "Ann");
    EXPECT_EQ(store.All()[0].inventory[0].amount, 5);
    EXPECT_EQ(log.size(), 5u);
}

} // namespace
} // namespace veyra::devserver::test
