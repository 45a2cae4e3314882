#pragma once
// Texts travel as one byte per character. The windows show them as Windows-1252 (Latin-1 with the
// printable characters the 0x80-0x9F range holds there) and send typed text back the same way.
#include <QString>

#include <string>
#include <string_view>

namespace veyra {

QString FromWire(std::string_view text);

// Characters that have no one-byte form become '?'.
std::string ToWire(const QString& text);

} // namespace veyra
