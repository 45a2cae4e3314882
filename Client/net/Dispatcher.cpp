#include "net/Dispatcher.h"

#include "net/AccountMessages.h"
#include "net/PlayerMessages.h"
#include "net/WorldMessages.h"

#include <array>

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

bool Matches(const DispatchRow& row, std::string_view message, bool changingMap)
{
    switch (row.rule) {
    case Prefix:
        return message.starts_with(row.code);
    case WholeMessage:
        return message == row.code;
    case PrefixWhileNotChangingMap:
        return !changingMap && message.starts_with(row.code);
    }
    return false;
}

} // namespace

std::span<const DispatchRow> DispatchTable()
{
    return Table;
}

const DispatchRow* FindDispatchRow(std::string_view message, bool changingMap)
{
    for (const DispatchRow& row : Table)
        if (Matches(row, message, changingMap))
            return &row;
    return nullptr;
}

void DispatchServerMessage(ProtocolContext& context, std::string_view message)
{
    const bool changingMap = context.protocol != nullptr && context.protocol->ChangingMap;
    if (const DispatchRow* row = FindDispatchRow(message, changingMap))
        row->handler(context, message.substr(row->code.size()));
}

} // namespace veyra
