/*
 * Reads the tab-separated accounts text into Account values, and hashes and checks passwords in
 * libsodium's crypto_pwhash string form. ParseAccountsText splits the text into lines, drops a
 * trailing CR, and skips blank lines and a header on line one. It hands each remaining line to
 * ParseLine, which checks the fourteen fields and passes the inventory field to ParseInventory.
 * Lines that fail, or that repeat an earlier name ignoring ASCII case, are logged and skipped.
 * HashPassword and VerifyPassword share one libsodium start-up through SodiumReady.
 */
#include "devserver/Accounts.h"

#include <sodium.h>

#include <algorithm>

namespace veyra::devserver {
namespace {

constexpr std::string_view FileHeader = "VEYRA-ACCOUNTS 1";
constexpr std::size_t FieldCount = 14;

bool SodiumReady()
{
    // The function-local static runs sodium_init once, on the first call, and keeps its result; a
    // failure makes every later hash and verify fail.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

char Lower(char c)
{
    // Only ASCII letters are folded, so any other byte, including UTF-8 bytes, must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Entries are separated by ';', each "slot:obj:amount:equipped"; for example "3:120:5:1" puts 5 of
// object 120, equipped, in inventory[2]. An empty field leaves every slot empty, a repeated slot
// keeps the later entry, and one bad entry rejects the whole account.
bool ParseInventory(std::string_view text, Account& a)
{
    if (text.empty())
        return true;
    for (std::string_view entry : SplitFields(text, ';')) {
        const auto parts = SplitFields(entry, ':');
        if (parts.size() != 4)
            return false;
        const auto slot = ReadInteger(parts[0]);
        const auto obj = ReadInteger(parts[1]);
        const auto amount = ReadInteger(parts[2]);
        const auto eq = ReadInteger(parts[3]);
        if (!slot || !obj || !amount || !eq || *slot < 1 || *slot > MaxInventorySlots || *obj < 1 || *amount < 1 ||
            *amount > 32767 || (*eq != 0 && *eq != 1))
            return false;
        a.inventory[static_cast<std::size_t>(*slot - 1)] = {*obj, *amount, *eq == 1};
    }
    return true;
}

std::optional<Account> ParseLine(std::string_view line)
{
    // The fields, in order, are name, hash, race, body, colour, map, x, y, credits, hp, fighting
    // experience, quick list, inventory and description; energy and stamina are not read and keep
    // -1.
    const auto f = SplitFields(line, '\t');
    if (f.size() != FieldCount)
        return std::nullopt;
    Account a;
    a.name = std::string(f[0]);
    a.passwordHash = std::string(f[1]);
    const auto race = ReadInteger(f[2]);
    const auto body = ReadInteger(f[3]);
    a.colour = std::string(f[4]);
    const auto map = ReadInteger(f[5]);
    const auto x = ReadInteger(f[6]);
    const auto y = ReadInteger(f[7]);
    const auto credits = ReadInteger(f[8]);
    const auto hp = ReadInteger(f[9]);
    const auto exp = ReadInteger(f[10]);
    // The quick list is four comma-separated numbers, each from 0 to MaxInventorySlots.
    const auto quick = SplitFields(f[11], ',');
    // Names travel inside chat lines and lists: a hand-edited file must not smuggle in a separator.
    if (a.name.empty() || a.name.size() > 30 || !IsSafeFieldText(a.name) || a.passwordHash.empty() || !race || *race < 1 || *race > 4 || !body || *body < 1 ||
        *body > 32767 || !map || *map < 0 || !x || !y || !credits || *credits < 0 || !hp || !exp ||
        *exp < 0 || quick.size() != 4 || !IsSafeFieldText(a.colour))
        return std::nullopt;
    a.race = *race;
    // body was checked to 1..32767 above, so narrowing it to int16_t keeps its value.
    a.body = static_cast<std::int16_t>(*body);
    a.map = *map;
    a.at = {*x, *y};
    a.credits = *credits;
    a.hp = *hp;
    a.fightingExp = *exp;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto q = ReadInteger(quick[i]);
        if (!q || *q < 0 || *q > MaxInventorySlots)
            return std::nullopt;
        a.quick[i] = *q;
    }
    if (!ParseInventory(f[12], a))
        return std::nullopt;
    a.description = std::string(f[13]);
    return a;
}

} // namespace

std::string HashPassword(std::string_view password)
{
    if (!SodiumReady())
        return {};
    // The encoded string holds the parameters and a fresh random salt, so two hashes of one
    // password differ.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password)
{
    // An empty hash, as HashPassword returns on failure, matches no password.
    if (!SodiumReady() || hash.empty())
        return false;
    // The limits and salt are read back from the stored string itself.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::vector<Account> ParseAccountsText(std::string_view text, const std::string& path, const LogFn& log)
{
    std::vector<Account> accounts;
    // Every line is counted, blank and header lines included, so logged numbers match the file.
    int lineNumber = 0;
    for (std::string_view line : SplitFields(text, '\n')) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || (lineNumber == 1 && line == FileHeader))
            continue;
        auto account = ParseLine(line);
        // The first account with a name wins; each later one with the same name, ignoring case, is
        // skipped.
        const bool repeated = account && std::any_of(accounts.begin(), accounts.end(), [&](const Account& a) {
                                  return SameName(a.name, account->name);
                              });
        if (!account || repeated) {
            if (log)
                log(path + ": line " + std::to_string(lineNumber) + " skipped (not a valid account)");
            continue;
        }
        accounts.push_back(std::move(*account));
    }
    return accounts;
}

} // namespace veyra::devserver
