#pragma once
// The one object that owns every table of the client. Each module keeps its state in one plain struct,
// created once here with its fixed sizes; tests build a fresh Client (or just the module they need).
#include "app/LargeTable.h"
#include "audio/Audio.h"
#include "net/Connection.h"
#include "net/Protocol.h"
#include "shell/Settings.h"
#include "world/Graphics.h"
#include "world/Movement.h"
#include "world/Player.h"
#include "world/World.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veyra {

// The program's own version: shown on the splash window and sent in the login message.
inline constexpr int VersionMajor = 0;
inline constexpr int VersionMinor = 2;
inline constexpr int VersionRevision = 0;

struct ScreenRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct Client {
    std::string AppFolder;   // where the game's data is read from; ends with '/'
    std::string WriteFolder; // where the client writes its files (settings, maps, logs); ends with '/'
    Settings settings;

    bool ClientRunning = true;
    bool InGame = false;
    ScreenRect ViewScreenRect;            // the map view on the screen, recomputed every loop turn
    std::int16_t PositionRequestCountdown = 0; // drawn frames left until "RPU"

    Audio audio; // sound slots, ambient sounds, music

    Connection connection;  // the socket, the connected flag and the receive remainder
    ProtocolState protocol; // handshake choice, map-change flag, message of the day, user number

    // The world and its surfaces are large: kept on the heap, allocated once here.
    LargeTablePtr<World> world = MakeLargeTable<World>();
    std::unique_ptr<Graphics> graphics = std::make_unique<Graphics>();
    MoveKeyState moveKeys; // the movement keys held now, filled from the main window's key events
    Player player;         // inventory, object preview, vital values, levels and attributes
};

} // namespace veyra
