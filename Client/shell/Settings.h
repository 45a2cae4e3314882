#pragma once
#include <cstdint>
#include <string>

namespace veyra {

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
};

// The application folder with a trailing '/'.
std::string ApplicationFolder();

void ReadSettings(Settings& settings, const std::string& path);
// Start-up's reading: the file when it exists; otherwise port 7777 and everything else left as it was.
void ReadStartupSettings(Settings& settings, const std::string& path);
// Writes Name, Password (empty once the secret store holds it), Port, NoMusic, NoSound, and Secure and
// ServerFingerprint when either is set; the file is readable by its owner only.
void SaveSettings(const Settings& settings, const std::string& path);
void ReadSoundIndex(Settings& settings, const std::string& appFolder, const std::string& path);
// The map index at path: MapsFolder under writeFolder, LastMap, and SharedMapsFolder under readFolder when
// that is another folder.
void ReadMapIndex(Settings& settings, const std::string& writeFolder, const std::string& path,
                  const std::string& readFolder = {});

} // namespace veyra
