/*
 * Tests the framing layer. ReadField and MessageFields cut separated fields by 1-based index. The
 * CharacterBits kernels mark where a character occurs in the first 64 characters of a text as a
 * bitmask. PlainShortFields and NumberFields read small numeric fields quickly. Arriving bytes are
 * split into terminator-ended messages, with a ReceiveBuffer carrying an unfinished message from
 * one arrival to the next. Several tests compare a fast path with a plain reference on generated
 * texts held in exactly-sized heap blocks, so a sanitizer build reports reads past the end.
 * SendData is checked for the terminator it appends and its 300-byte limit.
 */
#include "net/Connection.h"
#include "net/Framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veyra {
namespace {

// A one-character string of the terminator, used to build arrivals.
const std::string T(1, MessageTerminator);

// Field numbers start at 1. Zero, negative numbers and numbers past the last field give an empty
// result, as does an empty field between two separators. Only the given separator splits, so
// "a,b~c" cut at '~' keeps "a,b" whole.
TEST(ReadField, Cases)
{
    struct Case {
        int n;
        std::string text;
        char separator;
        std::string expected;
    };
    const Case cases[] = {
        {1, "a,b,c", ',', "a"},
        {2, "a,b,c", ',', "b"},
        {3, "a,b,c", ',', "c"},
        {4, "a,b,c", ',', ""},
        {0, "a,b,c", ',', ""},
        {-1, "a,b,c", ',', ""},
        {2, "a,,c", ',', ""},
        {3, "a,,c", ',', "c"},
        {1, "", ',', ""},
        {2, "abc", ',', ""},
        {1, "abc", ',', "abc"},
        {2, "a,", ',', ""},
        {1, ",b", ',', ""},
        {2, "Hi~255~0", '~', "255"},
        {1, "a,b~c", '~', "a,b"},
        {3, "1-2-3-4", '-', "3"},
        // Past the fields a message keeps at hand.
        {12, "1,2,3,4,5,6,7,8,9,10,11,12,13,14", ',', "12"},
        {13, "1,2,3,4,5,6,7,8,9,10,11,12,13,14", ',', "13"},
        {14, "1,2,3,4,5,6,7,8,9,10,11,12,13,14", ',', "14"},
        {15, "1,2,3,4,5,6,7,8,9,10,11,12,13,14", ',', ""},
        {13, "1,2,3,4,5,6,7,8,9,10,11,12", ',', ""},
        {13, "1,2,3,4,5,6,7,8,9,10,11,12,", ',', ""},
        // Long messages: fields before, across and after the 64th character.
        {2, std::string(60, 'a') + ",b,c", ',', "b"},
        {3, std::string(60, 'a') + ",b,c", ',', "c"},
        {1, std::string(70, 'a') + ",b", ',', std::string(70, 'a')},
        {2, std::string(70, 'a') + ",b", ',', "b"},
        {3, std::string(70, 'a') + ",b", ',', ""},
        {2, "x," + std::string(70, 'a') + ",b", ',', std::string(70, 'a')},
        {3, "x," + std::string(70, 'a') + ",b", ',', "b"},
        {2, std::string(63, 'a') + ",b", ',', "b"},
        {2, std::string(64, 'a') + ",b", ',', "b"},
        {1, std::string(64, 'a'), ',', std::string(64, 'a')},
        {2, std::string(64, 'a'), ',', ""},
        {2, std::string(65, 'a'), ',', ""},
    };
    for (const Case& c : cases) {
        // Each case is read both through ReadField and through a MessageFields view, and the two
        // must agree.
        EXPECT_EQ(ReadField(c.n, c.text, c.separator), c.expected) << c.n << " of \"" << c.text << "\"";
        EXPECT_EQ(MessageFields(c.text, c.separator)(c.n), c.expected) << c.n << " of \"" << c.text << "\"";
    }
}

// Every kernel against a plain loop, for every length up to past the 64 characters it looks at, with the
// character at every place and in varied patterns. Each text has a heap block of exactly its size, so that
// the sanitizer pass catches a kernel reading past it.
TEST(CharacterBits, EveryKernelMarksTheCharactersOfTheTextAndNoOthers)
{
    // A fixed-seed linear congruential generator makes the generated texts the same on every run,
    // so a failure can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // Sizes 0 to 70 cover the empty text and lengths below, at and above the 64 characters a mask
    // holds.
    for (std::size_t size = 0; size <= 70; ++size) {
        std::vector<std::string> texts;
        texts.push_back(std::string(size, ','));
        texts.push_back(std::string(size, 'a'));
        for (std::size_t at = 0; at < size; ++at) {
            std::string one(size, '7');
            one[at] = ',';
            texts.push_back(one);
        }
        for (int r = 0; r < 8; ++r) {
            std::string mixed(size, 'x');
            for (char& c : mixed)
                c = "0,9,-~\x01\xff"[next() % 8];
            texts.push_back(mixed);
        }
        for (const std::string& text : texts) {
            const std::unique_ptr<char[]> exact(new char[size]);
            std::copy(text.begin(), text.end(), exact.get());
            const std::string_view view(exact.get(), size);
            std::uint64_t expected = 0;
            // In this reference, bit i is set when character i is a comma, and characters from
            // index 64 on are ignored.
            for (std::size_t i = 0; i < size && i < 64; ++i)
                expected |= static_cast<std::uint64_t>(text[i] == ',') << i;
            EXPECT_EQ(CharacterBits(view, ','), expected) << '"' << text << '"';
            EXPECT_EQ(framing_detail::CharacterBitsPortable(view, ','), expected) << '"' << text << '"';
            // The wide kernel returns an optional and is checked only when it produces a value.
            if (const auto wide = framing_detail::CharacterBitsWide(view, ','))
                EXPECT_EQ(*wide, expected) << '"' << text << '"';
        }
    }
}

// The text in a heap block of exactly its size, so that the sanitizer pass catches a read past its end.
struct ExactText {
    // bytes is declared before view, so it is initialised first and view can take bytes.get().
    // Swapping the two declarations would build the view from a null pointer.
    explicit ExactText(const std::string& text) : bytes(new char[text.size()]), view(bytes.get(), text.size())
    {
        std::copy(text.begin(), text.end(), bytes.get());
    }
    std::unique_ptr<char[]> bytes;
    std::string_view view;
};

// Which texts the all-at-once cut takes, and the numbers it gives them.
TEST(PlainShortFields, TakesOnlyTextsOfExactlyNPlainFields)
{
    struct Case {
        std::string text;
        bool plain;
        std::array<std::uint16_t, 4> values;
    };
    const std::vector<Case> cases = {
        {"1234,5,20,30", true, {1234, 5, 20, 30}},
        {"0,0,0,0", true, {0, 0, 0, 0}},
        {"0099,1,9999,07", true, {99, 1, 9999, 7}},
        {"9999,9999,9999,9", true, {9999, 9999, 9999, 9}}, // 16 characters
        {"9999,9999,9999,99", false, {}},                   // 17
        {"1,2,3", false, {}},
        {"1,2,3,4,5", false, {}},
        {"12345,1,1,1", false, {}},
        {"1,,3,4", false, {}},
        {",1,2,3", false, {}},
        {"1,2,3,", false, {}},
        {"+1,2,3,4", false, {}},
        {"-1,2,3,4", false, {}},
        {"1,2,3,4 ", false, {}},
        {"1.5,2,3,4", false, {}},
        {"1,2,3,\xb1", false, {}},
        {"1~2~3~4", false, {}},
    };
    for (const Case& c : cases) {
        const ExactText text(c.text);
        std::array<std::uint16_t, 4> values{};
        EXPECT_EQ(PlainShortFields(text.view, ',', values), c.plain) << '"' << c.text << '"';
        if (c.plain)
            EXPECT_EQ(values, c.values) << '"' << c.text << '"';
    }
}

// Whichever way the fields are taken, each reader gives what it gives the field MessageFields cuts: over
// hand-picked texts and many made of digits, separators and the characters that make a number unusual.
TEST(NumberFields, EveryReaderAgreesWithTheFieldByFieldReading)
{
    // The hand-picked texts include a value past 16 bits, signs, spaces, decimals, leading zeros
    // and more fields than either reader is asked for.
    std::vector<std::string> texts = {"",        "1",          "1,2",      "300,7",      "1234,5,20,30",
                                      "70000,1", "1,2,3,4,5",  " 1,2",     "1.5,2.5",    "-3,+4,5,6",
                                      "9,x,1,1", "0001,0255,0256,1", "2,3,4,5,6,7,8,9"};
    std::uint32_t seed = 777;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const std::string_view alphabet = "0123456789,,,,-+. \xff";
    for (int r = 0; r < 4000; ++r) {
        std::string text;
        // Even rounds build well-formed digit fields and sometimes change one character. Odd
        // rounds draw up to 18 characters from an alphabet that favours commas.
        if (r % 2 == 0) {
            // One to five fields of one to five digits, now and then with one character replaced.
            const int count = 1 + static_cast<int>(next() % 5);
            for (int f = 0; f < count; ++f) {
                if (f > 0)
                    text.push_back(',');
                for (std::uint32_t d = 0, digits = 1 + next() % 5; d < digits; ++d)
                    text.push_back(static_cast<char>('0' + next() % 10));
            }
            if (next() % 4 == 0)
                text[next() % text.size()] = alphabet[next() % alphabet.size()];
        } else {
            text.resize(next() % 19);
            for (char& c : text)
                c = alphabet[next() % alphabet.size()];
        }
        texts.push_back(text);
    }
    for (const std::string& t : texts) {
        const ExactText text(t);
        const MessageFields fields(text.view, ',');
        const NumberFields<2> two(text.view, ',');
        const NumberFields<4> four(text.view, ',');
        // NumberFields<2> is asked only for its first two fields. NumberFields<4> covers all four,
        // and each answer must match reading the cut field on its own.
        for (int n = 1; n <= 4; ++n) {
            const std::string_view field = fields(n);
            EXPECT_EQ(four.Leading16(n), LeadingInt16(field)) << n << " of \"" << t << '"';
            EXPECT_EQ(four.Strict16(n), StrictInt16(field)) << n << " of \"" << t << '"';
            EXPECT_EQ(four.LeadingByte(n), LeadingByte(field)) << n << " of \"" << t << '"';
            if (n <= 2) {
                EXPECT_EQ(two.Leading16(n), LeadingInt16(field)) << n << " of \"" << t << '"';
                EXPECT_EQ(two.Strict16(n), StrictInt16(field)) << n << " of \"" << t << '"';
                EXPECT_EQ(two.LeadingByte(n), LeadingByte(field)) << n << " of \"" << t << '"';
            }
        }
    }
}

// Messages are found 64 characters at a time: terminators on both sides of each block's edge, empty
// messages, and messages longer than a block must all come out whole and in order.
TEST(ForEachMessage, MessagesAcrossBlockEdgesComeOutWholeAndInOrder)
{
    for (const std::vector<std::size_t>& lengths :
         {std::vector<std::size_t>{63, 0, 62, 1}, {64, 63, 64}, {0, 0, 0}, {150, 3, 200, 0, 17}, {127, 127, 1}}) {
        std::string bytes;
        std::vector<std::string> expected;
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            expected.push_back(std::string(lengths[k], static_cast<char>('a' + k)));
            bytes += expected.back();
            bytes += MessageTerminator;
        }
        std::vector<std::string> seen;
        ForEachMessage(bytes, [&seen](std::string_view message) { seen.emplace_back(message); });
        EXPECT_EQ(seen, expected) << bytes.size() << " bytes";
    }
}

TEST(SplitArrival, ArrivalsBecomeMessagesInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> arrivals;
        std::vector<std::string> messages;
        std::string remainder;
    };
    // Each case runs twice. SplitArrival copies whole messages into a vector and keeps the
    // unfinished tail in ReceiveRemainder. CutArrivalInPlace gives the same messages as views.
    const Case cases[] = {
        {"one message", {"SUI5" + T}, {"SUI5"}, ""},
        {"merged", {"SUI5" + T + "SMNTown" + T + "DSM" + T}, {"SUI5", "SMNTown", "DSM"}, ""},
        {"split across arrivals", {"SUI5" + T + "SMN", "Town" + T}, {"SUI5", "SMNTown"}, ""},
        {"split in three", {"S", "MNTo", "wn" + T}, {"SMNTown"}, ""},
        {"lone terminator completes the remainder", {"DSM", T}, {"DSM"}, ""},
        {"two terminators give an empty message", {"A" + T + T + "B" + T}, {"A", "", "B"}, ""},
        {"lone terminator alone", {T}, {""}, ""},
        {"no terminator waits", {"SMNTo", "wn"}, {}, "SMNTown"},
        {"remainder after the last terminator", {"A" + T + "B"}, {"A"}, "B"},
        {"empty arrival changes nothing", {"AB", ""}, {}, "AB"},
        {"8-bit characters pass unchanged", {std::string("\xE9t\xE9\x80") + T}, {std::string("\xE9t\xE9\x80")}, ""},
    };
    for (const Case& c : cases) {
        ReceiveBuffer buffer;
        std::vector<std::string> messages;
        for (const std::string& arrival : c.arrivals)
            SplitArrival(buffer, arrival, messages);
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(buffer.ReceiveRemainder, c.remainder) << c.name;

        // The same left in place, each arrival's messages taken before the next arrives.
        ReceiveBuffer viewBuffer;
        std::string joined;
        std::vector<std::string> taken;
        for (const std::string& arrival : c.arrivals) {
            // cut.first holds the message finished by joining the stored remainder with the start
            // of this arrival. The loop expects cut.rest to hold only complete messages, each
            // followed by a terminator, with any trailing fragment kept in ReceiveRemainder.
            const ArrivalInPlace cut = CutArrivalInPlace(viewBuffer, arrival, joined);
            if (cut.first)
                taken.emplace_back(*cut.first);
            for (std::string_view rest = cut.rest; !rest.empty(); rest.remove_prefix(rest.find(MessageTerminator) + 1))
                taken.emplace_back(rest.substr(0, rest.find(MessageTerminator)));
        }
        EXPECT_EQ(taken, c.messages) << c.name << " (views)";
        EXPECT_EQ(viewBuffer.ReceiveRemainder, c.remainder) << c.name << " (views)";
    }
}

// 1200 messages in one arrival check that no message is lost however many arrive at once.
TEST(SplitArrival, EveryMessageOfALargeArrivalIsKept)
{
    std::string arrival;
    for (int i = 0; i < 1200; ++i)
        arrival += "SUI" + std::to_string(i) + T;
    ReceiveBuffer buffer;
    std::vector<std::string> messages;
    SplitArrival(buffer, arrival, messages);
    ASSERT_EQ(messages.size(), 1200u);
    EXPECT_EQ(messages[500], "SUI500");
    EXPECT_EQ(messages.back(), "SUI1199");
}

// "@" starts a message whose remainder then grows past MaxReceiveRemainder. The remainder is then
// emptied, and everything up to the next terminator is skipped. So the fifth chunk and "tail"
// never appear, and only "SMNTown" after that terminator comes through.
TEST(SplitArrival, OversizedRemainderIsDiscardedWithTheRestOfItsMessage)
{
    ReceiveBuffer buffer;
    std::vector<std::string> messages;
    const std::string chunk(16 * 1024, 'x');
    SplitArrival(buffer, "SUI1" + T + "@", messages);
    for (int i = 0; i < 4; ++i)
        SplitArrival(buffer, chunk, messages); // 64 KiB + 1 without a terminator
    EXPECT_TRUE(buffer.ReceiveRemainder.empty());
    SplitArrival(buffer, chunk + "tail" + T + "SMNTown" + T, messages);
    EXPECT_EQ(messages, (std::vector<std::string>{"SUI1", "SMNTown"}));
    EXPECT_TRUE(buffer.ReceiveRemainder.empty());

    // A remainder of exactly the limit is still kept.
    ReceiveBuffer atLimit;
    messages.clear();
    SplitArrival(atLimit, std::string(MaxReceiveRemainder, 'y'), messages);
    SplitArrival(atLimit, T, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), MaxReceiveRemainder);
}

// Records every byte written so the test can compare the exact output. Connect does nothing here.
class RecordingSocket : public SocketPort {
public:
    std::string written;
    void Connect(const std::string&, int) override {}
    void Write(std::string_view bytes) override { written.append(bytes); }
};

// 299 characters plus the terminator make 300, the longest message accepted. Longer messages are
// dropped whole rather than cut short. With a null Socket, SendData does nothing.
TEST(SendData, AppendsTheTerminatorAndDropsWhatIsTooLong)
{
    RecordingSocket socket;
    Connection connection;
    connection.Socket = &socket;

    SendData(connection, "RPU");
    EXPECT_EQ(socket.written, "RPU" + T);

    socket.written.clear();
    const std::string longest(299, 'a');
    SendData(connection, longest);
    EXPECT_EQ(socket.written, longest + T) << "299 characters and the terminator make 300";

    socket.written.clear();
    SendData(connection, std::string(300, 'a'));
    SendData(connection, std::string(5000, 'a'));
    EXPECT_EQ(socket.written, "");

    connection.Socket = nullptr;
    SendData(connection, "RPU"); // no socket yet: nothing happens
}

} // namespace
} // namespace veyra
