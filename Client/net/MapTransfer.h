#pragma once
// The client's side of a map change: which stored copy "SCM" names, and whether it is current.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veyra {

// The map text of "SCM" becomes part of a file name, so only decimal digits make a map number; leading
// zeros are allowed ("007"). Anything else ("../x", "/tmp/x", "-1", " 7", "") is refused.
bool IsMapNumberText(std::string_view text);

// The number a map text of digits stands for, when it fits the 16 bits the world keeps.
std::optional<std::int16_t> MapNumberOf(std::string_view mapText);

// Told in the chat when a downloaded map could not be written to the maps folder.
inline constexpr const char* MapNotSavedText = "The map could not be saved; it will be downloaded again next time.";

// The version (the third 16-bit value) of a stored map file; nothing when there is no such ordinary file
// or it is shorter than a map, so that the map is asked for again.
std::optional<std::int16_t> StoredMapVersionOf(const std::string& path);

} // namespace veyra
