#pragma once
// The state of the protocol module and the context every server message handler runs in.
#include "net/ClientUi.h"
#include "net/Connection.h"
#include "shell/Settings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace veyra {

struct Audio;
struct Player;
struct World;

struct ProgramVersion {
    int Major = 0;
    int Minor = 0;
    int Revision = 0;
};

// What the character creation window hands to the handshake.
struct NewCharacterChoice {
    std::uint8_t BodyNumber = 1;
    std::string AppearanceCode; // eight digits, or empty for the body's own colours
    std::string Description;
};

struct ProtocolState {
    bool CreatingCharacter = false;
    NewCharacterChoice NewCharacter;
    bool ChangingMap = false;        // from "SCM" until "DSM"; character messages are dropped meanwhile
    std::string MOTDText;            // only grows during a run
    std::int16_t UserNumber = 0;
    std::string MapName;
};

// Starts a program by its path in a normal window, without arguments, and does not wait for it.
using ProgramStarter = std::function<void(const std::string& path)>;

// Everything a handler may touch. Built once by the client from the state it owns.
struct ProtocolContext {
    Connection* connection = nullptr;
    ProtocolState* protocol = nullptr;
    Settings* settings = nullptr;
    ClientUi* ui = nullptr;
    World* world = nullptr; // the grid, the characters and the user; world messages do nothing without it
    Player* player = nullptr; // inventory, vitals, levels, attributes; player messages do nothing without it
    Audio* audio = nullptr; // the place's music and sounds
    bool* clientRunning = nullptr;
    bool* inGame = nullptr;
    std::string appFolder; // the folder the client writes to (its WriteFolder); ends with '/'
    ProgramVersion version;
    ProgramStarter startProgram;
};

} // namespace veyra
