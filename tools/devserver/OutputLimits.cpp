/*
 * Picks the connections to drop when unsent output grows too large. Peers are ranked by waiting
 * bytes, largest first, and each is dropped while over its own bound or while the running total
 * still exceeds the shared bound.
 */
#include "devserver/OutputLimits.h"

#include <algorithm>

namespace veyra::devserver {

std::vector<ConnId> PeersToDrop(std::vector<std::pair<ConnId, std::int64_t>> unsent, const ServerLimits& limits)
{
    std::sort(unsent.begin(), unsent.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::int64_t total = 0;
    for (const auto& [id, bytes] : unsent)
        total += bytes;
    std::vector<ConnId> drop;
    for (const auto& [id, bytes] : unsent) {
        if (bytes <= limits.maxUnsentPerPeer && total <= limits.maxUnsentTotal)
            continue;
        drop.push_back(id);
        total -= bytes;
    }
    return drop;
}

} // namespace veyra::devserver
