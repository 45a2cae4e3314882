#pragma once
// What the connect and creation windows work on before the world exists: the settings, the protocol
// state, the connection and the running flag, wired into one context. Fixtures derive from it so that
// their tests name the pieces directly.
#include "net/Connection.h"
#include "net/Protocol.h"
#include "shell/Settings.h"

namespace veyra::test {

struct LoginState {
    ProtocolState protocol;
    Connection connection;
    Settings settings;
    bool clientRunning = true;
    ProtocolContext context;

    // Points the context at the pieces above and at ui (may be nullptr: nothing is shown).
    void WireContext(ClientUi* ui)
    {
        context.connection = &connection;
        context.protocol = &protocol;
        context.settings = &settings;
        context.ui = ui;
        context.clientRunning = &clientRunning;
        context.version = {0, 2, 0};
    }
};

} // namespace veyra::test
