#pragma once
// INI files of the kind the client keeps its settings and indexes in: "[SECTION]" header lines and
// Key=Value lines, CR LF or LF line ends. Section and key names match without regard to letter case;
// blanks around a value are not part of it.
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

// The value of the key, or the empty text when the file, section or key is missing; at most 4999
// characters of a value are returned.
std::string GetSetting(const std::string& path, std::string_view section, std::string_view key);

// Writes Key=Value into the section, replacing the key's line or adding it; creates the file and the
// section when missing. The file is rewritten through a temporary file and a rename, so a failed write
// leaves the old file whole. Returns false when the write failed (callers may ignore it).
bool WriteSetting(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value);

// Several keys of one section in one atomic rewrite, in the order given. ownerOnly makes the file
// readable by its owner only (a file that already is stays so).
bool WriteSettings(const std::string& path, std::string_view section,
                   const std::vector<std::pair<std::string, std::string>>& keyValues, bool ownerOnly = false);

// True when an ordinary file of exactly that path exists (hidden files, whose name starts with a dot,
// do not count); with includeDirectories, a directory counts too.
bool FileExists(const std::string& path, bool includeDirectories);

// A parsed INI file, for readers that look up many keys (the body definitions): same matching rules as
// GetSetting.
class IniDocument {
public:
    static IniDocument Parse(std::string_view text);
    static IniDocument Load(const std::string& path); // empty document when the file is missing
    std::string Get(std::string_view section, std::string_view key) const;
    // The 1-based line of the key's value, for messages about it; 0 when the key is missing.
    int LineOf(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;

private:
    struct Entry {
        std::string section; // upper-cased
        std::string key;     // upper-cased
        std::string value;
        int line = 0;
    };
    const Entry* Find(std::string_view section, std::string_view key) const;
    std::vector<Entry> entries_; // sorted by (section, key); the first line of a duplicate key wins
};

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& out);

// Writes a whole file through a temporary file in the same folder and a rename. ownerOnly makes the
// file readable and writable by its owner only.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, bool ownerOnly = false);

// A folder or file value written for the Windows layout ("\Sounds\") made usable here: backslashes
// become forward slashes.
std::string NativePath(std::string_view path);

} // namespace veyra
