#pragma once
// What the main loop does with the movement keys the main window holds for it (ui/FrmMainKeys.h fills
// the table): the steps they make, each reported to the server.
#include "app/Client.h"

namespace veyra {

// The loop's movement poll: every step the held keys make goes to the server as "MOV<heading>", in the
// order taken, and restarts the countdown to the position request.
void PollMoveKeysAndSend(Client& client);

} // namespace veyra
