#pragma once
// The wire format of the connection: every message in both directions is a short text of 8-bit
// characters ended by the character with code 1. This layer turns received bytes into messages and
// messages into bytes; it never touches a socket.
#include "shell/Inline.h"
#include "shell/Numbers.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace framing_detail {
// One bit per character of an eight-character word that equals the pattern's byte (the first character
// is the lowest byte of the word), without a branch per character.
VEYRA_ALWAYS_INLINE std::uint64_t WordBits(std::uint64_t word, std::uint64_t pattern)
{
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ pattern;                       // zero where the character is
    const std::uint64_t zero = ~(((x & Low7) + Low7) | x | Low7); // 0x80 in exactly those bytes
    return ((zero >> 7) * 0x0102040810204080ULL) >> 56;
}

// One bit per character of the word that is a decimal digit. Each byte is judged on its own: its top bit
// is set aside before the sums, so no carry crosses into the next byte.
VEYRA_ALWAYS_INLINE std::uint64_t DigitBits(std::uint64_t word)
{
    constexpr std::uint64_t High = 0x8080808080808080ULL;
    const std::uint64_t low7 = word & ~High;
    const std::uint64_t atLeast0 = low7 + 0x5050505050505050ULL; // top bit set from '0' (0x30) on
    const std::uint64_t above9 = low7 + 0x4646464646464646ULL;   // top bit set from ':' (0x3A) on
    const std::uint64_t digit = atLeast0 & ~above9 & ~word & High;
    return ((digit >> 7) * 0x0102040810204080ULL) >> 56;
}
// For the sixteen characters of two words (the first character the lowest byte of low): one bit per
// character that is the separator, and one per decimal digit. With SSE2, which every x86-64 processor
// has, each is one comparison of all sixteen at once.
VEYRA_ALWAYS_INLINE void SeparatorAndDigitBits(std::uint64_t low, std::uint64_t high, char separator,
                                               std::uint32_t& separators, std::uint32_t& digits)
{
#if defined(__SSE2__)
    const __m128i characters = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    // Signed bytes: a character from 128 up is negative, below '0', and no digit.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(characters, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(characters, _mm_set1_epi8('9' + 1)));
    separators = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(characters, _mm_set1_epi8(separator))));
    digits = static_cast<std::uint32_t>(_mm_movemask_epi8(digit));
#else
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(separator);
    separators = static_cast<std::uint32_t>(WordBits(low, pattern) | (WordBits(high, pattern) << 8));
    digits = static_cast<std::uint32_t>(DigitBits(low) | (DigitBits(high) << 8));
#endif
}
} // namespace framing_detail

// The numbers of a text of exactly N fields of one to four decimal digits each (no sign, no blank), split by
// the separator, 16 characters at most: how most character messages look. False for any other text, which
// the caller then reads field by field; for a text this accepts, that reading gives the same numbers. All
// fields are cut at once from two words, without a call or a branch per character.
template <std::size_t N>
VEYRA_ALWAYS_INLINE bool PlainShortFields(std::string_view text, char separator, std::array<std::uint16_t, N>& values)
{
    static_assert(N >= 1 && N <= 8);
    constexpr std::size_t MaxSize = 16;
    constexpr std::size_t MaxDigits = 4;
    const std::size_t size = text.size();
    if (size < 2 * N - 1 || size > MaxSize)
        return false;
    // The text's characters in two words, the bytes past its end zero; only its own characters are read.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (size >= 8) {
        std::uint64_t last = 0;
        std::memcpy(&low, text.data(), sizeof low);
        std::memcpy(&last, text.data() + size - 8, sizeof last);
        high = size == 8 ? 0 : last >> (8 * (MaxSize - size));
    } else {
        low = numbers_detail::LoadShortText(text.data(), size);
    }
    const std::uint32_t inText = (std::uint32_t{1} << size) - 1;
    std::uint32_t separators = 0;
    std::uint32_t digits = 0;
    framing_detail::SeparatorAndDigitBits(low, high, separator, separators, digits);
    separators &= inText;
    digits &= inText;
    // Every character a digit or a separator, no separator first, last or next to another: fields of at
    // least one digit. That there are exactly N shows while cutting them.
    if ((separators | digits) != inText || (separators & 1) != 0 || (separators >> (size - 1)) != 0 ||
        (separators & (separators >> 1)) != 0)
        return false;
    const unsigned __int128 characters = (static_cast<unsigned __int128>(high) << 64) | low;
    std::uint32_t ends = separators | (std::uint32_t{1} << size); // the text's end closes the last field
    std::size_t start = 0;
    for (std::size_t k = 0; k < N; ++k) {
        const auto end = static_cast<std::size_t>(std::countr_zero(ends));
        ends &= ends - 1;
        // With fewer fields no bit is left here, and the length comes out far too long.
        const std::size_t length = end - start;
        if (length > MaxDigits)
            return false;
        // The field's digits right-aligned in four bytes under zeros, then added pairwise as PlainWhole does.
        std::uint32_t v = static_cast<std::uint32_t>(characters >> (8 * start)) << (8 * (MaxDigits - length));
        v = ((v & 0x0F0F0F0Fu) * 2561u) >> 8;
        v = ((v & 0x00FF00FFu) * 6553601u) >> 16;
        values[k] = static_cast<std::uint16_t>(v);
        start = end + 1;
    }
    return ends == 0; // a separator left over: more than N fields
}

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

// The numeric fields 1..N of a message, each as the number reader named reads the field MessageFields
// gives, but all taken at once by PlainShortFields when the text has that shape.
template <std::size_t N>
class NumberFields {
public:
    VEYRA_ALWAYS_INLINE NumberFields(std::string_view text, char separator)
        : text_(text), separator_(separator), plain_(PlainShortFields(text, separator, values_))
    {
    }
    // n from 1 to N.
    VEYRA_ALWAYS_INLINE std::optional<std::int16_t> Leading16(int n) const
    {
        return plain_ ? Value(n) : LeadingInt16(Field(n));
    }
    VEYRA_ALWAYS_INLINE std::optional<std::int16_t> Strict16(int n) const
    {
        return plain_ ? Value(n) : StrictInt16(Field(n));
    }
    VEYRA_ALWAYS_INLINE std::optional<std::uint8_t> LeadingByte(int n) const
    {
        return plain_ ? ByteValue(n) : veyra::LeadingByte(Field(n));
    }

private:
    // A plain field has at most four digits: it fits 16 bits, and a byte when below 256.
    std::int16_t Value(int n) const { return static_cast<std::int16_t>(values_[static_cast<std::size_t>(n - 1)]); }
    std::optional<std::uint8_t> ByteValue(int n) const
    {
        const std::uint16_t v = values_[static_cast<std::size_t>(n - 1)];
        return v <= 255 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(v)) : std::nullopt;
    }
    std::string_view Field(int n) const { return FieldView(n, text_, separator_); }

    std::string_view text_;
    char separator_;
    std::array<std::uint16_t, N> values_{};
    bool plain_;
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
