#pragma once
// Which data folder the demo server uses when it is not given one.
#include <optional>
#include <string>

namespace veyra::devserver {

// The folder without --data: the build's game folder's "server" folder (buildRelative, from the program's
// folder) when it holds a world; otherwise, for an installed server, the player's copy of the installed
// world ("server" in the player's folder), brought up to date first; otherwise the build's folder, whose
// missing world the start then reports. Nothing when the player's copy cannot be made (error says why).
std::optional<std::string> DefaultDataFolder(const std::string& programFolder, const std::string& buildRelative,
                                             std::string& error);

// Brings the copy of a world up to date: World.ini and every map of the installed world's Maps folder
// are copied where the copy's differ or are missing. The server's own files (its database, its TLS
// certificate, a message of the day) are left alone. False when a file cannot be copied.
bool UpdateWorldCopy(const std::string& installed, const std::string& copy, std::string& error);

} // namespace veyra::devserver
