/*
 * Checks the map text a map change names, turns it into a 16-bit map number, and reads the version
 * kept in a stored map file's header so that the caller can tell whether its copy is current.
 */
#include "net/MapTransfer.h"

#include "shell/Ini.h"
#include "world/MapFile.h"

#include <fstream>

#include <sys/stat.h>

namespace veyra {
bool IsMapNumberText(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<std::int16_t> MapNumberOf(std::string_view mapText)
{
    if (!IsMapNumberText(mapText))
        return std::nullopt;
    int value = 0;
    for (const char c : mapText) {
        value = value * 10 + (c - '0');
        // The check runs after each digit, so value never grows past 327679 and stays well inside
        // int; "32768" is refused and "007" gives 7.
        if (value > INT16_MAX)
            return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

std::optional<std::int16_t> StoredMapVersionOf(const std::string& path)
{
    struct stat st {};
    if (!FileExists(path, false) || ::stat(path.c_str(), &st) != 0 || st.st_size < static_cast<off_t>(MapFileBytes))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    unsigned char header[6];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return std::nullopt;
    // Bytes 4 and 5 of the header, low byte first: 0x02 then 0x01 gives 258.
    return static_cast<std::int16_t>(header[4] | (header[5] << 8));
}

} // namespace veyra
