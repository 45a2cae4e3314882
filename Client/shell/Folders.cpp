/*
 * Works out which folder the client reads its game data from and which it writes player files
 * into, then readies the write folder. FindClientFolders probes the disk into FolderFacts and
 * passes them, with the user folder found from the environment, to ChooseClientFolders, which
 * applies the rule and touches no disk. PrepareWriteFolder comes after that choice: when the two
 * folders differ, it creates the write folder and seeds it from the read folder.
 */
#include "shell/Folders.h"

#include "shell/Ini.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace veyra {
namespace {

// The files the player's folder starts with: the settings and the map index (whose LastMap the client
// rewrites). The settings hold the password when there is no secret store, so they are the player's alone.
struct DefaultFile {
    const char* name;
    bool ownerOnly;
};
constexpr DefaultFile DefaultFiles[] = {{"Veyra.ini", true}, {"Map.dat", false}};

// Adds a slash only when one is missing: "/home/a" becomes "/home/a/", "/home/a/" stays as it is,
// and empty text becomes "/".
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

std::string HomeFromPasswordDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, and a 16384-byte buffer is tried then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A lookup error, an unknown user or an empty home field all give empty text, which leaves
    // UserDataFolder with no home.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        !IsSet(found->pw_dir))
        return {};
    return found->pw_dir;
}

bool CopyFileAtomically(const std::string& from, const std::string& to, bool ownerOnly)
{
    std::string bytes;
    return ReadWholeFile(from, bytes) && WriteFileAtomically(to, bytes, ownerOnly);
}

} // namespace

std::string InstalledDataFolder(const std::string& programFolder)
{
    const std::filesystem::path folder =
        (std::filesystem::path(programFolder) / VEYRA_INSTALLED_DATA_RELATIVE).lexically_normal();
    return WithSlash(folder.string());
}

std::string UserDataFolder(const char* xdgDataHome, const char* home)
{
    // A relative $XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (IsSet(xdgDataHome) && xdgDataHome[0] == '/')
        return WithSlash(xdgDataHome) + "veyra/";
    if (IsSet(home))
        return WithSlash(home) + ".local/share/veyra/";
    return {};
}

std::string UserDataFolder()
{
    const char* home = std::getenv("HOME");
    // The password database is asked only when $HOME is unset or empty; fromDatabase lives until
    // the call returns, so its c_str stays valid.
    const std::string fromDatabase = IsSet(home) ? std::string() : HomeFromPasswordDatabase();
    return UserDataFolder(std::getenv("XDG_DATA_HOME"), IsSet(home) ? home : fromDatabase.c_str());
}

ClientFolders ChooseClientFolders(const std::string& programFolder, const std::string& installedData,
                                  const std::string& userFolder, const FolderFacts& facts)
{
    if (facts.programHoldsData) {
        // Writes beside the program when that folder takes new files, and also when it does not
        // but there is no user folder to fall back on.
        const bool writeBeside = facts.programWritable || userFolder.empty();
        return {programFolder, writeBeside ? programFolder : userFolder};
    }
    if (facts.installedHoldsData && !userFolder.empty())
        return {installedData, userFolder};
    return {programFolder, programFolder};
}

bool HoldsGameData(const std::string& folder)
{
    return FileExists(folder + "Grh.ini", false) && FileExists(folder + "Grh.dat", false);
}

bool CanWriteIn(const std::string& folder)
{
    // mkstemp replaces the six X's in place, so the buffer must be mutable; the probe file is
    // removed at once.
    std::string probe = WithSlash(folder) + ".veyra-write-test-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

ClientFolders FindClientFolders(const std::string& programFolder)
{
    const std::string installed = InstalledDataFolder(programFolder);
    FolderFacts facts;
    facts.programHoldsData = HoldsGameData(programFolder);
    // Writability is probed only when the program folder holds data, and installed data only when
    // it does not, because no other case changes the choice.
    facts.programWritable = facts.programHoldsData && CanWriteIn(programFolder);
    facts.installedHoldsData = !facts.programHoldsData && HoldsGameData(installed);
    return ChooseClientFolders(programFolder, installed, UserDataFolder(), facts);
}

bool PrepareWriteFolder(const ClientFolders& folders)
{
    if (folders.Write == folders.Read)
        return true;
    std::error_code error;
    std::filesystem::create_directories(folders.Write, error);
    if (!std::filesystem::is_directory(folders.Write, error))
        return false;
    for (const DefaultFile& file : DefaultFiles) {
        const std::string target = folders.Write + file.name;
        // symlink_status counts a dangling link as present, so only a name with nothing at all
        // there is seeded; the result of a failed copy is not checked.
        if (!std::filesystem::exists(std::filesystem::symlink_status(target, error)))
            CopyFileAtomically(folders.Read + file.name, target, file.ownerOnly);
    }
    return true;
}

std::string FolderOfCopyToRead(const std::string& ownFolder, const std::string& sharedFolder, const std::string& name)
{
    // Example: own "/u/", shared "/d/" and name "Map.dat" give "/u/" when /u/Map.dat is an
    // ordinary file, else "/d/".
    return sharedFolder.empty() || FileExists(ownFolder + name, false) ? ownFolder : sharedFolder;
}

} // namespace veyra
