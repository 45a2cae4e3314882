/*
 * Converts between text sent one byte per character and QString. Bytes 0x80 to 0x9F go through the
 * High table; every other byte is the character of the same code.
 */
#include "ui/WireText.h"

#include <array>

namespace veyra {
namespace {

// Windows-1252 at 0x80-0x9F; the five unassigned codes keep their Latin-1 meaning.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString FromWire(std::string_view text)
{
    // Each byte yields exactly one character, so the string is sized once and filled in place.
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        *out++ = (code >= 0x80 && code <= 0x9F) ? QChar(High[code - 0x80]) : QChar(code);
    }
    return result;
}

// The reverse of FromWire. A character found at High[i] becomes byte 0x80 + i. A character outside
// both ranges and the table becomes '?', so a surrogate pair becomes two of them.
std::string ToWire(const QString& text)
{
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            result.push_back(static_cast<char>(code));
            continue;
        }
        char byte = '?';
        for (std::size_t i = 0; i < High.size(); ++i)
            if (High[i] == code)
                byte = static_cast<char>(0x80 + i);
        result.push_back(byte);
    }
    return result;
}

} // namespace veyra
