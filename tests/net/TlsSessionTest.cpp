// The client's TLS against an OpenSSL server in memory: what the verification finds for each kind of
// certificate, that nothing of the game's passes before the server is accepted, and that a damaged
// record ends the session.
#include "TestCertificates.h"
#include "TlsServerContext.h"
#include "net/TlsSession.h"

#include "devserver/Certificate.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veyra {
namespace {

using devserver::CertificateAndKey;

// Turns a PEM certificate into DER, the form PeerCertificate is compared in. The first i2d_X509
// call, with a null output, only gives the length. The second writes into the string and advances
// p.
std::string Der(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    std::string der(static_cast<std::size_t>(std::max(0, i2d_X509(certificate, nullptr))), '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(certificate, &p);
    X509_free(certificate);
    BIO_free(bio);
    return der;
}

using test::Made;

// The server's end, over two memory buffers the test carries bytes through.
class MemoryServer {
public:
    explicit MemoryServer(const CertificateAndKey& pair) : context_(test::MakeServerContext(pair))
    {
        // in_ holds what the client sent, for the server to read. out_ holds what the server
        // writes, for the client.
        ssl_ = SSL_new(context_.get());
        in_ = BIO_new(BIO_s_mem());
        out_ = BIO_new(BIO_s_mem());
        // An empty in_ then reads as retry rather than end of stream. The server waits for more
        // bytes instead of treating the connection as closed.
        BIO_set_mem_eof_return(in_, -1);
        // The SSL object takes ownership of both BIOs, so freeing ssl_ in the destructor frees
        // them too.
        SSL_set_bio(ssl_, in_, out_);
        SSL_set_accept_state(ssl_);
    }
    ~MemoryServer() { SSL_free(ssl_); }

    // Carries bytes both ways until neither side has more to say.
    void Exchange(TlsSession& client)
    {
        // Each round moves the client's output in, lets the server take a step, and moves the
        // server's output back. It stops after a round that moved nothing, or after 20 rounds.
        for (int round = 0; round < 20; ++round) {
            bool moved = false;
            if (!client.Outgoing().empty()) {
                BIO_write(in_, client.Outgoing().data(), static_cast<int>(client.Outgoing().size()));
                client.Outgoing().clear();
                moved = true;
            }
            // Until the handshake is done the server only steps it. After that it reads the
            // client's application data.
            if (!SSL_is_init_finished(ssl_))
                SSL_do_handshake(ssl_);
            else
                Receive();
            const std::string sent = Sent();
            if (!sent.empty()) {
                client.Receive(sent);
                moved = true;
            }
            if (!moved)
                return;
        }
    }
    // Only encrypts into out_. The bytes reach the client when Sent or Exchange hands them over.
    void Send(const std::string& text) { SSL_write(ssl_, text.data(), static_cast<int>(text.size())); }
    std::string Sent()
    {
        // Takes everything pending in out_ at once, leaving it empty.
        std::string bytes(BIO_ctrl_pending(out_), '\0');
        if (!bytes.empty())
            BIO_read(out_, bytes.data(), static_cast<int>(bytes.size()));
        return bytes;
    }
    const std::string& Received() const { return received_; }

private:
    void Receive()
    {
        char buffer[4096];
        // Reads until SSL_read has no more decrypted data to give.
        for (int n; (n = SSL_read(ssl_, buffer, sizeof buffer)) > 0;)
            received_.append(buffer, static_cast<std::size_t>(n));
    }

    test::ServerContext context_;
    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;
    BIO* out_ = nullptr;
    std::string received_;
};

std::vector<int> Codes(const TlsSession& session)
{
    std::vector<int> codes;
    for (const CertificateProblem& p : session.Problems())
        codes.push_back(p.code);
    std::sort(codes.begin(), codes.end());
    // Sorted and deduplicated, so a code the verification reports more than once, or in another
    // order, still matches.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

TEST(TlsSession, TheVerificationFindsWhatIsWrongWithEachCertificate)
{
    // The test authority's certificate is the only trust anchor. Cases with an empty list trust
    // nothing.
    const std::vector<std::string> authority = {Der(Made().authority.certificate)};
    struct Case {
        const char* what;
        const CertificateAndKey* served;
        std::string host;
        std::vector<std::string> authorities;
        std::vector<int> problems;
    };
    // An unknown authority yields two codes: one for the missing issuer and one for the leaf that
    // cannot be verified.
    const Case cases[] = {
        {"vouched for, by name", &Made().forLocalhost, "localhost", authority, {}},
        {"vouched for, by address", &Made().forLocalhost, "127.0.0.1", authority, {}},
        {"nobody vouches for it", &Made().selfSigned, "localhost", {}, {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT}},
        {"its authority is unknown", &Made().forLocalhost, "localhost", {},
         {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE}},
        {"another host's", &Made().forOtherHost, "localhost", authority, {X509_V_ERR_HOSTNAME_MISMATCH}},
        {"another address's", &Made().forOtherHost, "127.0.0.1", authority, {X509_V_ERR_IP_ADDRESS_MISMATCH}},
        {"expired", &Made().expired, "localhost", authority, {X509_V_ERR_CERT_HAS_EXPIRED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryServer server(*c.served);
        TlsSession client(c.host, c.authorities);
        // Start puts the client's first handshake bytes in Outgoing for Exchange to carry.
        client.Start();
        server.Exchange(client);
        // Problems do not stop the handshake. Every case reaches Handshaken and leaves its codes
        // in Problems.
        ASSERT_EQ(client.Current(), TlsSession::State::Handshaken) << client.Error();
        std::vector<int> expected = c.problems;
        // Sorted to match the order Codes returns.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Codes(client), expected);
        // The served certificate is given back as DER in every case, problems or not.
        EXPECT_EQ(client.PeerCertificate(), Der(c.served->certificate));
        EXPECT_EQ(client.Protocol(), "TLS 1.3");
    }
}

TEST(TlsSession, NothingPassesEitherWayBeforeTheServerIsAccepted)
{
    MemoryServer server(Made().selfSigned);
    TlsSession client("localhost", {});
    client.Start();
    server.Exchange(client);
    ASSERT_EQ(client.Current(), TlsSession::State::Handshaken);
    // The server speaks first, in the same flight as the end of its handshake.
    server.Send("SCM1,7\x01");
    // Handed to the client directly, without Exchange, so nothing is sent back before the checks
    // below.
    client.Receive(server.Sent());
    char buffer[64];
    // Before Accept the decrypted message is held back: Read gives nothing and Send refuses.
    EXPECT_EQ(client.Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(client.Send("OLOGINsecret\x01"));
    server.Exchange(client);
    // Exchange confirms that nothing of the refused send reached the server.
    EXPECT_EQ(server.Received(), "");

    client.Accept();
    const std::size_t n = client.Read(buffer, sizeof buffer);
    // The message held since the handshake comes out whole once the server is accepted.
    EXPECT_EQ(std::string(buffer, n), "SCM1,7\x01");
    ASSERT_TRUE(client.Send("OLOGINsecret\x01"));
    EXPECT_EQ(client.Outgoing().find("secret"), std::string::npos) << "encrypted on the wire";
    server.Exchange(client);
    EXPECT_EQ(server.Received(), "OLOGINsecret\x01");
}

TEST(TlsSession, ADamagedRecordEndsTheSession)
{
    MemoryServer server(Made().selfSigned);
    TlsSession client("localhost", {});
    client.Start();
    server.Exchange(client);
    client.Accept();
    server.Send("CMT1,1,0,11\x01");
    std::string record = server.Sent();
    ASSERT_FALSE(record.empty());
    // Flips one bit in the record's last byte, so the record no longer authenticates.
    record.back() ^= 0x01;
    client.Receive(record);
    char buffer[64];
    EXPECT_EQ(client.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(client.Current(), TlsSession::State::Failed);
    // The failure is reported with a readable reason in Error.
    EXPECT_TRUE(client.Error().starts_with("The encrypted connection failed")) << client.Error();
    // A failed session refuses to send.
    EXPECT_FALSE(client.Send("RNT\x01"));
}

} // namespace
} // namespace veyra
