/*
 * Normalizes a certificate fingerprint to 64 lowercase hex digits, and lays a fingerprint out in
 * space-separated groups of four for reading.
 */
#include "net/ServerTrust.h"

namespace veyra {

std::optional<std::string> NormalizeFingerprint(std::string_view text)
{
    if (text.empty())
        return std::string();
    if (text.size() != 64)
        return std::nullopt;
    std::string out(text);
    // Uppercase hex is folded in place, so "AB" and "ab" match; any other character refuses the
    // whole text.
    for (char& c : out) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return out;
}

std::string GroupedFingerprint(std::string_view fingerprint)
{
    std::string out;
    for (std::size_t i = 0; i < fingerprint.size(); i += 4) {
        if (i != 0)
            out += ' ';
        out += fingerprint.substr(i, 4);
    }
    return out;
}

} // namespace veyra
