#pragma once
// What the parts of the game share: the colours of its notices, the letter-case rules of names and
// commands, and the short number-to-text helper every message uses.
#include <cstddef>
#include <string>
#include <string_view>

#include "shell/Numbers.h"

namespace veyra::devserver {

struct Rgb {
    int r, g, b;
};
inline constexpr Rgb TalkColour{255, 255, 255};
inline constexpr Rgb ShoutColour{255, 255, 0};
inline constexpr Rgb EmoteColour{200, 160, 255};
inline constexpr Rgb RefusalColour{255, 90, 90};
inline constexpr Rgb TradeColour{120, 220, 120};
inline constexpr Rgb DuelColour{255, 170, 0};

// The longest name a character may have.
inline constexpr std::size_t MaxNameLength = 30;

// The most text one notice ("@" line) carries.
inline constexpr std::size_t MaxNoticeLength = 280;

inline std::string N(long long value)
{
    return std::to_string(value);
}

inline bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

inline char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[i]) != Upper(prefix[i]))
            return false;
    return true;
}

inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Weapons, armour, force shields and helmets: one of each kind is worn at a time.
inline bool IsWearable(int kind)
{
    return kind >= 1 && kind <= 4;
}

} // namespace veyra::devserver
