/*
 * Exercises the protocol helpers that servers use on incoming text: a splitter that rebuilds
 * messages from arbitrary arrivals at the \x01 terminator and refuses input left waiting too long,
 * field splitting, strict integer reading, text cleaning, and hex-grid stepping, distance and
 * bounds. Each test feeds fixed inputs and compares with exact expected values.
 */
#include <gtest/gtest.h>

#include "devserver/Protocol.h"

namespace veyra::devserver {
namespace {

TEST(MessageSplitter, JoinsMessagesSplitOverArrivalsAndKeepsEmptyOnes)
{
    MessageSplitter splitter;
    std::vector<std::string> out;
    // The first arrival yields MOV3 and keeps "RP" pending; the second completes RPU, then two
    // adjacent terminators give an empty message. The output vector is appended to, not replaced.
    ASSERT_TRUE(splitter.Feed("MOV3\x01RP", out));
    EXPECT_EQ(out, (std::vector<std::string>{"MOV3"}));
    EXPECT_EQ(splitter.Pending(), 2u);
    ASSERT_TRUE(splitter.Feed("U\x01\x01;hi\x01", out));
    EXPECT_EQ(out, (std::vector<std::string>{"MOV3", "RPU", "", ";hi"}));
    EXPECT_EQ(splitter.Pending(), 0u);
}

TEST(MessageSplitter, RefusesMoreThan64KiBWithoutTerminator)
{
    std::vector<std::string> out;
    MessageSplitter exact;
    // MaxPendingInput - 1 bytes plus "b" leave exactly the limit waiting, which is accepted; "c"
    // makes one byte more and is refused.
    EXPECT_TRUE(exact.Feed(std::string(MaxPendingInput - 1, 'a'), out));
    EXPECT_TRUE(exact.Feed("b", out)); // exactly the limit may wait
    EXPECT_FALSE(exact.Feed("c", out));

    // Long input is fine as long as it is cut into messages.
    MessageSplitter chatty;
    std::string flood;
    // 5000 messages of 101 bytes total about 505000 bytes, yet at most 100 ever wait unterminated.
    for (int i = 0; i < 5000; ++i)
        flood += std::string(100, 'x') + '\x01';
    EXPECT_TRUE(chatty.Feed(flood, out));
    EXPECT_EQ(chatty.Pending(), 0u);

    // The limit counts what waits across arrivals, and a terminator in the same arrival cannot rescue an
    // over-long message: the outcome does not depend on how the stream was cut.
    MessageSplitter slow;
    // 64 arrivals of 1024 bytes leave 65536 waiting and are all accepted; the next "z" exceeds
    // that before its terminator is reached.
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(slow.Feed(std::string(1024, 'z'), out));
    EXPECT_FALSE(slow.Feed("z\x01", out));
    MessageSplitter whole;
    EXPECT_FALSE(whole.Feed(std::string(MaxPendingInput + 1, 'z') + '\x01', out));
}

TEST(SplitFields, CountsEmptyFields)
{
    EXPECT_EQ(SplitFields("a,,c", ','), (std::vector<std::string_view>{"a", "", "c"}));
    // An empty string is one empty field, and a trailing separator adds an empty last field.
    EXPECT_EQ(SplitFields("", ','), (std::vector<std::string_view>{""}));
    EXPECT_EQ(SplitFields("a,", ','), (std::vector<std::string_view>{"a", ""}));
}

TEST(ReadInteger, AcceptsOnlyPlainDecimalIntegers)
{
    // Nine digits are accepted and ten refused, so overflow is rejected rather than wrapped.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0}, {"7", 7}, {"-12", -12}, {"007", 7}, {"123456789", 123456789},
        {"", std::nullopt}, {"-", std::nullopt}, {" 3", std::nullopt}, {"3 ", std::nullopt},
        {"3.0", std::nullopt}, {"1e3", std::nullopt}, {"+3", std::nullopt}, {"0x10", std::nullopt},
        {"1234567890", std::nullopt}, {"99999999999999999999", std::nullopt}, {"--1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadInteger(c.text), c.value) << c.text;
}

TEST(CleanText, DropsWhatAMessageCannotCarry)
{
    // The tilde, control bytes and the newline are removed, as is the 0xff byte; the second
    // argument caps the length kept.
    EXPECT_EQ(CleanText("hi~there\x01\x02\n", 100), "hithere");
    EXPECT_EQ(CleanText("a\xff" "b}", 100), "ab}");
    EXPECT_EQ(CleanText("abcdef", 3), "abc");
    EXPECT_TRUE(IsSafeFieldText("Trader Bo"));
    EXPECT_FALSE(IsSafeFieldText("a,b"));
    EXPECT_FALSE(IsSafeFieldText("a~b"));
    EXPECT_FALSE(IsSafeFieldText("a\x01" "b"));
}

TEST(HexGrid, StepsDependOnColumnParity)
{
    // Heading 2 from odd column 5 moves up a row to (6,9), but from even column 6 stays on row 10;
    // headings 0 and 7 leave the cell unchanged.
    const struct {
        Cell from;
        int heading;
        Cell to;
    } cases[] = {
        {{5, 10}, 2, {6, 9}},  {{6, 10}, 2, {7, 10}}, {{5, 10}, 5, {4, 10}}, {{6, 10}, 5, {5, 11}},
        {{5, 10}, 1, {5, 9}},  {{6, 10}, 4, {6, 11}}, {{5, 10}, 3, {6, 10}}, {{6, 10}, 3, {7, 11}},
        {{5, 10}, 6, {4, 9}},  {{6, 10}, 6, {5, 10}}, {{6, 10}, 0, {6, 10}}, {{6, 10}, 7, {6, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepFrom(c.from, c.heading), c.to) << c.from.x << "," << c.from.y << " heading " << c.heading;
}

TEST(HexGrid, OppositeStepsReturnAndNeighboursAreOneStepAway)
{
    for (int x = 1; x <= MapWidth; ++x)
        for (int y = 2; y < MapHeight; ++y)
            for (int h = 1; h <= 6; ++h) {
                const Cell c{x, y};
                const Cell n = StepFrom(c, h);
                // Pairs headings 1 with 4, 2 with 5 and 3 with 6: h=2 gives (4 % 6) + 1 = 5.
                const int opposite = (h + 2) % 6 + 1;
                ASSERT_EQ(StepFrom(n, opposite), c) << x << "," << y << " heading " << h;
                ASSERT_EQ(HexDistance(c, n), 1);
            }
    EXPECT_EQ(HexDistance({25, 25}, {25, 22}), 3);
    EXPECT_EQ(HexDistance({10, 10}, {13, 10}), 3);
    EXPECT_EQ(HexDistance({10, 10}, {10, 10}), 0);
}

TEST(HexGrid, LegalBandEdges)
{
    // These cases put the legal band at columns 6 to 45 and rows 4 to 47, inside a grid that has
    // columns 1 to 50 and includes row 51.
    EXPECT_TRUE(InLegalBand({6, 4}));
    EXPECT_TRUE(InLegalBand({45, 47}));
    EXPECT_FALSE(InLegalBand({5, 20}));
    EXPECT_FALSE(InLegalBand({46, 20}));
    EXPECT_FALSE(InLegalBand({20, 3}));
    EXPECT_FALSE(InLegalBand({20, 48}));
    EXPECT_TRUE(InGrid({50, 51}));
    EXPECT_FALSE(InGrid({0, 1}));
    EXPECT_FALSE(InGrid({51, 1}));
}

} // namespace
} // namespace veyra::devserver
