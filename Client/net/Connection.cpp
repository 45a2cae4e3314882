/*
 * Sends a framed message on the connection's socket, doing nothing while there is no socket.
 */
#include "net/Connection.h"

namespace veyra {

void SendData(Connection& connection, std::string_view message)
{
    if (connection.Socket == nullptr)
        return;
    if (const auto framed = FrameMessage(message))
        connection.Socket->Write(*framed);
}

} // namespace veyra
