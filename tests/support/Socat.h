#pragma once
// socat as a TLS terminator: it accepts TLS on 127.0.0.1 and hands the plain stream to a plain server,
// as an operator puts TLS in front of a server that speaks only plain TCP.
#include <cstdint>
#include <string>
#include <vector>

namespace veyra::test {

inline std::vector<std::string> SocatTlsArguments(std::uint16_t listenPort, const std::string& certificateFile,
                                                  const std::string& keyFile, std::uint16_t backendPort)
{
    return {"OPENSSL-LISTEN:" + std::to_string(listenPort) + ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" +
                certificateFile + ",key=" + keyFile,
            "TCP:127.0.0.1:" + std::to_string(backendPort)};
}

} // namespace veyra::test
