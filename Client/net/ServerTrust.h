#pragma once
// Whether the connection to the server is encrypted, and which server certificates the player trusts.
// The socket asks at every attempt; the windows put the first-contact question to the player.
#include <optional>
#include <string>
#include <string_view>

namespace veyra {

inline constexpr const char* CertificateChangedMessage =
    "The server's certificate has changed: its fingerprint is not the one this client trusts "
    "(ServerFingerprint in Veyra.ini). Someone may be listening in between. Nothing was sent. If the "
    "server's operator confirms the new fingerprint, put it into Veyra.ini.";
inline constexpr const char* BadFingerprintMessage =
    "ServerFingerprint in Veyra.ini must be 64 hexadecimal digits (the SHA-256 fingerprint of the "
    "server's certificate), or empty.";
inline constexpr const char* NotTrustedMessage =
    "You did not trust the server's certificate, so the connection was closed. Nothing was sent.";
inline constexpr const char* HandshakeTimeoutMessage =
    "The server did not complete an encrypted connection in time. It may not offer encryption: "
    "turn off \"Encrypted\" in the connect dialog (Ctrl+I) to connect without it.";

// A fingerprint as the settings hold it, in 64 lowercase hex digits; the empty text stays empty (none
// pinned). Anything else (separators, another length) gives nothing.
std::optional<std::string> NormalizeFingerprint(std::string_view text);

// The fingerprint cut into groups of four for reading aloud or comparing by eye.
std::string GroupedFingerprint(std::string_view fingerprint);

class ServerTrust {
public:
    virtual ~ServerTrust() = default;
    virtual bool Secure() const = 0;
    // As the settings hold it; empty when none is pinned.
    virtual std::string PinnedFingerprint() const = 0;
    // First contact with a server whose certificate no trusted authority vouches for. Asked while no
    // connection is open; true when the player trusts it.
    virtual bool AskToTrust(const std::string& host, int port, const std::string& fingerprint) = 0;
    // Remembers the fingerprint for this and later runs.
    virtual void Pin(const std::string& fingerprint) = 0;
};

} // namespace veyra
