/*
 * Picks the folder the demo server loads its world from, and keeps a player-side copy of an
 * installed world current. DefaultDataFolder prefers the build's folder when it holds World.ini.
 * Failing that, it copies the installed world into the user folder through UpdateWorldCopy.
 * UpdateWorldCopy gathers World.ini and the regular files directly in Maps, and hands each one to
 * CopyIfDifferent. CopyIfDifferent rewrites a target only when its bytes differ, so repeated
 * starts leave unchanged files alone.
 */
#include "devserver/DataFolder.h"

#include "shell/Folders.h"
#include "shell/Ini.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace veyra::devserver {
namespace {

namespace fs = std::filesystem;

// A folder counts as holding a world only when World.ini sits directly inside it.
bool HoldsWorld(const std::string& folder)
{
    return FileExists(folder + "/World.ini", false);
}

// Copies the file unless the target already holds the same bytes.
bool CopyIfDifferent(const fs::path& from, const fs::path& to, std::string& error)
{
    std::string bytes;
    std::string existing;
    if (!ReadWholeFile(from.string(), bytes)) {
        error = "cannot read " + from.string();
        return false;
    }
    // An unreadable or missing target falls through to the write; a target with identical bytes is
    // not rewritten.
    if (ReadWholeFile(to.string(), existing) && existing == bytes)
        return true;
    if (!WriteFileAtomically(to.string(), bytes)) {
        error = "cannot write " + to.string();
        return false;
    }
    return true;
}

} // namespace

bool UpdateWorldCopy(const std::string& installed, const std::string& copy, std::string& error)
{
    std::error_code ec;
    fs::create_directories(fs::path(copy) / "Maps", ec);
    if (ec) {
        error = "cannot make " + (fs::path(copy) / "Maps").string() + ": " + ec.message();
        return false;
    }
    // World.ini is always copied first. If Maps cannot be listed, the iterator ends at once and
    // only World.ini is attempted. Files in subfolders of Maps are not copied.
    std::vector<fs::path> files{"World.ini"};
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(installed) / "Maps", ec))
        if (entry.is_regular_file(ec))
            files.push_back(fs::path("Maps") / entry.path().filename());
    // Stops at the first file that fails; the files copied before it stay written.
    for (const fs::path& file : files)
        if (!CopyIfDifferent(fs::path(installed) / file, fs::path(copy) / file, error))
            return false;
    return true;
}

std::optional<std::string> DefaultDataFolder(const std::string& programFolder, const std::string& buildRelative,
                                             std::string& error)
{
    // The ".." parts of buildRelative are folded away, e.g. program folder /opt/v/bin with
    // ../game/server gives /opt/v/game/server.
    const std::string build = (fs::path(programFolder) / buildRelative).lexically_normal().string();
    if (HoldsWorld(build))
        return build;
    const std::string installed = InstalledDataFolder(programFolder + "/") + "server";
    const std::string user = UserDataFolder();
    // Without an installed world, or without a user folder, the build folder is returned even
    // though it holds no world.
    if (!HoldsWorld(installed) || user.empty())
        return build;
    // "server" is appended with no separator, here and for the installed folder, so both folder
    // strings must already end in one.
    const std::string copy = user + "server";
    if (!UpdateWorldCopy(installed, copy, error))
        return std::nullopt;
    return copy;
}

} // namespace veyra::devserver
