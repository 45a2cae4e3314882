/*
 * Tests the server-message dispatcher. FindDispatchRow picks a table row by the message's leading
 * code; some rows match only a whole message, and some are switched off while a map change is in
 * progress. Other tests check that the table keeps each code once in a fixed order and agrees with
 * a plain top-down scan. A fixture wires a ProtocolContext to a recording UI, fresh protocol state
 * and a throwaway folder. Whole messages then go through DispatchServerMessage to check chat
 * colour, message boxes, the message of the day, the user number, map names and the updater
 * hand-over file.
 */
#include "net/AccountMessages.h"
#include "net/Dispatcher.h"
#include "shell/Ini.h"

#include "RecordingUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace veyra {
namespace {

// "!!Hi" must reach the "!!" row before "!" can take it. DSM and REB match only the whole message,
// so "DSMx" and "REB " are ignored. MAC, ERC, MOC, CHC and SCA are skipped while the map is
// changing, while MOB, DSM and SMN are not. Codes are case-sensitive and must start at the first
// character.
TEST(Dispatcher, RecognisesEachMessageByTheFirstMatchingRow)
{
    struct Case {
        std::string message;
        bool changingMap;
        const char* expectedCode; // nullptr: ignored
    };
    const Case cases[] = {
        {"UPDhttp://x~notice", false, "UPD"},
        {"@Hello~255~0~0~1", false, "@"},
        {"%line", false, "%"},
        {"!!Hi", false, "!!"},
        {"!Hi", false, "!"},
        {"!", false, "!"},
        {"!!", false, "!!"},
        {"SUI5", false, "SUI"},
        {"SUC12", false, "SUC"},
        {"SSP3,4", false, "SSP"},
        {"SUP3,4", false, "SUP"},
        {"SCM1,2", false, "SCM"},
        {"SMT1-2-3", false, "SMT"},
        {"CMT1,2", false, "CMT"},
        {"EMT1", false, "EMT"},
        {"DSM", false, "DSM"},
        {"DSM", true, "DSM"},
        {"DSMx", false, nullptr},
        {"SMNTown, North", false, "SMN"},
        {"SMNTown", true, "SMN"},
        {"MAC1,2,3,4,,1", false, "MAC"},
        {"ERC7", false, "ERC"},
        {"MOC7,1,2,3", false, "MOC"},
        {"CHC7,1,,1", false, "CHC"},
        {"SCA7,2", false, "SCA"},
        {"MAC1,2,3,4,,1", true, nullptr},
        {"ERC7", true, nullptr},
        {"MOC7,1,2,3", true, nullptr},
        {"CHC7,1,,1", true, nullptr},
        {"SCA7,2", true, nullptr},
        {"MOB1,,2,3", true, "MOB"},
        {"EOB2,3", false, "EOB"},
        {"SIS1,2,Rifle,1,5,1,0,3,,1", false, "SIS"},
        {"REB", false, "REB"},
        {"REBx", false, nullptr},
        {"REB ", false, nullptr},
        {"SQO1,0,0,0", false, "SQO"},
        {"LAS", false, "LAS"},
        {"SASZed", false, "SAS"},
        {"LMSBob, the trader", false, "LMS"},
        {"SBS1,1,2,Rope,5,3,", false, "SBS"},
        {"SMS1,2,3,4,5,6,7", false, "SMS"},
        {"SLS1,a,2,b,3,c,0,d", false, "SLS"},
        {"SGS1,2,3,4,5,6,7,8,9", false, "SGS"},
        {"SLK1", false, "SLK"},
        {"SMG1-1-1-1", false, "SMG"},
        {"SWG1-1-1-1", false, "SWG"},
        {"PLW3", false, "PLW"},
        {"XYZ", false, nullptr},
        {"", false, nullptr},
        {"sui5", false, nullptr},
        {"Sui5", false, nullptr},
        {"dsm", false, nullptr},
        {"SU", false, nullptr},
        {" SUI5", false, nullptr},
    };
    for (const Case& c : cases) {
        const DispatchRow* row = FindDispatchRow(c.message, c.changingMap);
        if (c.expectedCode == nullptr)
            EXPECT_EQ(row, nullptr) << '"' << c.message << "\" should be ignored";
        else if (row == nullptr)
            ADD_FAILURE() << '"' << c.message << "\" matched nothing";
        else
            EXPECT_EQ(row->code, c.expectedCode) << '"' << c.message << '"';
    }
}

// The lookup must give what a scan of the table from the top gives, for every code, the codes' own
// beginnings, and any continuation, in both map states.
TEST(Dispatcher, LookupAgreesWithAScanFromTheTop)
{
    // This reference returns the first row, in table order, whose rule accepts the message, which
    // is the result any faster lookup must reproduce.
    auto scan = [](std::string_view message, bool changingMap) -> const DispatchRow* {
        for (const DispatchRow& row : DispatchTable()) {
            const bool prefix = message.starts_with(row.code);
            if ((row.rule == MatchRule::Prefix && prefix) || (row.rule == MatchRule::WholeMessage && message == row.code) ||
                (row.rule == MatchRule::PrefixWhileNotChangingMap && prefix && !changingMap))
                return &row;
        }
        return nullptr;
    };
    // Besides a few unrelated inputs, the messages include every prefix of every code with several
    // suffixes. These cover both near-misses and codes that begin like their neighbours, such as
    // "SU", "SUI" and "SUC".
    std::vector<std::string> messages = {"", "\x01", "\xFF", "ZZZ"};
    for (const DispatchRow& row : DispatchTable())
        for (std::size_t length = 1; length <= row.code.size(); ++length)
            for (const char* suffix : {"", "x", "!", "12,3", "M"})
                messages.push_back(std::string(row.code.substr(0, length)) + suffix);
    for (const std::string& message : messages)
        for (const bool changingMap : {false, true})
            EXPECT_EQ(FindDispatchRow(message, changingMap), scan(message, changingMap))
                << '"' << message << "\" while changing map: " << changingMap;
}

TEST(Dispatcher, TableHoldsEveryCodeOnceInTheProtocolOrder)
{
    // A first-match scan depends on this order. Moving "!" above "!!", for example, would let "!"
    // take every "!!" message.
    const char* order[] = {"UPD", "@",   "%",   "!!",  "!",   "SUI", "SUC", "SSP", "SUP", "SCM", "SMT", "CMT",
                           "EMT", "DSM", "SMN", "MAC", "ERC", "MOC", "CHC", "SCA", "MOB", "EOB", "SIS", "REB",
                           "SQO", "LAS", "SAS", "LMS", "SBS", "SMS", "SLS", "SGS", "SLK", "SMG", "SWG", "PLW"};
    const auto table = DispatchTable();
    ASSERT_EQ(table.size(), std::size(order));
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].code, order[i]) << "row " << i + 1;
        // A row without a handler would be found but could not act, so each row is checked for
        // one.
        EXPECT_NE(table[i].handler, nullptr) << table[i].code;
    }
}

// Each test gets its own protocol state, settings and UI recorder. startProgram is replaced so
// that the paths to launch are recorded and nothing is run.
struct ContextFixture : ::testing::Test {
    test::RecordingUi ui;
    ProtocolState protocol;
    Connection connection;
    Settings settings;
    bool clientRunning = true;
    bool inGame = false;
    ProtocolContext context;
    std::filesystem::path folder;
    std::vector<std::string> started;

    void SetUp() override
    {
        // The folder name joins the run's random seed and the test name, so different tests and
        // runs do not share the files they write.
        folder = std::filesystem::temp_directory_path() /
                 ("veyra-dispatch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything left by an earlier run that used the same name.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        context.connection = &connection;
        context.protocol = &protocol;
        context.settings = &settings;
        context.ui = &ui;
        context.clientRunning = &clientRunning;
        context.inGame = &inGame;
        // Handlers build file paths by appending a file name to appFolder, so it needs the
        // trailing slash.
        context.appFolder = folder.string() + "/";
        context.startProgram = [this](const std::string& path) { started.push_back(path); };
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

using AccountMessages = ContextFixture;

// The fields after '~' are red, green, blue and weight, and any nonzero weight means bold, so 2
// and "0001" are bold. One value outside 0 to 255, such as 256, -1 or a weight of 300, drops the
// whole line, so three of the ten messages never show. Halves round to even: 12.5 gives 12 and
// 13.5 gives 14.
TEST_F(AccountMessages, ChatLinesTakeTheirColourAndWeight)
{
    DispatchServerMessage(context, "@Hello~255~0~0~1");
    DispatchServerMessage(context, "@quiet~10~20~30~0");
    DispatchServerMessage(context, "@a~b~1~2~3~1");   // "~" in the text cuts it: the rest is colour
    DispatchServerMessage(context, "@missing");      // missing fields read 0: black, not bold
    DispatchServerMessage(context, "@x~12.5~13.5~x~2"); // lenient numbers, halves to even
    DispatchServerMessage(context, "@<b>tag</b>~0~0~0~0");
    DispatchServerMessage(context, "@too red~256~0~0~0"); // out of the byte's range: dropped
    DispatchServerMessage(context, "@negative~-1~0~0~0");
    DispatchServerMessage(context, "@too bold~1~2~3~300");
    DispatchServerMessage(context, "@padded~0255~010~0~0001"); // plain numbers of four digits
    const std::vector<test::ChatLine> expected = {
        {"Hello", 255, 0, 0, true}, {"quiet", 10, 20, 30, false},   {"a", 0, 1, 2, true},
        {"missing", 0, 0, 0, false}, {"x", 12, 14, 0, true},        {"<b>tag</b>", 0, 0, 0, false},
        {"padded", 255, 10, 0, true},
    };
    EXPECT_EQ(ui.chatLines, expected);
}

TEST_F(AccountMessages, MessageBoxesMotdAndUserNumber)
{
    DispatchServerMessage(context, "!!Hi");
    DispatchServerMessage(context, "!Hi");
    // "!!!Three" matches the "!!" row first, so the box shows the remaining "!Three".
    DispatchServerMessage(context, "!!!Three");
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{"Hi", "Hi", "!Three"}));

    DispatchServerMessage(context, "%A");
    DispatchServerMessage(context, "%B");
    // Each MOTD line is prefixed with CR LF and appended, so two lines give "\r\nA\r\nB" in both
    // the state and the UI.
    EXPECT_EQ(protocol.MOTDText, "\r\nA\r\nB");
    EXPECT_EQ(ui.motdText, "\r\nA\r\nB");

    DispatchServerMessage(context, "SUI42");
    EXPECT_EQ(protocol.UserNumber, 42);
    DispatchServerMessage(context, "SUI70000"); // does not fit 16 bits: dropped, the last value stays
    EXPECT_EQ(protocol.UserNumber, 42);
    // Unlike an overflowing number, non-numeric text is not dropped: it reads as 0 and replaces
    // the last value.
    DispatchServerMessage(context, "SUIabc");
    EXPECT_EQ(protocol.UserNumber, 0);

    // SMN takes the rest of the message as it is, commas, '-' and '~' included.
    DispatchServerMessage(context, "SMNTown, North-East~");
    EXPECT_EQ(ui.mapNames, (std::vector<std::string>{"Town, North-East~"}));

    // "XYZ!!" contains "!!" but does not start with it, so it matches nothing and no box is added.
    DispatchServerMessage(context, "XYZ!!");
    EXPECT_EQ(ui.messageBoxes.size(), 3u);
}

TEST_F(AccountMessages, UpdateNoticeWritesTheHandOverThenStartsTheUpdater)
{
    const std::string updater = context.appFolder + "Renovo.exe";
    std::ofstream(updater) << "program";
    const std::string ini = context.appFolder + "Updater.ini";
    bool keysWrittenFirst = false;
    // The replacement launcher reads the ini file at the moment of launch. This shows the URL key
    // was already written when the updater started.
    context.startProgram = [&](const std::string& path) {
        keysWrittenFirst = GetSetting(ini, "INIT", "UpdateURL") == "http://host/patch";
        started.push_back(path);
    };

    DispatchServerMessage(context, "UPDhttp://host/patch~New version ready");
    EXPECT_EQ(GetSetting(ini, "INIT", "UpdateURL"), "http://host/patch");
    EXPECT_EQ(GetSetting(ini, "INIT", "UpdateMessage"), "New version ready");
    EXPECT_EQ(started, (std::vector<std::string>{updater}));
    EXPECT_TRUE(keysWrittenFirst);
    // The client is left running after handing over to the updater.
    EXPECT_TRUE(clientRunning);
}

TEST_F(AccountMessages, UpdateNoticeCannotAddKeysAndAMissingUpdaterIsNotStarted)
{
    // CR, LF and the \x01 control byte are removed from both values. The text after them therefore
    // stays inside the same value and cannot start a new key or an [EVIL] section. No updater
    // program exists in this folder, so nothing is started.
    DispatchServerMessage(context, "UPDhttp://a\r\nUpdateMessage=forged\r\n[EVIL]~line1\nExtra=1\x01x");
    const std::string ini = context.appFolder + "Updater.ini";
    EXPECT_EQ(GetSetting(ini, "INIT", "UpdateURL"), "http://aUpdateMessage=forged[EVIL]");
    EXPECT_EQ(GetSetting(ini, "INIT", "UpdateMessage"), "line1Extra=1x");
    EXPECT_EQ(GetSetting(ini, "INIT", "Extra"), "");
    EXPECT_EQ(GetSetting(ini, "EVIL", "UpdateURL"), "");
    EXPECT_TRUE(started.empty());
}

} // namespace
} // namespace veyra
