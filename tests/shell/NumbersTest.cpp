/*
 * Tests reading numbers from settings text and narrowing them to whole types. ReadNumberLenient
 * takes the longest leading decimal number, and ReadNumberStrict needs the whole text to be one.
 * The Leading* and Strict* readers read and narrow in one step and must match ReadNumberLenient or
 * ReadNumberStrict followed by the Narrow* functions for any text. Rounding goes half to even, and
 * out-of-range values are refused rather than wrapped. SettingNumber formats numbers for the
 * files, and RandomRange is checked with its own source and with fixed ones.
 */
#include "shell/Numbers.h"
#include "shell/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace veyra;

// Only a sign, decimal digits and one point are read. 1e3 stops at e and gives 1, 0x10 stops at x
// and gives 0, and text with no digits, a lone sign included, gives 0.
TEST(Numbers, LenientReadingTakesTheLongestLeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},    {" 12", 12},  {"12abc", 12}, {"", 0},      {"abc", 0},  {"-3", -3},
        {"2.5", 2.5},  {".5", 0.5},  {"5.", 5},     {"-", 0},     {"+7", 7},   {"1 2", 1},
        {"0x10", 0},   {"1e3", 1},   {"  -0.25x", -0.25},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ReadNumberLenient(c.text), c.value) << '"' << c.text << '"';
}

// Blanks around the number are allowed. Any other character, a trailing comma included, leaves the
// result empty, as do empty and all-blank texts.
TEST(Numbers, StrictReadingNeedsTheWholeText)
{
    EXPECT_EQ(ReadNumberStrict("12"), 12.0);
    EXPECT_EQ(ReadNumberStrict(" 12 "), 12.0);
    EXPECT_EQ(ReadNumberStrict("-3"), -3.0);
    for (const char* bad : {"", " ", "12abc", "abc", "1 2", "-", "0x10", "1e3", "12,"})
        EXPECT_FALSE(ReadNumberStrict(bad).has_value()) << '"' << bad << '"';
}

// Only exact halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, in both signs; other values
// round to the nearest whole number. LenientInt16 narrows with this same rounding.
TEST(Numbers, HalvesRoundToTheEvenNeighbour)
{
    struct Case {
        double in;
        double out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4, 2}, {2.6, 3}, {-3.5, -4}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    EXPECT_EQ(LenientInt16("2.5"), 2);
    EXPECT_EQ(LenientInt16("3.5"), 4);
}

// Each type's exact limit passes and the next value fails, for example 255 and 256 as a byte. A
// wrapped 300 would have read as 44.
TEST(Numbers, NarrowingRefusesWhatDoesNotFit)
{
    EXPECT_EQ(StrictByte("255"), 255);
    EXPECT_FALSE(StrictByte("256"));
    EXPECT_FALSE(StrictByte("-1"));
    EXPECT_EQ(StrictInt16("-32768"), -32768);
    EXPECT_FALSE(StrictInt16("32768"));
    EXPECT_EQ(StrictInt32("2147483647"), 2147483647);
    EXPECT_FALSE(StrictInt32("2147483648"));
    EXPECT_FALSE(StrictInt32("99999999999999999999999"));
    EXPECT_EQ(LenientByte("300"), 0); // out of range reads as 0 rather than wrapping
    EXPECT_EQ(LenientInt16("70000"), 0);
}

// Plain whole numbers take a quicker way; whatever the text, the result must be the general reader's.
TEST(Numbers, OneStepReadersAgreeWithReadingThenNarrowing)
{
    // The texts sit on the edges: each type's limits and their neighbours, signs alone or doubled,
    // leading zeros, blanks and a tab, halves, and malformed numbers.
    const char* texts[] = {"",       "-",      "+",          "0",           "-0",          "+7",
                           "007",    "12",     "12.",        "12.5",        "2.5",         "3.5",
                           "-2.5",   " 12",    "12 ",        "12a",         "12,3",        "1e5",
                           ".5",     "-.5",    "255",        "256",         "-1",          "32767",
                           "32768",  "-32768", "-32769",     "123456789",   "1234567890",  "2147483647",
                           "2147483648", "-2147483648", "-2147483649", "0000000000012", "99999999999999999999",
                           "--1",    "+-1",    "1.5.5",      "\t3"};
    for (const char* text : texts) {
        const double lenient = ReadNumberLenient(text);
        EXPECT_EQ(LeadingByte(text), NarrowByte(lenient)) << '"' << text << '"';
        EXPECT_EQ(LeadingInt16(text), NarrowInt16(lenient)) << '"' << text << '"';
        EXPECT_EQ(LeadingInt32(text), NarrowInt32(lenient)) << '"' << text << '"';
        const auto strict = ReadNumberStrict(text);
        // When the strict reading is empty, the one-step reader must answer empty too; otherwise
        // both must give the same narrowed value.
        EXPECT_EQ(StrictByte(text), strict ? NarrowByte(*strict) : std::nullopt) << '"' << text << '"';
        EXPECT_EQ(StrictInt16(text), strict ? NarrowInt16(*strict) : std::nullopt) << '"' << text << '"';
        EXPECT_EQ(StrictInt32(text), strict ? NarrowInt32(*strict) : std::nullopt) << '"' << text << '"';
    }
}

// The quick way reads a number's digits as one word. Any one character of any value, at any place of a
// number of up to ten characters, signed or not, must still give what the general reader gives.
TEST(Numbers, OneStepReadersAgreeWithTheGeneralOnesWhateverOneCharacterIs)
{
    // Every mismatch is counted, but only the first ten are printed, to keep the output of a
    // broken reader short.
    int mismatches = 0;
    for (const std::string sign : {"", "-", "+"}) {
        for (std::size_t length = 1; length <= 10; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (int byte = 0; byte < 256; ++byte) {
                    // Each text is a prefix of 9876543210 with one digit replaced by every byte
                    // value. Over three signs and lengths 1 to 10 that is 3 × 55 × 256 = 42240
                    // texts.
                    std::string text = sign + std::string("9876543210").substr(0, length);
                    // The index is counted past the sign, so the sign itself is never replaced.
                    text[sign.size() + at] = static_cast<char>(byte);
                    const auto strict = ReadNumberStrict(text);
                    const bool same = LeadingInt32(text) == NarrowInt32(ReadNumberLenient(text)) &&
                                      LeadingInt16(text) == NarrowInt16(ReadNumberLenient(text)) &&
                                      StrictInt32(text) == (strict ? NarrowInt32(*strict) : std::nullopt) &&
                                      StrictByte(text) == (strict ? NarrowByte(*strict) : std::nullopt);
                    if (!same && ++mismatches <= 10)
                        ADD_FAILURE() << "differs on \"" << text << "\" (byte " << byte << " at " << at << ")";
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A non-negative number gets one leading blank and a negative one gets none, the form written into
// the settings files.
TEST(Numbers, SettingNumbersCarryOneLeadingBlankWhenNotNegative)
{
    EXPECT_EQ(SettingNumber(7777), " 7777");
    EXPECT_EQ(SettingNumber(0), " 0");
    EXPECT_EQ(SettingNumber(-3), "-3");
}

// Besides staying within 1 to 3 over 3000 draws, every one of the three values must turn up.
TEST(Random, RangeOneToThreeYieldsOnlyOneTwoOrThree)
{
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
        const int v = static_cast<int>(RandomRange(1, 3));
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 3u);

    // The edges of the source: 0 gives low, the largest double below 1 still stays below high + 1.
    EXPECT_EQ(static_cast<int>(RandomRange(1, 3, [] { return 0.0; })), 1);
    // With a source just below 1, the truncated result must still be the top value, 3 here, and
    // never 4.
    EXPECT_EQ(static_cast<int>(RandomRange(1, 3, [] { return 0.99999999999; })), 3);
    EXPECT_EQ(static_cast<int>(RandomRange(1, 400, [] { return 0.9999999999; })), 400);
}
