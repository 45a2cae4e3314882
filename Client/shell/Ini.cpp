/*
 * Reads and rewrites INI settings text. The private helpers split text into lines, with one CR
 * before each LF dropped, recognise "[NAME]" headers and Key=Value lines, and compare names
 * without regard to ASCII letter case. GetSetting, WriteSettings and IniDocument all use these
 * helpers, so they agree on what counts as a section or an entry. GetSetting scans the file once
 * on every call, while IniDocument parses once into entries sorted by section and key for binary
 * search. Every write goes through WriteFileAtomically: a temporary file beside the target,
 * renamed over it.
 */
#include "shell/Ini.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veyra {
namespace {

// CapValue cuts values to this length in GetSetting and IniDocument alike.
constexpr std::size_t MaxValueLength = 4999;

std::string Upper(std::string_view text)
{
    // Only ASCII a-z change; every other byte, including the bytes of multibyte characters, stays
    // as it is.
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Upper(a) == Upper(b);
}

std::string_view Trim(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.substr(b, e - b);
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // A final "\n" yields no empty last line: "a\nb\n" gives two lines, and "a\n\nb" gives three.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

// "[NAME]" (blanks allowed around) gives NAME; anything else is no section header.
bool SectionName(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    // The header ends at the first ']', and anything after it is ignored; "[]" gives an empty
    // name.
    if (line.size() < 2 || line.front() != '[')
        return false;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

// "Key=Value" gives the trimmed key and value; comment lines and lines without '=' are no entries.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return false;
    // The first '=' splits, so "A=b=c" gives key A and value "b=c"; "=x" has an empty key and is
    // rejected.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

std::string CapValue(std::string_view value)
{
    return std::string(value.substr(0, std::min(value.size(), MaxValueLength)));
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& out)
{
    // Opened in binary mode so that CR bytes reach SplitLines unchanged; out is cleared only after
    // the open succeeds, so a failed open leaves it as it was.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    // A read error fails the call even though out keeps the bytes read so far.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, bool ownerOnly)
{
    // The temporary file lies in the target's folder, so the rename stays on one file system and
    // replaces the target in one step.
    std::string tmpl = path + ".XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    bool ok = true;
    if (!ownerOnly) {
        // mkstemp makes the file private; ordinary data files get the usual permissions.
        const mode_t mask = umask(0);
        umask(mask);
        ok = fchmod(fd, 0666 & ~mask) == 0;
    }
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop continues from where it stopped and
        // retries after EINTR.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    // The data is flushed to disk before the rename; close runs even after an earlier failure, so
    // the descriptor is always closed.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = std::rename(tmpl.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the target is left untouched.
    if (!ok)
        std::remove(tmpl.c_str());
    return ok;
}

std::string NativePath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool FileExists(const std::string& path, bool includeDirectories)
{
    if (path.empty())
        return false;
    std::string_view name = path;
    // Trailing slashes are dropped to find the last name part: "a/.cache/" has base ".cache" and
    // counts as hidden, while "." and ".." do not.
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (!base.empty() && base.front() == '.' && base != "." && base != "..")
        return false;
    struct stat st {};
    // stat follows links, so a link to an ordinary file counts as one.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return true;
    return includeDirectories && S_ISDIR(st.st_mode);
}

std::string GetSetting(const std::string& path, std::string_view section, std::string_view key)
{
    std::string text;
    if (!ReadWholeFile(path, text))
        return {};
    bool inSection = false;
    for (std::string_view line : SplitLines(text)) {
        std::string_view name;
        if (SectionName(line, name)) {
            // Every header decides inSection again, so a section repeated later in the file is
            // searched too; the first matching key in the file wins.
            inSection = EqualNoCase(name, section);
            continue;
        }
        std::string_view k, v;
        if (inSection && KeyValue(line, k, v) && EqualNoCase(k, key))
            return CapValue(v);
    }
    return {};
}

bool WriteSettings(const std::string& path, std::string_view section,
                   const std::vector<std::pair<std::string, std::string>>& keyValues, bool ownerOnly)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        // A missing file is created. One that is there but cannot be read is left as it is: written anew
        // with this section alone, it would lose every other setting in it.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 || errno != ENOENT)
            return false;
    }
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(text))
        lines.emplace_back(line);

    // Each key gets a fresh scan of lines, so when an earlier key added the section, later keys
    // find it there.
    for (const auto& [key, value] : keyValues) {
        const std::string newLine = key + "=" + value;
        bool inSection = false;
        std::ptrdiff_t sectionLine = -1;
        std::ptrdiff_t lastInSection = -1;
        bool replaced = false;
        // Only the first section with the name is edited: the scan stops at the next header, and
        // within the section only the first matching key line is replaced.
        for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
            std::string_view name;
            if (SectionName(lines[i], name)) {
                if (inSection)
                    break; // past the end of our section
                inSection = EqualNoCase(name, section);
                if (inSection) {
                    sectionLine = static_cast<std::ptrdiff_t>(i);
                    lastInSection = sectionLine;
                }
                continue;
            }
            if (!inSection)
                continue;
            std::string_view k, v;
            if (KeyValue(lines[i], k, v)) {
                if (EqualNoCase(k, key)) {
                    lines[i] = newLine;
                    replaced = true;
                }
                // lastInSection follows the section's last non-blank line, comments included, so a
                // new key goes after them but before blank lines: adding y=2 to "[A]\nx=1\n\n[B]"
                // gives "[A]\nx=1\ny=2\n\n[B]".
                lastInSection = static_cast<std::ptrdiff_t>(i);
            } else if (!Trim(lines[i]).empty()) {
                lastInSection = static_cast<std::ptrdiff_t>(i);
            }
        }
        if (replaced)
            continue;
        if (sectionLine < 0) {
            // A missing section is appended at the end with its key, including when the file was
            // missing and the lines start empty.
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(newLine);
        } else {
            lines.insert(lines.begin() + lastInSection + 1, newLine);
        }
    }

    std::string out;
    for (const std::string& line : lines) {
        out += line;
        // Every line is written back with CR LF, whatever its ending was, so the file always ends
        // with one.
        out += "\r\n";
    }
    struct stat st {};
    // A file that already has no group or other permission bits stays private even when the caller
    // did not ask for ownerOnly.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0077) == 0)
        ownerOnly = true;
    return WriteFileAtomically(path, out, ownerOnly);
}

bool WriteSetting(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value)
{
    return WriteSettings(path, section, {{std::string(key), std::string(value)}});
}

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument doc;
    std::string current;
    // number counts every line, including headers, comments and blanks, giving the 1-based line
    // that LineOf reports.
    int number = 0;
    for (std::string_view line : SplitLines(text)) {
        ++number;
        std::string_view name;
        if (SectionName(line, name)) {
            // Entries before any header get an empty section name.
            current = Upper(name);
            continue;
        }
        std::string_view k, v;
        if (KeyValue(line, k, v))
            doc.entries_.push_back({current, Upper(k), CapValue(v), number});
    }
    // The stable sort keeps entries with equal section and key in file order, so Find's
    // lower_bound lands on the one written first.
    std::stable_sort(doc.entries_.begin(), doc.entries_.end(), [](const Entry& a, const Entry& b) {
        return a.section != b.section ? a.section < b.section : a.key < b.key;
    });
    return doc;
}

IniDocument IniDocument::Load(const std::string& path)
{
    std::string text;
    if (!ReadWholeFile(path, text))
        return {};
    return Parse(text);
}

std::string IniDocument::Get(std::string_view section, std::string_view key) const
{
    const Entry* e = Find(section, key);
    return e ? e->value : std::string();
}

int IniDocument::LineOf(std::string_view section, std::string_view key) const
{
    const Entry* e = Find(section, key);
    return e ? e->line : 0;
}

const IniDocument::Entry* IniDocument::Find(std::string_view section, std::string_view key) const
{
    const std::string s = Upper(section);
    const std::string k = Upper(key);
    // lower_bound uses the same (section, key) order as the sort, and the entry it finds is then
    // checked for an exact match, because it is only the first entry that is not less.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair{s, k},
                               [](const Entry& e, const std::pair<std::string, std::string>& want) {
                                   return e.section != want.first ? e.section < want.first : e.key < want.second;
                               });
    if (it != entries_.end() && it->section == s && it->key == k)
        return &*it;
    return nullptr;
}

bool IniDocument::HasSection(std::string_view section) const
{
    const std::string s = Upper(section);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), s,
                               [](const Entry& e, const std::string& want) { return e.section < want; });
    return it != entries_.end() && it->section == s;
}

} // namespace veyra
