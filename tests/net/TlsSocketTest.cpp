// The socket over TLS against a server of the test's own (OpenSSL on a loopback thread), for what a
// proxy in front of a plain server cannot do: send a damaged record in the middle of a session.
#include "QtPump.h"
#include "LoopbackSockets.h"
#include "TestCertificates.h"
#include "TlsServerContext.h"
#include "net/QtSocket.h"
#include "net/ServerTrust.h"

#include "devserver/Certificate.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace veyra {
namespace {

struct Recorder : SocketListener {
    std::vector<std::string> events;
    std::string data;
    void OnSocketConnected() override { events.push_back("connected"); }
    void OnSocketError(SocketErrorKind, const std::string& description) override { events.push_back("error: " + description); }
    void OnSocketData(std::string_view bytes) override { data.append(bytes); }
    void OnSocketClosed() override { events.push_back("closed"); }
};

struct Pinned : ServerTrust {
    std::string pin;
    bool Secure() const override { return true; }
    std::string PinnedFingerprint() const override { return pin; }
    bool AskToTrust(const std::string&, int, const std::string&) override { return false; }
    void Pin(const std::string&) override {}
};

// Accepts one client, reads its first message, answers with a good record and then a damaged one.
class DamagingServer {
public:
    explicit DamagingServer(const devserver::CertificateAndKey& pair) : context_(test::MakeServerContext(pair))
    {
        listenFd_ = test::ListenOnLoopback(port_, 1);
        thread_ = std::thread([this] { Serve(); });
    }
    ~DamagingServer()
    {
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }
    int Port() const { return port_; }
    std::string Received() const { return done_ ? received_ : std::string("(still serving)"); }

private:
    void Serve()
    {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        SSL* ssl = SSL_new(context_.get());
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            char buffer[256];
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            received_.assign(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
            const std::string good = "SCM1,7\x01";
            SSL_write(ssl, good.data(), static_cast<int>(good.size()));
            // The next record is made in memory, one bit of it turned, and sent as it is.
            BIO* memory = BIO_new(BIO_s_mem());
            SSL_set0_wbio(ssl, memory);
            const std::string bad = "CMT1,1,0,11\x01";
            SSL_write(ssl, bad.data(), static_cast<int>(bad.size()));
            std::string record(BIO_ctrl_pending(memory), '\0');
            BIO_read(memory, record.data(), static_cast<int>(record.size()));
            record.back() ^= 0x01;
            [[maybe_unused]] const ssize_t sent = ::send(fd, record.data(), record.size(), MSG_NOSIGNAL);
            done_ = true;
            // Held open until the client ends the connection.
            [[maybe_unused]] const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
        }
        SSL_free(ssl);
        ::close(fd);
    }

    test::ServerContext context_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::string received_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(TlsSocket, ADamagedRecordEndsTheConnectionWithItsReasonAfterWhatCameBefore)
{
    DamagingServer server(test::Made().selfSigned);
    Recorder recorder;
    Pinned trust;
    trust.pin = test::Made().selfSignedFingerprint;
    QtSocket socket(recorder, &trust);
    socket.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(test::PumpUntil([&] { return !recorder.events.empty(); }));
    ASSERT_EQ(recorder.events[0], "connected");
    socket.Write("hello\x01");
    ASSERT_TRUE(test::PumpUntil([&] { return recorder.events.size() >= 3; }));

    EXPECT_EQ(recorder.data, "SCM1,7\x01") << "the good record is handled, nothing of the damaged one";
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_TRUE(recorder.events[1].starts_with("error: The encrypted connection failed")) << recorder.events[1];
    EXPECT_EQ(recorder.events[2], "closed");
    EXPECT_EQ(socket.Encryption(), "");
    EXPECT_EQ(server.Received(), "hello\x01");
}

} // namespace
} // namespace veyra
