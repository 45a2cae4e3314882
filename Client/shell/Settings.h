#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace veyra {

// The actions a key can be bound to, in the order of the Options dialog; also the key names of [KEYS].
inline constexpr std::array<const char*, 19> KeyActionNames = {
    "WalkNorth", "WalkNorthEast", "WalkSouthEast", "WalkSouth", "WalkSouthWest", "WalkNorthWest", "TurnLeft",
    "TurnRight", "PickUp", "Drop", "Attack", "Sit", "QuickUse1", "QuickUse2", "QuickUse3", "QuickUse4",
    "Stats", "Who", "Screenshot"};

// The interface scales the Options dialog offers, in per cent; 0 is the desktop's own.
inline constexpr std::array<int, 6> InterfaceScales = {0, 100, 125, 150, 200, 300};

// The player's comforts ([OPTIONS] and [KEYS]); every default leaves the game as it always was.
struct Comforts {
    int Scale = 0; // one of InterfaceScales
    bool ChatTimestamps = false;
    bool ChatLog = false;
    int EffectsVolume = 100; // per cent of every wave's volume
    bool QuietWhenAway = false;
    // Where the main window was left (its frame's top-left corner); nothing until the client has ended
    // once with the main window shown.
    std::optional<int> WindowX;
    std::optional<int> WindowY;
    // Each action's key in Qt's portable text ("Home", "Ctrl+G"); empty: the game's own key.
    std::array<std::string, KeyActionNames.size()> Keys;
};

// The player's settings and the data locations, read at start-up.
struct Settings {
    std::string LoginName;
    std::string LoginPassword;
    // The password the secret store has confirmed that it holds; while it is LoginPassword, the settings
    // file leaves the password out.
    std::string PasswordInStore;
    std::int32_t ServerPort = 0; // 1 to 65535 once read; wider than 16 bits so that ports above 32767 fit
    std::string ServerHost;
    std::uint8_t NoSound = 0;
    std::uint8_t NoMusic = 0;
    // 1: the connection is encrypted (TLS); 0 or missing: plain TCP.
    std::uint8_t Secure = 0;
    // The SHA-256 fingerprint of the server certificate the player trusts, as written in the file
    // (64 hex digits once pinned by the client; the socket checks what a player typed).
    std::string ServerFingerprint;
    std::string SoundFolder; // ends with a separator
    std::string MapsFolder;  // where downloaded maps are stored and first looked for; ends with a separator
    // The maps that came with the game's data when that is read from another folder: read when MapsFolder
    // has no copy of a map. Empty when there is no such folder.
    std::string SharedMapsFolder;
    std::int16_t LastMap = 0;
    Comforts comforts;
};

// The application folder with a trailing '/'.
std::string ApplicationFolder();

void ReadSettings(Settings& settings, const std::string& path);
// Start-up's reading: the file when it exists; otherwise port 7777 and everything else left as it was.
void ReadStartupSettings(Settings& settings, const std::string& path);
// Writes Name, Password (empty once the secret store holds it), Port, NoMusic, NoSound, and Secure and
// ServerFingerprint when either is set; the file is readable by its owner only.
void SaveSettings(const Settings& settings, const std::string& path);
// The pinned fingerprint the file holds now ("" when it holds none); nothing when the file cannot be read.
// The player may change it there while the client runs, as the message of a changed certificate asks.
std::optional<std::string> ReadServerFingerprint(const std::string& path);
// Writes the [OPTIONS] and [KEYS] sections (each in one atomic rewrite); [INIT] stays as it is.
void SaveComforts(const Comforts& comforts, const std::string& path);
// Only the interface scale, for the moment before the windows exist.
int ReadInterfaceScale(const std::string& path);
void ReadSoundIndex(Settings& settings, const std::string& appFolder, const std::string& path);
// The map index at path: MapsFolder under writeFolder, LastMap, and SharedMapsFolder under readFolder when
// that is another folder.
void ReadMapIndex(Settings& settings, const std::string& writeFolder, const std::string& path,
                  const std::string& readFolder = {});

} // namespace veyra
