#pragma once
// Numbers travel and are stored as decimal text. Every reader of a number in a message, a settings file
// or a data file goes through these helpers, so that rounding and range checks are the same everywhere.
#include <cstdint>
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

// For the small readers of message fields: a result that returns through a call is put together in memory
// and read back at once, which stalls; inlined, it stays in registers.
#define VEYRA_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace numbers_detail {

// Most numbers that travel are plain whole numbers ("-12", "305"): an optional sign and one to nine digits
// making up the whole text. They are read here without the detour through a fraction and rounding, in a
// fixed number of steps, so that numbers of varying length cost no mispredicted branches; and inline, so
// that the result does not go through memory. Anything else is left to the general readers.
// The digits' value in exactly Steps steps; bad is set when one of them is no digit.
template <std::size_t Steps>
VEYRA_ALWAYS_INLINE std::int64_t DigitsValue(std::string_view digits, bool& bad)
{
    std::int64_t whole = 0;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < Steps; ++k) {
        const bool inside = k < digits.size();
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(digits[inside ? k : 0])) - '0';
        bad |= inside & (digit > 9);
        const std::int64_t next = whole * 10 + static_cast<std::int64_t>(digit);
        whole = inside ? next : whole;
    }
    return whole;
}

VEYRA_ALWAYS_INLINE bool PlainWhole(std::string_view text, std::int64_t& value)
{
    // Up to four digits (almost every number in a message) in four steps, longer ones in nine.
    constexpr std::size_t ShortDigits = 4;
    constexpr std::size_t MaxDigits = 9;
    const bool sign = !text.empty() && (text[0] == '+' || text[0] == '-');
    const bool negative = sign && text[0] == '-';
    const std::string_view digits = text.substr(sign ? 1 : 0);
    if (digits.empty() || digits.size() > MaxDigits)
        return false;
    bool bad = false;
    const std::int64_t whole = digits.size() <= ShortDigits ? DigitsValue<ShortDigits>(digits, bad)
                                                            : DigitsValue<MaxDigits>(digits, bad);
    value = negative ? -whole : whole;
    return !bad;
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
