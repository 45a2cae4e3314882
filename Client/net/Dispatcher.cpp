#include "net/Dispatcher.h"

#include "net/AccountMessages.h"
#include "net/PlayerMessages.h"
#include "net/WorldMessages.h"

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

bool StartsWith(std::string_view message, std::string_view code)
{
    if (message.size() < code.size())
        return false;
    for (std::size_t i = 0; i < code.size(); ++i)
        if (message[i] != code[i])
            return false;
    return true;
}

bool Matches(const DispatchRow& row, std::string_view message, bool changingMap)
{
    switch (row.rule) {
    case Prefix:
        return StartsWith(message, row.code);
    case WholeMessage:
        return message.size() == row.code.size() && StartsWith(message, row.code);
    case PrefixWhileNotChangingMap:
        return !changingMap && StartsWith(message, row.code);
    }
    return false;
}

// The rows whose code starts with each character, in table order: only they can match a message that
// starts with it, and the first of them that matches is the first of the whole table.
struct RowsByFirstCharacter {
    std::array<std::uint8_t, 256> begin{};
    std::array<std::uint8_t, 256> count{};
    std::array<std::uint8_t, Table.size()> rows{};
};

constexpr RowsByFirstCharacter IndexRows()
{
    RowsByFirstCharacter index;
    std::size_t next = 0;
    for (std::size_t c = 0; c < 256; ++c) {
        index.begin[c] = static_cast<std::uint8_t>(next);
        for (std::size_t r = 0; r < Table.size(); ++r) {
            if (static_cast<unsigned char>(Table[r].code[0]) == c) {
                index.rows[next++] = static_cast<std::uint8_t>(r);
                ++index.count[c];
            }
        }
    }
    return index;
}

constexpr RowsByFirstCharacter RowIndex = IndexRows();

} // namespace

std::span<const DispatchRow> DispatchTable()
{
    return Table;
}

const DispatchRow* FindDispatchRow(std::string_view message, bool changingMap)
{
    if (message.empty())
        return nullptr;
    const auto first = static_cast<unsigned char>(message[0]);
    const std::size_t begin = RowIndex.begin[first];
    for (std::size_t i = begin; i < begin + RowIndex.count[first]; ++i) {
        const DispatchRow& row = Table[RowIndex.rows[i]];
        if (Matches(row, message, changingMap))
            return &row;
    }
    return nullptr;
}

void DispatchServerMessage(ProtocolContext& context, std::string_view message)
{
    const bool changingMap = context.protocol != nullptr && context.protocol->ChangingMap;
    if (const DispatchRow* row = FindDispatchRow(message, changingMap))
        row->handler(context, message.substr(row->code.size()));
}

} // namespace veyra
