#pragma once
// Where the programs read their data and write their files. A folder holding the game's data beside the
// program (the build's game folder, a copy of it) is the game's home: read from, and written to when it
// can be. An installed program's own folder holds no data: it reads the data installed for it and writes
// into the player's own folder.
#include <string>

namespace veyra {

// The folder a program's installed data lies in, found from the program's own folder (ending with '/')
// the way the package lays them out; ends with '/'.
std::string InstalledDataFolder(const std::string& programFolder);

// The player's own folder for the game: "veyra" under $XDG_DATA_HOME when that is an absolute path, else
// under ~/.local/share (home from $HOME, else the password database); ends with '/'. Empty when no home
// can be found.
std::string UserDataFolder();
// The same rule on given values (null or empty: not set).
std::string UserDataFolder(const char* xdgDataHome, const char* home);

struct ClientFolders {
    std::string Read;  // the game's data; ends with '/'
    std::string Write; // the player's files (settings, map index, downloaded maps, ...); ends with '/'
};

// What the disk says about the candidate folders.
struct FolderFacts {
    bool programHoldsData = false;
    bool programWritable = false;
    bool installedHoldsData = false;
};

// The rule: data beside the program is read there, and written there when the folder can be written to,
// else into the player's folder; without data beside the program, the installed data is read and the
// player's folder written. With no data anywhere the program's folder stays both, so that the client says
// which file it misses there.
ClientFolders ChooseClientFolders(const std::string& programFolder, const std::string& installedData,
                                  const std::string& userFolder, const FolderFacts& facts);

// True when the folder holds the game's data (its graphics index).
bool HoldsGameData(const std::string& folder);
// True when a file can be made in the folder now (tried, not guessed from permission bits).
bool CanWriteIn(const std::string& folder);

// The folders of the client running from programFolder.
ClientFolders FindClientFolders(const std::string& programFolder);

// Makes the write folder (and its parents) when it is not the read folder, and copies the default
// settings and map index into it when it has none yet; the player's own copies are never replaced.
// False when the folder cannot be made.
bool PrepareWriteFolder(const ClientFolders& folders);

// The folder whose copy of a file is read: ownFolder when it holds the file (the player's copy comes
// first), else sharedFolder; ownFolder when there is no shared folder.
std::string FolderOfCopyToRead(const std::string& ownFolder, const std::string& sharedFolder, const std::string& name);

} // namespace veyra
