/*
 * Pins the exact wire text that each outgoing command builder produces. It also checks how a typed
 * line becomes a message: lines starting with one of the command characters go out unchanged, and
 * any other line is prefixed with ';'. A last set checks the case-insensitive, whole-line test for
 * the local frame-rate command.
 */
#include "net/Commands.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

// The login and new-character commands end with the version parts joined by dots. An empty
// appearance string still leaves its comma, as ",," shows. DropCommand prints its amount without
// trailing zeros, so 3.0 becomes "3" while 2.5 and 0.1 keep their fraction. Negative numbers keep
// their sign, as "LCK-1,0" and "DRP4,-2" show.
TEST(Commands, EachBuilderMakesTheExactText)
{
    struct Case {
        std::string built;
        std::string expected;
    };
    const Case cases[] = {
        {LoginCommand("Zed", "pw", 0, 2, 0), "(TGH29 Zed,pw,0.2.0"},
        {NewCharacterCommand("Zed", "pw", 2, "", 0, 2, 0), "(NTGH29 Zed,pw,2,,0.2.0"},
        {NewCharacterCommand("Zed", "pw", 3, "00030011", 1, 10, 7), "(NTGH29 Zed,pw,3,00030011,1.10.7"},
        {DescriptionCommand("A tall one"), "\\DESC A tall one"},
        {DescriptionCommand(""), "\\DESC "},
        {MoveCommand(3), "MOV3"},
        {PositionRequestCommand(), "RPU"},
        {MapLoadedCommand(), "DLM"},
        {MapRequestCommand("007"), "RMU007"},
        {MapCellReceivedCommand(), "RNT"},
        {LeftClickCommand(23, 17), "LCK23,17"},
        {LeftClickCommand(-1, 0), "LCK-1,0"},
        {GetCommand(), "GET"},
        {AttackCommand(), "ATT"},
        {SitCommand(), "SIT"},
        {TurnLeftCommand(), "<"},
        {TurnRightCommand(), ">"},
        {UseCommand(0), "USE0"},
        {UseCommand(12), "USE12"},
        {DropCommand(4, 1), "DRP4,1"},
        {DropCommand(4, 2.5), "DRP4,2.5"},
        {DropCommand(4, 3.0), "DRP4,3"},
        {DropCommand(4, 0.0), "DRP4,0"},
        {DropCommand(4, -2.0), "DRP4,-2"},
        {DropCommand(4, 0.1), "DRP4,0.1"},
        {MoveItemUpCommand(5), "MIU5"},
        {MoveItemDownCommand(5), "MID5"},
        {ViewObjectCommand(1234), "VOB1234"},
        {QuickUseCommand(5, 0, 0, 0), "QUO5,0,0,0"},
        {RequestStatsCommand(), "RQS"},
        {StatsCommand(), "\\STATS"},
        {WhoCommand(), "\\WHO"},
        {BuyCommand(10, 2, 3), "BOB10,2,3"},
        {SellCommand(4, 7), "SOB4,7"},
        {ViewMerchantObjectCommand(99), "(VO 99"},
        {MerchantUseCommand(6), "(USE 6"},
        {ChallengeCommand(3), "(CU 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

// Only the very first character decides. A leading space turns " \who" into talk, and a ';' at the
// end of "hello;" stays part of the text.
TEST(Commands, TypedLinesBecomeTalkOrGoOutUnchanged)
{
    struct Case {
        const char* line;
        const char* sent;
    };
    const Case cases[] = {
        {"hello", ";hello"},   {"\\who", "\\who"},     {"'hello", "'hello"}, {"-hello", "-hello"},
        {"/hello", "/hello"},  {":hello", ":hello"},   {" \\who", "; \\who"}, {"\\FPS ", "\\FPS "},
        {"hello;", ";hello;"}, {"\\DESC x", "\\DESC x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatLineCommand(c.line), c.sent) << c.line;

    for (const char* fps : {"\\FPS", "\\fps", "\\Fps", "\\fPs"})
        EXPECT_TRUE(IsLocalFpsCommand(fps)) << fps;
    // The match needs the whole line. A trailing or leading space, a shorter or longer word, a
    // different lead character or an empty line all fail.
    for (const char* other : {"\\FPS ", " \\FPS", "\\FP", "FPS", "/FPS", "\\FPSX", ""})
        EXPECT_FALSE(IsLocalFpsCommand(other)) << other;
}

} // namespace
} // namespace veyra
