/*
 * Turns decimal text into numbers without strtod, accepting only a sign, digits and one point, and
 * narrows the results to field widths using round-half-even. NumberLength measures how far a
 * number runs, ParseNumber adds it up digit by digit, and Narrow rounds it and checks its range.
 * Lenient reads take the leading number and fall back to 0; strict reads need the whole trimmed
 * text. The out-of-line functions in numbers_detail are the general paths that the header's inline
 * readers call when their whole-number shortcut rejects the text.
 */
#include "shell/Numbers.h"

#include <cmath>
#include <limits>

namespace veyra {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Length of the decimal number starting at text[pos] (sign, digits, optional fraction), 0 when there is
// none. A sign or point without a digit is no number.
std::size_t NumberLength(std::string_view text, std::size_t pos)
{
    std::size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    // A point counts only with a digit on at least one side: "5." and ".5" both give length 2,
    // while "." and "-." give 0.
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    return digits == 0 ? 0 : i - pos;
}

double ParseNumber(std::string_view text)
{
    // Only decimal digits, one sign and one point reach here; strtod would also accept hex and exponents.
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    // text is exactly what NumberLength measured, so every byte here is a digit or the one point:
    // "-12.5" adds up 12, then 0.5, then is negated.
    for (; i < text.size() && text[i] != '.'; ++i)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size(); ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    return negative ? -value : value;
}

template <typename T>
std::optional<T> Narrow(double value)
{
    // NaN and infinities never fit; a digit string too long for a double becomes infinity.
    if (!std::isfinite(value))
        return std::nullopt;
    // Rounding comes before the range check, so 255.4 fits a byte while 255.5 rounds to 256 and
    // does not, and -0.5 rounds to 0 and fits.
    const double rounded = RoundHalfEven(value);
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(rounded);
}

} // namespace

double ReadNumberLenient(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const std::size_t len = NumberLength(text, pos);
    // Anything after the number is ignored: " 12abc" reads 12, and "abc" reads 0.
    return len == 0 ? 0.0 : ParseNumber(text.substr(pos, len));
}

std::optional<double> ReadNumberStrict(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const std::size_t len = NumberLength(text, begin);
    // " 42 " passes, while "42x" and the empty text give nothing.
    if (len == 0 || begin + len != end)
        return std::nullopt;
    return ParseNumber(text.substr(begin, len));
}

double RoundHalfEven(double value)
{
    // The result depends on the current floating-point rounding mode.
    return std::nearbyint(value); // the default rounding mode rounds halves to even
}

std::optional<std::uint8_t> NarrowByte(double value) { return Narrow<std::uint8_t>(value); }
std::optional<std::int16_t> NarrowInt16(double value) { return Narrow<std::int16_t>(value); }
std::optional<std::int32_t> NarrowInt32(double value) { return Narrow<std::int32_t>(value); }

// A value that does not fit reads as 0, the same as no number: LenientByte("300") gives 0.
std::uint8_t LenientByte(std::string_view text) { return LeadingByte(text).value_or(0); }
std::int16_t LenientInt16(std::string_view text) { return LeadingInt16(text).value_or(0); }
std::int32_t LenientInt32(std::string_view text) { return LeadingInt32(text).value_or(0); }

namespace numbers_detail {

// These run only when PlainWhole rejects the text, as for " 7" or "2.5".
std::optional<std::uint8_t> LeadingByte(std::string_view text) { return NarrowByte(ReadNumberLenient(text)); }
std::optional<std::int16_t> LeadingInt16(std::string_view text) { return NarrowInt16(ReadNumberLenient(text)); }
std::optional<std::int32_t> LeadingInt32(std::string_view text) { return NarrowInt32(ReadNumberLenient(text)); }

template <typename T>
std::optional<T> Strict(std::string_view text)
{
    const auto v = ReadNumberStrict(text);
    // A strict read still rounds a fraction: StrictByte("2.5") gives 2.
    return v ? Narrow<T>(*v) : std::nullopt;
}

std::optional<std::uint8_t> StrictByte(std::string_view text) { return Strict<std::uint8_t>(text); }
std::optional<std::int16_t> StrictInt16(std::string_view text) { return Strict<std::int16_t>(text); }
std::optional<std::int32_t> StrictInt32(std::string_view text) { return Strict<std::int32_t>(text); }

} // namespace numbers_detail

std::string SettingNumber(long long value)
{
    // 7777 gives " 7777", and -5 gives "-5".
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace veyra
