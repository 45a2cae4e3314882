#pragma once
// How much the server lets peers keep it waiting: connections, and output that peers do not read.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "devserver/Game.h"

namespace veyra::devserver {

struct ServerLimits {
    std::size_t maxConnections = 256;
    // Output a peer does not read is buffered; past this much the peer is dropped.
    std::int64_t maxUnsentPerPeer = 16 * 1024 * 1024;
    // Past this much waiting for all peers together, the peers with the most waiting are dropped until
    // it is back under, so that slow readers cannot make the server hold gigabytes.
    std::int64_t maxUnsentTotal = 64 * 1024 * 1024;
};

// The peers to drop so that the total falls to the bound: the ones with the most unsent bytes first
// (they read the slowest), each over its own bound in any case.
std::vector<ConnId> PeersToDrop(std::vector<std::pair<ConnId, std::int64_t>> unsent, const ServerLimits& limits);

} // namespace veyra::devserver
