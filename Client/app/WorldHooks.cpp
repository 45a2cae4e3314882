/*
 * Sends each step the held movement keys make to the server as a move command.
 */
#include "app/WorldHooks.h"

#include "net/Commands.h"

namespace veyra {

void PollMoveKeysAndSend(Client& client)
{
    // The countdown is passed so that a step can restart the position request.
    const StepsTaken steps = PollMoveKeys(*client.world, client.moveKeys, client.PositionRequestCountdown);
    for (int i = 0; i < steps.Count; ++i)
        SendData(client.connection, MoveCommand(steps.Headings[static_cast<std::size_t>(i)]));
}

} // namespace veyra
