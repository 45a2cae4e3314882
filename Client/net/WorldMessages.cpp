#include "net/WorldMessages.h"

// Only the map name is handled so far. The other handlers are reached by the dispatcher but do nothing
// yet: they need the world model, the map store and the sound modules, and are written with them.

namespace veyra {

void HandleSetUserCharacter(ProtocolContext&, std::string_view) {}
void HandleSetUserPosition(ProtocolContext&, std::string_view) {}
void HandlePlaceUser(ProtocolContext&, std::string_view) {}
void HandleChangeMap(ProtocolContext&, std::string_view) {}
void HandleMapTransferStart(ProtocolContext&, std::string_view) {}
void HandleMapCell(ProtocolContext&, std::string_view) {}
void HandleMapTransferEnd(ProtocolContext&, std::string_view) {}
void HandleDoneSwitchingMap(ProtocolContext&, std::string_view) {}

void HandleMapName(ProtocolContext& context, std::string_view body)
{
    // The whole body is the name, separators included.
    context.protocol->MapName.assign(body);
    if (context.ui != nullptr)
        context.ui->SetMapName(context.protocol->MapName);
}

void HandleMakeCharacter(ProtocolContext&, std::string_view) {}
void HandleEraseCharacter(ProtocolContext&, std::string_view) {}
void HandleMoveCharacter(ProtocolContext&, std::string_view) {}
void HandleChangeCharacter(ProtocolContext&, std::string_view) {}
void HandleCharacterAction(ProtocolContext&, std::string_view) {}
void HandleMakeObject(ProtocolContext&, std::string_view) {}
void HandleEraseObject(ProtocolContext&, std::string_view) {}
void HandleMusic(ProtocolContext&, std::string_view) {}
void HandleAmbientSounds(ProtocolContext&, std::string_view) {}
void HandlePlayWave(ProtocolContext&, std::string_view) {}

} // namespace veyra
