/*
 * Reads and writes the player's settings file, an INI document with [INIT], [OPTIONS] and [KEYS]
 * sections, and reads the sound and map index files that locate the data folders. Each reader
 * loads a document once and fills fields of Settings or Comforts, turning out-of-range values into
 * defaults such as port 7777, scale 0 or a volume clamped to 0 to 100. Saving goes through
 * WriteSettings one section per call, so SaveSettings rewrites only [INIT] and SaveComforts only
 * [OPTIONS] and [KEYS]. ApplicationFolder finds the executable's folder through /proc/self/exe.
 */
#include "shell/Settings.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace veyra {
namespace {

// [INIT] holds the login, port, sound and encryption keys here, and the Path and LastMap keys in
// the index files.
constexpr const char* Section = "INIT";
constexpr const char* OptionsSection = "OPTIONS";
constexpr const char* KeysSection = "KEYS";

// A number that is not in InterfaceScales, such as 110, becomes 0, the desktop's own scale, so the
// dialog always finds the value among its choices.
int ScaleFrom(const std::string& text)
{
    const int scale = LenientInt32(text);
    for (const int allowed : InterfaceScales)
        if (scale == allowed)
            return scale;
    return 0;
}

// Empty text gives nothing, so a missing key differs from one that holds 0; any other text goes
// through LenientInt32.
std::optional<int> OptionalInt(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return LenientInt32(text);
}

void ReadComforts(Comforts& comforts, const IniDocument& ini)
{
    // Reset first, so a key missing from the file takes the struct's default rather than whatever
    // the object held before.
    comforts = Comforts{};
    comforts.Scale = ScaleFrom(ini.Get(OptionsSection, "Scale"));
    comforts.ChatTimestamps = LenientByte(ini.Get(OptionsSection, "ChatTimestamps")) != 0;
    comforts.ChatLog = LenientByte(ini.Get(OptionsSection, "ChatLog")) != 0;
    const std::string volume = ini.Get(OptionsSection, "EffectsVolume");
    // An absent volume keeps the default of 100; a present one is clamped, so 150 reads as 100 and
    // -5 reads as 0.
    if (!volume.empty())
        comforts.EffectsVolume = std::clamp(LenientInt32(volume), 0, 100);
    comforts.QuietWhenAway = LenientByte(ini.Get(OptionsSection, "QuietWhenAway")) != 0;
    comforts.WindowX = OptionalInt(ini.Get(OptionsSection, "WindowX"));
    comforts.WindowY = OptionalInt(ini.Get(OptionsSection, "WindowY"));
    // A position needs both coordinates: a file with only WindowX loses both, which matches
    // SaveComforts writing them only as a pair.
    if (!comforts.WindowX || !comforts.WindowY)
        comforts.WindowX = comforts.WindowY = std::nullopt;
    // Index i of Keys belongs to the action KeyActionNames[i], which is also that key's name in
    // [KEYS].
    for (std::size_t i = 0; i < KeyActionNames.size(); ++i)
        comforts.Keys[i] = ini.Get(KeysSection, KeyActionNames[i]);
}

// The folder without its trailing separator, then the index's Path value, which carries its own
// separators ("\Sounds\"): written for the Windows layout, read here with forward slashes.
std::string FolderFromIndex(const std::string& appFolder, const std::string& value)
{
    std::string base = appFolder;
    // With trailing slashes removed, the Path value's own leading separator is the only one
    // between the two parts.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + NativePath(value);
}

} // namespace

std::string ApplicationFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the byte count n. A failure or an
    // empty result falls back to "./".
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "./";
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    // The result keeps its trailing slash, so "/opt/veyra/client" gives "/opt/veyra/".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void ReadSettings(Settings& settings, const std::string& path)
{
    const IniDocument ini = IniDocument::Load(path);
    // NoSound and NoMusic keep the byte as read, while Secure below is normalised to 0 or 1.
    settings.NoSound = LenientByte(ini.Get(Section, "NoSound"));
    settings.NoMusic = LenientByte(ini.Get(Section, "NoMusic"));
    settings.LoginName = ini.Get(Section, "Name");
    settings.LoginPassword = ini.Get(Section, "Password");
    settings.ServerPort = LenientInt32(ini.Get(Section, "Port"));
    // Any value outside 1 to 65535, such as 0 or 70000, becomes 7777.
    if (settings.ServerPort < 1 || settings.ServerPort > 65535)
        settings.ServerPort = 7777;
    settings.Secure = LenientByte(ini.Get(Section, "Secure")) != 0 ? 1 : 0;
    settings.ServerFingerprint = ini.Get(Section, "ServerFingerprint");
    // The comforts come from the same loaded document, so the file is read only once.
    ReadComforts(settings.comforts, ini);
}

void ReadStartupSettings(Settings& settings, const std::string& path)
{
    // A missing file sets only the port and leaves every other field as the caller set it.
    if (FileExists(path, false))
        ReadSettings(settings, path);
    else
        settings.ServerPort = 7777;
}

void SaveSettings(const Settings& settings, const std::string& path)
{
    // The password stays in this file until the desktop's secret store holds it: a desktop without one
    // must not lose it. The file is the player's own, so it is kept readable by its owner only.
    const bool inStore = settings.LoginPassword == settings.PasswordInStore;
    // The password is blanked only while it equals what the store confirmed; a password changed
    // since then differs and is written out again.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"Name", settings.LoginName},
        {"Password", inStore ? std::string() : settings.LoginPassword},
        {"Port", SettingNumber(settings.ServerPort)},
        {"NoMusic", SettingNumber(settings.NoMusic)},
        {"NoSound", SettingNumber(settings.NoSound)}};
    // A player who never chose encryption keeps the file exactly as before; once chosen, turning it off
    // is written too, and a pinned fingerprint stays for the next time it is turned on.
    if (settings.Secure != 0 || !settings.ServerFingerprint.empty() || !GetSetting(path, Section, "Secure").empty()) {
        // The Secure check reads the file on disk before this save rewrites it, so it sees what
        // the previous save left there.
        keys.emplace_back("Secure", SettingNumber(settings.Secure));
        keys.emplace_back("ServerFingerprint", settings.ServerFingerprint);
    }
    // Only these keys of [INIT] are passed; the other sections are left to SaveComforts.
    WriteSettings(path, Section, keys, /*ownerOnly=*/true);
}

std::optional<std::string> ReadServerFingerprint(const std::string& path)
{
    // An unreadable or missing file gives nothing, which is distinct from a readable file with no
    // pinned fingerprint.
    if (path.empty() || ::access(path.c_str(), R_OK) != 0)
        return std::nullopt;
    return GetSetting(path, Section, "ServerFingerprint");
}

void SaveComforts(const Comforts& comforts, const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> options = {
        {"Scale", SettingNumber(comforts.Scale)},
        {"ChatTimestamps", SettingNumber(comforts.ChatTimestamps ? 1 : 0)},
        {"ChatLog", SettingNumber(comforts.ChatLog ? 1 : 0)},
        {"EffectsVolume", SettingNumber(comforts.EffectsVolume)},
        {"QuietWhenAway", SettingNumber(comforts.QuietWhenAway ? 1 : 0)}};
    // The window position is written only as a pair, as ReadComforts expects.
    if (comforts.WindowX && comforts.WindowY) {
        options.emplace_back("WindowX", SettingNumber(*comforts.WindowX));
        options.emplace_back("WindowY", SettingNumber(*comforts.WindowY));
    }
    // Each section is its own rewrite, so [OPTIONS] is already on disk before [KEYS] is written.
    WriteSettings(path, OptionsSection, options, /*ownerOnly=*/true);
    std::vector<std::pair<std::string, std::string>> keys;
    // Every action is written, empty ones included, so a binding cleared back to the game's own
    // key replaces an older one in the file.
    for (std::size_t i = 0; i < KeyActionNames.size(); ++i)
        keys.emplace_back(KeyActionNames[i], comforts.Keys[i]);
    WriteSettings(path, KeysSection, keys, /*ownerOnly=*/true);
}

int ReadInterfaceScale(const std::string& path)
{
    // Reads one key without building a Settings, and checks it against InterfaceScales just as
    // ReadComforts does.
    return ScaleFrom(GetSetting(path, OptionsSection, "Scale"));
}

void ReadSoundIndex(Settings& settings, const std::string& appFolder, const std::string& path)
{
    settings.SoundFolder = FolderFromIndex(appFolder, GetSetting(path, Section, "Path"));
}

void ReadMapIndex(Settings& settings, const std::string& writeFolder, const std::string& path,
                  const std::string& readFolder)
{
    const IniDocument ini = IniDocument::Load(path);
    const std::string mapsPath = ini.Get(Section, "Path");
    settings.MapsFolder = FolderFromIndex(writeFolder, mapsPath);
    // SharedMapsFolder stays empty when there is no second folder or it is the write folder
    // itself. For example, write folder "/home/p/.veyra/" and read folder "/opt/veyra/" with one
    // Path value give two distinct maps folders.
    settings.SharedMapsFolder =
        readFolder.empty() || readFolder == writeFolder ? std::string() : FolderFromIndex(readFolder, mapsPath);
    // LastMap is read as a 16-bit value, the width of the field.
    settings.LastMap = LenientInt16(ini.Get(Section, "LastMap"));
}

} // namespace veyra
