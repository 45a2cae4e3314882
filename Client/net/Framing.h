#pragma once
// The wire format of the connection: every message in both directions is a short text of 8-bit
// characters ended by the character with code 1. This layer turns received bytes into messages and
// messages into bytes; it never touches a socket.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

inline constexpr char MessageTerminator = '\x01';

// A framed command longer than this (terminator included) is not sent.
inline constexpr std::size_t MaxFramedLength = 300;

// Received characters without a terminator are kept up to this size; a longer run can only be a broken
// or hostile stream and is thrown away together with the rest of that message.
inline constexpr std::size_t MaxReceiveRemainder = 64 * 1024;

// How many characters CharacterBits looks at: one bit each in a 64-bit word.
inline constexpr std::size_t CharacterBitsWindow = 64;

// Bit i is set when text[i] is c, for the first 64 characters of the text; the rest is not looked at.
// Uses the widest kernel the processor has: every one reads only the text's own characters.
std::uint64_t CharacterBits(std::string_view text, char c);
namespace framing_detail {
std::uint64_t CharacterBitsPortable(std::string_view text, char c);
// Nothing when the processor cannot run it.
std::optional<std::uint64_t> CharacterBitsWide(std::string_view text, char c);
} // namespace framing_detail

// Calls handle with every message that the bytes hold, each without its terminator, in order. The bytes
// must end with a terminator (an arrival's complete messages, as CutArrivalInPlace gives them). The bytes
// are looked at 64 at a time rather than searched once per message.
template <typename Handle>
void ForEachMessage(std::string_view bytes, Handle&& handle)
{
    std::size_t start = 0;
    for (std::size_t block = 0; block < bytes.size(); block += CharacterBitsWindow) {
        for (std::uint64_t ends = CharacterBits(bytes.substr(block), MessageTerminator); ends != 0; ends &= ends - 1) {
            const std::size_t end = block + static_cast<std::size_t>(std::countr_zero(ends));
            handle(bytes.substr(start, end - start));
            start = end + 1;
        }
    }
}

// Field n (counting from 1) of the text, fields separated by the given character. A field that does not
// exist (n below 1, or beyond the last separator plus one) is the empty text.
std::string ReadField(int n, std::string_view text, char separator);
std::string_view FieldView(int n, std::string_view text, char separator);

// The fields of one message: field n is what ReadField(n, ...) gives, as a view into the text, which must
// outlive this. The separators among the first 64 characters are found in one pass (CharacterBits) and
// kept as the bits of one number; a field that runs past them is found by a plain scan.
class MessageFields {
public:
    MessageFields(std::string_view text, char separator)
        : text_(text), separator_(separator), separators_(CharacterBits(text, separator))
    {
    }
    std::string_view operator()(int n) const
    {
        if (n < 1)
            return {};
        // Drop the separators before the field's own: clearing the lowest bit of nothing leaves nothing,
        // so this takes the same steps whether or not there are that many.
        std::uint64_t rest = separators_;
        for (int k = 2; k < n; ++k)
            rest &= rest - 1;
        std::size_t start = 0;
        if (n > 1) {
            if (rest == 0)
                return text_.size() <= Window ? std::string_view() : FieldView(n, text_, separator_);
            start = static_cast<std::size_t>(std::countr_zero(rest)) + 1;
            rest &= rest - 1;
        }
        if (rest != 0)
            return {text_.data() + start, static_cast<std::size_t>(std::countr_zero(rest)) - start};
        return text_.size() <= Window ? std::string_view(text_.data() + start, text_.size() - start)
                                      : FieldView(n, text_, separator_);
    }

private:
    static constexpr std::size_t Window = CharacterBitsWindow;
    std::string_view text_;
    char separator_;
    std::uint64_t separators_ = 0; // bit i: character i is a separator
};

// The receive side of one connection: the characters after the last terminator wait here for the rest
// of their message.
struct ReceiveBuffer {
    std::string ReceiveRemainder;
    // Set when an unterminated run outgrew MaxReceiveRemainder: everything up to the next terminator
    // belongs to the discarded message and is dropped too.
    bool DiscardingOversized = false;
};

// Cuts one arrival of bytes into complete messages, appended to messages in order of arrival. The
// remainder is updated before the caller handles any of them. Every complete message is returned,
// however many one arrival holds.
void SplitArrival(ReceiveBuffer& buffer, std::string_view bytes, std::vector<std::string>& messages);

// The same cut without copies, for a caller that handles the messages at once: the first complete message
// (put together in joined when its start came in an earlier arrival; nothing when it belongs to a discarded
// one) and the bytes of every further complete message, each with its terminator. The buffer already holds
// the new tail. The views hold as long as bytes and joined are neither changed nor freed.
struct ArrivalInPlace {
    std::optional<std::string_view> first;
    std::string_view rest;
};
ArrivalInPlace CutArrivalInPlace(ReceiveBuffer& buffer, std::string_view bytes, std::string& joined);

// The message with its terminator, or nothing when that is longer than MaxFramedLength.
std::optional<std::string> FrameMessage(std::string_view message);

} // namespace veyra
