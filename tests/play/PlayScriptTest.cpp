// The play script keeps the client's settings in step with the demo server it starts: the port, TLS on and
// the server's certificate pinned, in the section the client reads them from, whatever the player's
// settings file already holds; when the client has ended, the player's own values come back. The server
// and the client are stand-ins (the server only prints what the real one prints when it is ready, the
// client keeps a copy of the settings it was started with); files are read with the client's reader.
#include "shell/Ini.h"
#include "shell/Settings.h"

#include "../shell/TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace veyra {
namespace {

constexpr const char* Fingerprint = "5cca74ee9365b42558acca2919947f0c027715c3a9ca729a1e6b79ab1149c74b";

// A port no program listens on now, as the system hands one out.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A stand-in demo server that prints its fingerprint and where it listens, then waits; and a stand-in
// client that runs the given shell line in its folder, as the client reads its settings there.
bool WriteStandIns(const std::string& server, const std::string& client, const std::string& clientLine)
{
    if (!WriteFileAtomically(server, std::string("#!/bin/sh\n"
                                                 "echo \"TLS certificate SHA-256 fingerprint ") +
                                         Fingerprint + "\" >&2\n"
                                         "echo \"listening on 127.0.0.1:$4 (TLS)\" >&2\n"
                                         "exec sleep 30\n") ||
        !WriteFileAtomically(client, "#!/bin/sh\n" + clientLine + "\n"))
        return false;
    std::filesystem::permissions(server, std::filesystem::perms::owner_all);
    std::filesystem::permissions(client, std::filesystem::perms::owner_all);
    return true;
}

TEST(PlayScript, GivesTheClientPortTlsAndPinAndPutsThePlayersBackAfter)
{
    const struct {
        const char* name;
        const char* before; // the settings file before the script runs; nullptr: none yet
        const char* kept;   // a key the file must still have afterwards, as section/key=value
    } cases[] = {
        {"no file yet", nullptr, nullptr},
        {"the demo's settings", "[INIT]\r\nName=Ann\r\nPort= 7777\r\nNoMusic= 0\r\n", "INIT/Name=Ann"},
        {"after a game: options and keys follow",
         "[INIT]\r\nName=Ann\r\nPort= 7777\r\n[OPTIONS]\r\nWindowX= 10\r\n[KEYS]\r\nAttack=Alt\r\n", "KEYS/Attack=Alt"},
        {"pinned before, another case and blanks",
         "[init]\r\nname=Ann\r\n port = 7000\r\nSECURE= 0\r\nServerFingerprint=00\r\n[OPTIONS]\r\nScale= 125\r\n",
         "OPTIONS/Scale=125"},
        {"keys named in another section only", "[OPTIONS]\r\nSecure= 0\r\nPort= 1\r\n", "OPTIONS/Port=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string ini = dir.File("Veyra.ini");
        if (c.before != nullptr)
            ASSERT_TRUE(WriteFileAtomically(ini, c.before));
        const std::string server = dir.File("server");
        const std::string client = dir.File("client");
        const std::string seen = dir.File("seen.ini");
        ASSERT_TRUE(WriteStandIns(server, client, "cp '" + ini + "' '" + seen + "'"));
        const int port = FreePort();
        ASSERT_NE(port, 0);
        const std::string command = "VEYRA_PORT=" + std::to_string(port) + " bash '" VEYRA_SOURCE_DIR
                                    "/tools/play/veyra-play' --client '" + client + "' --server '" + server +
                                    "' --settings '" + ini + "' --log '" + dir.File("server.log") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);

        Settings settings;
        ReadSettings(settings, seen);
        EXPECT_EQ(settings.ServerPort, port);
        EXPECT_EQ(settings.Secure, 1);
        EXPECT_EQ(settings.ServerFingerprint, Fingerprint);

        Settings before;
        if (c.before != nullptr) {
            ASSERT_TRUE(WriteFileAtomically(dir.File("before.ini"), c.before));
            ReadSettings(before, dir.File("before.ini"));
        } else {
            ReadStartupSettings(before, dir.File("none.ini"));
        }
        Settings after;
        ReadSettings(after, ini);
        EXPECT_EQ(after.ServerPort, before.ServerPort);
        EXPECT_EQ(after.Secure, before.Secure);
        EXPECT_EQ(after.ServerFingerprint, before.ServerFingerprint);
        if (c.kept != nullptr) {
            const std::string kept = c.kept;
            const auto slash = kept.find('/');
            const auto equals = kept.find('=');
            EXPECT_EQ(GetSetting(ini, kept.substr(0, slash), kept.substr(slash + 1, equals - slash - 1)),
                      kept.substr(equals + 1));
        }
    }
}

// scripts/play names the programs, the settings and the log relative to the source folder, and the
// script changes into the client's folder before starting it: the player's values still come back.
TEST(PlayScript, PutsThePlayersBackWhenGivenRelativePaths)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("build/game"));
    const std::string ini = dir.File("build/game/Veyra.ini");
    ASSERT_TRUE(WriteFileAtomically(ini, "[INIT]\r\nName=Ann\r\nPort= 7000\r\nSecure= 0\r\n"));
    const std::string server = dir.File("build/server");
    const std::string client = dir.File("build/game/veyra");
    ASSERT_TRUE(WriteStandIns(server, client, "cp Veyra.ini seen.ini"));
    const int port = FreePort();
    ASSERT_NE(port, 0);
    const std::string command = "cd '" + dir.Path() + "' && VEYRA_PORT=" + std::to_string(port) +
                                " bash '" VEYRA_SOURCE_DIR "/tools/play/veyra-play' --client build/game/veyra"
                                " --server build/server --settings build/game/Veyra.ini --data build/game/server"
                                " --log build/devserver.log >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    Settings seen;
    ReadSettings(seen, dir.File("build/game/seen.ini"));
    EXPECT_EQ(seen.ServerPort, port);
    EXPECT_EQ(seen.Secure, 1);
    Settings after;
    ReadSettings(after, ini);
    EXPECT_EQ(after.ServerPort, 7000);
    EXPECT_EQ(after.Secure, 0);
    EXPECT_EQ(after.ServerFingerprint, "");
}

} // namespace
} // namespace veyra
