#pragma once
// Numbers travel and are stored as decimal text. Every reader of a number in a message, a settings file
// or a data file goes through these helpers, so that rounding and range checks are the same everywhere.
#include <cstdint>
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

// Strict reads for server fields: nothing when the text is not a complete number or does not fit.
std::optional<std::uint8_t> StrictByte(std::string_view text);
std::optional<std::int16_t> StrictInt16(std::string_view text);
std::optional<std::int32_t> StrictInt32(std::string_view text);

// How a numeric settings value is written: one leading blank when not negative ("Port= 7777").
std::string SettingNumber(long long value);

} // namespace veyra
