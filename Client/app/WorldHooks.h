#pragma once
// What the main loop and the main window's key events do to the world: the held movement keys and the
// steps they make, each reported to the server.
#include "app/Client.h"

namespace veyra {

// A press (down) or release of a movement key by its key code (Home 36, Page Up 33, Page Down 34, End 35,
// Delete 46, Insert 45); other codes are not movement keys and change nothing.
void SetMoveKey(MoveKeyState& keys, int keyCode, bool down);

// The loop's movement poll: every step the held keys make goes to the server as "MOV<heading>", in the
// order taken, and restarts the countdown to the position request.
void PollMoveKeysAndSend(Client& client);

} // namespace veyra
