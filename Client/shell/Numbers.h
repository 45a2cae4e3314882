#pragma once
// Numbers travel and are stored as decimal text. Every reader of a number in a message, a settings file
// or a data file goes through these helpers, so that rounding and range checks are the same everywhere.
#include "shell/Inline.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace veyra {

// The longest leading decimal number of the text (leading blanks allowed, optional sign, digits, an
// optional fraction). Empty or non-numeric text gives 0.
double ReadNumberLenient(std::string_view text);

// The whole text (blanks around it allowed) must form one decimal number; otherwise nothing.
std::optional<double> ReadNumberStrict(std::string_view text);

// Nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);

// Round half to even, then narrow to the field's width; nothing when the result does not fit.
std::optional<std::uint8_t> NarrowByte(double value);
std::optional<std::int16_t> NarrowInt16(double value);
std::optional<std::int32_t> NarrowInt32(double value);

// Lenient reads for settings and data files: a value that does not fit its width reads as 0.
std::uint8_t LenientByte(std::string_view text);
std::int16_t LenientInt16(std::string_view text);
std::int32_t LenientInt32(std::string_view text);

namespace numbers_detail {

// Most numbers that travel are plain whole numbers ("-12", "305"): an optional sign and one to eight
// digits making up the whole text. They are read here as one word, all digits at once, without the detour
// through a fraction and rounding and without a branch per digit; and inline, so that the result does not
// go through memory. Anything else is left to the general readers.

// The characters of a text of 1 to 8 characters as one word, the first in the lowest byte, the bytes above
// the text zero. Reads only the text's own characters.
VEYRA_ALWAYS_INLINE std::uint64_t LoadShortText(const char* text, std::size_t size)
{
    if (size >= 4) {
        // Two four-character loads, the second ending with the text: where they overlap they agree.
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, text, sizeof low);
        std::memcpy(&high, text + size - 4, sizeof high);
        return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << (8 * (size - 4)));
    }
    // One to three characters: the first, the middle and the last cover them all.
    const auto at = [text](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])); };
    return at(0) | (at(size / 2) << (8 * (size / 2))) | (at(size - 1) << (8 * (size - 1)));
}

VEYRA_ALWAYS_INLINE bool PlainWhole(std::string_view text, std::int64_t& value)
{
    constexpr std::size_t MaxDigits = 8;
    const bool sign = !text.empty() && (text[0] == '+' || text[0] == '-');
    const bool negative = sign && text[0] == '-';
    const std::size_t count = text.size() - (sign ? 1 : 0);
    if (count == 0 || count > MaxDigits)
        return false;
    const std::uint64_t word = LoadShortText(text.data() + (sign ? 1 : 0), count);
    // A byte is a digit when neither adding 0x46 nor taking 0x30 from it sets its top bit. Carries and
    // borrows only start at a byte that is no digit, so the first such byte is always caught.
    const std::uint64_t inText = ~0ULL >> (64 - 8 * count);
    const std::uint64_t outside = ((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
    if ((outside & inText) != 0)
        return false;
    // Right-align the digits under leading zeros, then add neighbours pairwise: 2, 4, then 8 digits. Up
    // to four digits (almost every number in a message) fit half a word and take two steps.
    std::int64_t whole = 0;
    if (count <= 4) {
        std::uint32_t v = static_cast<std::uint32_t>(word) << (32 - 8 * count);
        v = ((v & 0x0F0F0F0Fu) * 2561u) >> 8;
        v = ((v & 0x00FF00FFu) * 6553601u) >> 16;
        whole = static_cast<std::int64_t>(v);
    } else {
        std::uint64_t v = word << (64 - 8 * count);
        v = ((v & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
        v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
        v = ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
        whole = static_cast<std::int64_t>(v);
    }
    value = negative ? -whole : whole;
    return true;
}

// The general readers, for everything that is not a plain whole number.
std::optional<std::uint8_t> LeadingByte(std::string_view text);
std::optional<std::int16_t> LeadingInt16(std::string_view text);
std::optional<std::int32_t> LeadingInt32(std::string_view text);
std::optional<std::uint8_t> StrictByte(std::string_view text);
std::optional<std::int16_t> StrictInt16(std::string_view text);
std::optional<std::int32_t> StrictInt32(std::string_view text);

template <typename T, std::optional<T> (*General)(std::string_view)>
VEYRA_ALWAYS_INLINE std::optional<T> Read(std::string_view text)
{
    std::int64_t whole = 0;
    if (!PlainWhole(text, whole))
        return General(text);
    if (whole < std::numeric_limits<T>::min() || whole > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(whole);
}

} // namespace numbers_detail

// NarrowX(ReadNumberLenient(text)) in one step: the leading number rounded, nothing when it does not fit.
VEYRA_ALWAYS_INLINE std::optional<std::uint8_t> LeadingByte(std::string_view text)
{
    return numbers_detail::Read<std::uint8_t, numbers_detail::LeadingByte>(text);
}
VEYRA_ALWAYS_INLINE std::optional<std::int16_t> LeadingInt16(std::string_view text)
{
    return numbers_detail::Read<std::int16_t, numbers_detail::LeadingInt16>(text);
}
VEYRA_ALWAYS_INLINE std::optional<std::int32_t> LeadingInt32(std::string_view text)
{
    return numbers_detail::Read<std::int32_t, numbers_detail::LeadingInt32>(text);
}

// Strict reads for server fields: nothing when the text is not a complete number or does not fit.
VEYRA_ALWAYS_INLINE std::optional<std::uint8_t> StrictByte(std::string_view text)
{
    return numbers_detail::Read<std::uint8_t, numbers_detail::StrictByte>(text);
}
VEYRA_ALWAYS_INLINE std::optional<std::int16_t> StrictInt16(std::string_view text)
{
    return numbers_detail::Read<std::int16_t, numbers_detail::StrictInt16>(text);
}
VEYRA_ALWAYS_INLINE std::optional<std::int32_t> StrictInt32(std::string_view text)
{
    return numbers_detail::Read<std::int32_t, numbers_detail::StrictInt32>(text);
}

// How a numeric settings value is written: one leading blank when not negative ("Port= 7777").
std::string SettingNumber(long long value);

} // namespace veyra
