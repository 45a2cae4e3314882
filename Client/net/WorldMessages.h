#pragma once
// Server messages that place the user, change and download maps, make and move characters and objects,
// and set the place's music and sounds.
#include "net/Protocol.h"

#include <string_view>

namespace veyra {

void HandleSetUserCharacter(ProtocolContext& context, std::string_view body); // "SUC"
void HandleSetUserPosition(ProtocolContext& context, std::string_view body);  // "SSP"
void HandlePlaceUser(ProtocolContext& context, std::string_view body);        // "SUP"
void HandleChangeMap(ProtocolContext& context, std::string_view body);        // "SCM"
void HandleMapTransferStart(ProtocolContext& context, std::string_view body); // "SMT"
void HandleMapCell(ProtocolContext& context, std::string_view body);          // "CMT"
void HandleMapTransferEnd(ProtocolContext& context, std::string_view body);   // "EMT"
void HandleDoneSwitchingMap(ProtocolContext& context, std::string_view body); // "DSM"
void HandleMapName(ProtocolContext& context, std::string_view body);          // "SMN"
void HandleMakeCharacter(ProtocolContext& context, std::string_view body);    // "MAC"
void HandleEraseCharacter(ProtocolContext& context, std::string_view body);   // "ERC"
void HandleMoveCharacter(ProtocolContext& context, std::string_view body);    // "MOC"
void HandleChangeCharacter(ProtocolContext& context, std::string_view body);  // "CHC"
void HandleCharacterAction(ProtocolContext& context, std::string_view body);  // "SCA"
void HandleMakeObject(ProtocolContext& context, std::string_view body);       // "MOB"
void HandleEraseObject(ProtocolContext& context, std::string_view body);      // "EOB"
void HandleMusic(ProtocolContext& context, std::string_view body);            // "SMG"
void HandleAmbientSounds(ProtocolContext& context, std::string_view body);    // "SWG"
void HandlePlayWave(ProtocolContext& context, std::string_view body);         // "PLW"

} // namespace veyra
