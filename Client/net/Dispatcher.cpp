#include "net/Dispatcher.h"

#include "net/AccountMessages.h"
#include "net/PlayerMessages.h"
#include "net/WorldMessages.h"

#include "shell/Inline.h"

#include <array>
#include <cstdint>

namespace veyra {
namespace {

using enum MatchRule;

// "!!" must stay before "!". The five character messages carry PrefixWhileNotChangingMap.
constexpr std::array<DispatchRow, 36> Table{{
    {"UPD", Prefix, HandleUpdateNotice},
    {"@", Prefix, HandleChatLine},
    {"%", Prefix, HandleMotdLine},
    {"!!", Prefix, HandleMessageBox},
    {"!", Prefix, HandleMessageBox},
    {"SUI", Prefix, HandleUserNumber},
    {"SUC", Prefix, HandleSetUserCharacter},
    {"SSP", Prefix, HandleSetUserPosition},
    {"SUP", Prefix, HandlePlaceUser},
    {"SCM", Prefix, HandleChangeMap},
    {"SMT", Prefix, HandleMapTransferStart},
    {"CMT", Prefix, HandleMapCell},
    {"EMT", Prefix, HandleMapTransferEnd},
    {"DSM", WholeMessage, HandleDoneSwitchingMap},
    {"SMN", Prefix, HandleMapName},
    {"MAC", PrefixWhileNotChangingMap, HandleMakeCharacter},
    {"ERC", PrefixWhileNotChangingMap, HandleEraseCharacter},
    {"MOC", PrefixWhileNotChangingMap, HandleMoveCharacter},
    {"CHC", PrefixWhileNotChangingMap, HandleChangeCharacter},
    {"SCA", PrefixWhileNotChangingMap, HandleCharacterAction},
    {"MOB", Prefix, HandleMakeObject},
    {"EOB", Prefix, HandleEraseObject},
    {"SIS", Prefix, HandleInventorySlot},
    {"REB", WholeMessage, HandleRefreshEquipment},
    {"SQO", Prefix, HandleQuickUseChoices},
    {"LAS", Prefix, HandleOpenArena},
    {"SAS", Prefix, HandleArenaName},
    {"LMS", Prefix, HandleOpenMerchant},
    {"SBS", Prefix, HandleMerchantGoods},
    {"SMS", Prefix, HandleVitals},
    {"SLS", Prefix, HandleLevels},
    {"SGS", Prefix, HandleAttributes},
    {"SLK", Prefix, HandleLock},
    {"SMG", Prefix, HandleMusic},
    {"SWG", Prefix, HandleAmbientSounds},
    {"PLW", Prefix, HandlePlayWave},
}};

// Codes are at most this long. A message can then be handled by at most three rows: those whose code is
// its first one, two or three characters. Each is found in one step, and the first of them in table order
// that matches wins, as if the table were scanned from the top.
constexpr std::size_t LongestCode = 3;

// A code of up to three characters with its length, as one number.
constexpr std::uint32_t Key(std::string_view text, std::size_t length)
{
    std::uint32_t key = static_cast<std::uint32_t>(length) << 24;
    for (std::size_t i = 0; i < length; ++i)
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return key;
}

constexpr std::size_t NoRow = Table.size();
constexpr std::size_t Slots = 128;

constexpr std::size_t SlotOf(std::uint32_t key, std::uint32_t multiplier)
{
    return static_cast<std::size_t>((key * multiplier) >> 25); // 0 .. Slots - 1
}

// One-character codes by their character, and three-character codes in a table without collisions, so
// that each is found with a single comparison; two-character codes are few and are compared in turn.
struct CodeIndex {
    std::array<bool, 256> shortStart{};  // some code of one or two characters starts with this character
    std::array<std::uint8_t, 256> one{}; // row number + 1; 0 for none
    std::array<std::uint8_t, 4> two{};   // row numbers
    std::size_t twoCount = 0;
    std::uint32_t multiplier = 0;
    std::array<std::uint32_t, Slots> threeKey{};
    std::array<std::uint8_t, Slots> threeRow{}; // row number + 1; 0 for an empty slot
};

constexpr bool PlaceThrees(CodeIndex& index, std::uint32_t multiplier)
{
    index.threeKey = {};
    index.threeRow = {};
    for (std::size_t r = 0; r < Table.size(); ++r) {
        if (Table[r].code.size() != LongestCode)
            continue;
        const std::uint32_t key = Key(Table[r].code, LongestCode);
        const std::size_t slot = SlotOf(key, multiplier);
        if (index.threeRow[slot] != 0)
            return false;
        index.threeKey[slot] = key;
        index.threeRow[slot] = static_cast<std::uint8_t>(r + 1);
    }
    index.multiplier = multiplier;
    return true;
}

constexpr CodeIndex IndexCodes()
{
    static_assert(Table.size() < 255);
    CodeIndex index;
    for (std::size_t r = 0; r < Table.size(); ++r) {
        const std::string_view code = Table[r].code;
        for (std::size_t other = 0; other < r; ++other)
            if (Table[other].code == code)
                throw "no code may be in the table twice";
        if (code.size() < LongestCode)
            index.shortStart[static_cast<unsigned char>(code[0])] = true;
        if (code.size() == 1) {
            index.one[static_cast<unsigned char>(code[0])] = static_cast<std::uint8_t>(r + 1);
        } else if (code.size() == 2) {
            if (index.twoCount == index.two.size())
                throw "too many two-character codes";
            index.two[index.twoCount++] = static_cast<std::uint8_t>(r);
        } else if (code.size() != LongestCode) {
            throw "every code has one to three characters";
        }
    }
    // Any multiplier that spreads the three-character codes without a collision will do.
    for (std::uint32_t multiplier = 0x9E3779B1u;; multiplier += 2)
        if (PlaceThrees(index, multiplier))
            return index;
}

constexpr CodeIndex Codes = IndexCodes();

// Given that the message starts with the row's code. Worked out without branching on the rule: message
// kinds arrive in no predictable order.
bool Matches(const DispatchRow& row, std::string_view message, bool changingMap)
{
    const bool whole = row.rule == WholeMessage;
    const bool held = row.rule == PrefixWhileNotChangingMap;
    return (!whole | (message.size() == row.code.size())) & !(held & changingMap);
}

// No three-character code starts with a character that starts a shorter one, so a message is either
// among the few that can only match a one- or two-character code, or it can only match the one
// three-character code its first three characters make.
constexpr bool ShortAndLongApart()
{
    for (const DispatchRow& row : Table)
        if (row.code.size() == LongestCode && Codes.shortStart[static_cast<unsigned char>(row.code[0])])
            return false;
    return true;
}
static_assert(ShortAndLongApart());

VEYRA_ALWAYS_INLINE const DispatchRow* FindRow(std::string_view message, bool changingMap)
{
    if (message.empty())
        return nullptr;
    if (Codes.shortStart[static_cast<unsigned char>(message[0])]) {
        std::size_t first = NoRow;
        if (const std::uint8_t one = Codes.one[static_cast<unsigned char>(message[0])];
            one != 0 && Matches(Table[one - 1u], message, changingMap))
            first = one - 1u;
        if (message.size() >= 2)
            for (std::size_t i = 0; i < Codes.twoCount; ++i) {
                const std::size_t r = Codes.two[i];
                if (r < first && Key(message, 2) == Key(Table[r].code, 2) && Matches(Table[r], message, changingMap))
                    first = r;
            }
        return first < NoRow ? &Table[first] : nullptr;
    }
    if (message.size() < LongestCode)
        return nullptr;
    const std::uint32_t key = Key(message, LongestCode);
    const std::size_t slot = SlotOf(key, Codes.multiplier);
    const std::size_t r = Codes.threeRow[slot] - 1u; // an empty slot's key is 0, which no message makes
    return Codes.threeKey[slot] == key && Matches(Table[r], message, changingMap) ? &Table[r] : nullptr;
}

} // namespace

std::span<const DispatchRow> DispatchTable()
{
    return Table;
}

const DispatchRow* FindDispatchRow(std::string_view message, bool changingMap)
{
    return FindRow(message, changingMap);
}

void DispatchServerMessage(ProtocolContext& context, std::string_view message)
{
    const bool changingMap = context.protocol != nullptr && context.protocol->ChangingMap;
    if (const DispatchRow* row = FindRow(message, changingMap))
        row->handler(context, message.substr(row->code.size()));
}

} // namespace veyra
