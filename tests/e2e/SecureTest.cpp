// Playing over an encrypted connection: through socat terminating TLS in front of a plain demo server,
// as an operator would set it up, and against the demo server speaking TLS itself. A recording proxy
// between the client and the TLS end sees the whole session and never the password.
#include "E2eSupport.h"

#include "devserver/Certificate.h"
#include "Socat.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veyra::e2e;
namespace fs = std::filesystem;

namespace {

// Turns encryption on in the game folder's Veyra.ini with the fingerprint the player was given.
void UseTls(const GameFolder& game, const std::string& fingerprint)
{
    std::ofstream(game.Path() / "Veyra.ini", std::ios::binary | std::ios::app)
        << "Secure= 1\r\nServerFingerprint=" << fingerprint << "\r\n";
}

bool Listening(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

// A new character through the TLS end: the map downloads, the world shows, the caption says how the
// connection is encrypted, and the wire between client and TLS end never carries the password.
void PlayEncrypted(const GameFolder& game, const fs::path& home, const RecordingProxy& proxy, const std::string& label)
{
    Player ann(game, home, label);
    ann.CreateCharacter("Ann Vale", "pw7secret", "A scout.");
    ASSERT_TRUE(ann.WaitVisible("FrmMain", true, 60s));
    EXPECT_TRUE(ann.WaitFor("text FrmMain", [](const std::string& t) { return t.starts_with("Veyra (encrypted, TLS 1."); },
                            10s))
        << ann.Text("FrmMain");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(game.MapFile(1)); }, Scaled(60s))) << "the map downloaded";
    EXPECT_TRUE(ann.WaitFor("text FrmMain/MapLbl", [](const std::string& t) { return !t.empty(); }, 10s));
    EXPECT_EQ(ann.Do("msgbox"), "none");
    ann.Quit();

    // The map alone is 2550 cells from the server: the recorded session is the whole game, encrypted.
    const std::string toServer = proxy.Bytes(true);
    const std::string toClient = proxy.Bytes(false);
    EXPECT_GT(toClient.size(), 50000u);
    EXPECT_EQ(toServer.find("pw7secret"), std::string::npos);
    EXPECT_EQ(toServer.find("Ann Vale"), std::string::npos);
    EXPECT_EQ(toServer.find("NTGH29"), std::string::npos);
    EXPECT_EQ(toClient.find("CMT"), std::string::npos);
}

} // namespace

TEST(Secure, PlaysThroughSocatTerminatingTlsInFrontOfAPlainServer)
{
    ScratchFolder scratch;
    DemoServer server(scratch.Path());
    std::string error;
    const auto pair = veyra::devserver::MakeCertificate({}, error);
    ASSERT_TRUE(pair) << error;
    const fs::path cert = scratch.Path() / "front-cert.pem";
    const fs::path key = scratch.Path() / "front-key.pem";
    std::ofstream(cert, std::ios::binary) << pair->certificate;
    std::ofstream(key, std::ios::binary) << pair->key;
    ::chmod(key.c_str(), 0600);

    std::uint16_t frontPort = 0;
    {
        RecordingProxy probe(server.Port()); // a free port for socat: taken from the system, then freed
        frontPort = probe.Port();
    }
    ChildProcess socat("/usr/bin/socat", veyra::test::SocatTlsArguments(frontPort, cert.string(), key.string(), server.Port()),
                       scratch.Path(), {});
    ASSERT_TRUE(WaitUntil([&] { return Listening(frontPort); }, Scaled(10s))) << "socat did not start: run scripts/deps";
    RecordingProxy proxy(frontPort);
    GameFolder game(scratch.Path() / "game", proxy.Port());
    UseTls(game, *veyra::devserver::CertificateFingerprint(pair->certificate));

    PlayEncrypted(game, scratch.Path() / "home", proxy, "behind socat");
    // The plain server behind the TLS end had the player.
    EXPECT_TRUE(server.Process().WaitForErrorLine("new character Ann Vale", Scaled(5s)));
    socat.Signal(SIGTERM);
    EXPECT_TRUE(socat.WaitForExit(Scaled(10s)));
}

TEST(Secure, TheDemoServerSpeaksTlsWithTheCertificateItMadeOnFirstStart)
{
    ScratchFolder scratch;
    std::string printed;
    {
        DemoServer first(scratch.Path(), 1000, {"--tls"});
        const auto line = first.Process().WaitForErrorLine("fingerprint", Scaled(5s));
        ASSERT_TRUE(line);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(*line, match, std::regex("SHA-256 fingerprint ([0-9a-f]{64})")));
        printed = match[1].str();
    }
    const fs::path data = scratch.Path() / "server";
    EXPECT_EQ(veyra::devserver::CertificateFingerprint(ReadFileBytes(data / "tls-cert.pem")), printed);
    struct stat st {};
    ASSERT_EQ(::stat((data / "tls-key.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the key is its owner's alone";

    // The next start keeps its certificate, so a client's pin stays right.
    DemoServer server(scratch.Path(), 1000, {"--tls"});
    EXPECT_TRUE(server.Process().WaitForErrorLine("fingerprint " + printed, Scaled(5s)));
    RecordingProxy proxy(server.Port());
    GameFolder game(scratch.Path() / "game", proxy.Port());
    UseTls(game, printed);
    PlayEncrypted(game, scratch.Path() / "home", proxy, "TLS demo server");
}
