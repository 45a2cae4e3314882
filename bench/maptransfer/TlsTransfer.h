#pragma once
// The whole map download over TLS against the same download over plain TCP, in the same run.
#include <string>
#include <vector>

namespace veyra {

// Prints `maptransfer-tls: tls X ms, plain Y ms, ratio Z`; false when a download failed or the two
// downloads stored different maps.
bool PrintTlsComparison(const std::vector<std::string>& cells, int rounds);

} // namespace veyra
