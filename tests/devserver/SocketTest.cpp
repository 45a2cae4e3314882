// The real socket path: the server adapter on a loopback port, clients on QTcpSocket, and the
// veyra-devserver program itself.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <random>
#include <sqlite3.h>

#include "DevWorld.h"
#include "QtPump.h"
#include "devserver/Certificate.h"
#include "devserver/Server.h"
#include "shell/Ini.h"

namespace veyra::devserver::test {
namespace {

using veyra::test::PumpFor;
using veyra::test::PumpUntil;

// Server side of the TLS tests: a fresh self-signed certificate.
QSslConfiguration ServerTls()
{
    std::string error;
    const auto pair = MakeCertificate({}, error);
    EXPECT_TRUE(pair) << error;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(QSslCertificate::fromData(QByteArray::fromStdString(pair->certificate)));
    config.setPrivateKey(QSslKey(QByteArray::fromStdString(pair->key), QSsl::Ec));
    return config;
}

// Connects plainly, or over TLS without checking the certificate; with readBufferSize, Qt takes no more
// than that much from the system until it is read.
void ConnectTo(QSslSocket& socket, quint16 port, bool tls, qint64 readBufferSize = 0)
{
    if (readBufferSize > 0)
        socket.setReadBufferSize(readBufferSize);
    if (!tls) {
        socket.connectToHost("127.0.0.1", port);
        return;
    }
    QSslConfiguration config = socket.sslConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted("127.0.0.1", port);
}

bool Ready(const QSslSocket& socket, bool tls)
{
    return tls ? socket.isEncrypted() : socket.state() == QAbstractSocket::ConnectedState;
}

class Client {
public:
    explicit Client(quint16 port, bool tls = false)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
            buffer_ += socket_.readAll().toStdString();
            std::size_t end;
            while ((end = buffer_.find(MessageTerminator)) != std::string::npos) {
                messages_.push_back(buffer_.substr(0, end));
                buffer_.erase(0, end + 1);
            }
        });
        ConnectTo(socket_, port, tls);
        connected_ = PumpUntil([this, tls] { return Ready(socket_, tls); });
    }

    bool Connected() const { return connected_ && socket_.state() == QAbstractSocket::ConnectedState; }
    void Send(const std::string& text) { Raw(text + MessageTerminator); }
    void Raw(const std::string& bytes)
    {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_.flush();
    }
    // Waits for a message beginning with the prefix; everything before it stays in Received().
    bool WaitFor(const std::string& prefix, int timeoutMs = 10000)
    {
        return PumpUntil([&] { return !FindMessage(messages_, prefix).empty(); }, timeoutMs);
    }
    bool WaitForClose(int timeoutMs = 10000)
    {
        return PumpUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    std::vector<std::string>& Received() { return messages_; }
    std::vector<std::string> TakeAll()
    {
        std::vector<std::string> out;
        out.swap(messages_);
        return out;
    }

private:
    QSslSocket socket_;
    std::string buffer_;
    std::vector<std::string> messages_;
    bool connected_ = false;
};

class Sockets : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTestWorld(folder.Path());
        std::string error;
        auto world = LoadWorld(folder.Path(), nullptr, error);
        ASSERT_TRUE(world) << error;
        db = std::make_unique<Database>(nullptr);
        ASSERT_TRUE(db->Open(folder.File("Server.db")));
        game = std::make_unique<Game>(std::move(*world), *db, FixedRandom({0.0}), nullptr, options);
        server = std::make_unique<Server>(*game, [this](const std::string& line) { log.push_back(line); }, limits);
        if (tls)
            server->UseTls(ServerTls());
        ASSERT_TRUE(server->Listen(0));
        ASSERT_NE(server->Port(), 0);
    }

    // A new character that has finished its arrival.
    std::unique_ptr<Client> Join(const std::string& name)
    {
        auto c = std::make_unique<Client>(server->Port(), tls);
        EXPECT_TRUE(c->Connected());
        c->Send("(NTGH29 " + name + ",secret,1,,0.2.0");
        EXPECT_TRUE(c->WaitFor("SCM"));
        c->Send("DLM");
        EXPECT_TRUE(c->WaitFor("SUC"));
        c->TakeAll();
        return c;
    }

    bool Logged(const std::string& text) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    bool tls = false;
    GameOptions options;
    ServerLimits limits;
    TempFolder folder;
    std::unique_ptr<Database> db;
    std::unique_ptr<Game> game;
    std::vector<std::string> log;
    std::unique_ptr<Server> server;
};

TEST_F(Sockets, LoginDownloadAndArrivalOverTheWire)
{
    Client c(server->Port());
    ASSERT_TRUE(c.Connected());
    // Both handshake messages in one write, as the client sends them.
    c.Raw(std::string("(NTGH29 Ann,secret,1,,0.2.0") + MessageTerminator + "\\DESC Hi." + MessageTerminator);
    ASSERT_TRUE(c.WaitFor("SCM"));
    EXPECT_EQ(c.Received().front(), "SUI3");
    c.TakeAll();

    // Acknowledge each cell as it arrives, as a client does.
    c.Send("RMU1");
    int acked = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const std::string& m : c.TakeAll()) {
                if (m == "EMT1")
                    return true;
                if (m.compare(0, 3, "CMT") == 0) {
                    c.Send("RNT");
                    ++acked;
                }
            }
            return false;
        },
        30000));
    EXPECT_EQ(acked, 2550);
    c.Send("DLM");
    ASSERT_TRUE(c.WaitFor("SUC3"));
    EXPECT_EQ(c.Received().front(), "SMNTown");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("connection 1 opened from 127.0.0.1:", 0), 0u) << log.front();
}

TEST_F(Sockets, PlayersSeeEachOtherMoveAndTalk)
{
    auto ann = Join("Ann");
    auto bob = Join("Bob");
    ASSERT_TRUE(ann->WaitFor("MAC25,24,4"));
    ann->TakeAll();
    bob->Send("MOV2"); // from (25,24), an odd column: to (26,23)
    ASSERT_TRUE(ann->WaitFor("MOC"));
    EXPECT_EQ(FindMessage(ann->Received(), "MOC"), "MOC4,2,26,23");
    bob->Send(";hi Ann");
    ASSERT_TRUE(ann->WaitFor("@"));
    EXPECT_EQ(FindMessage(ann->Received(), "@"), "@Bob: hi Ann~255~255~255~0");
}

TEST_F(Sockets, AWrongPasswordIsAnsweredAndTheConnectionClosed)
{
    { auto ann = Join("Ann"); }
    ASSERT_TRUE(PumpUntil([&] { return game->SessionCount() == 0; }));
    Client c(server->Port());
    c.Send("(TGH29 Ann,wrong,0.2.0");
    ASSERT_TRUE(c.WaitForClose());
    EXPECT_EQ(c.Received(), (std::vector<std::string>{"!Wrong password."}));
    PumpUntil([&] { return game->SessionCount() == 0; });
    EXPECT_EQ(game->SessionCount(), 0u);
}

TEST_F(Sockets, MoreThan64KiBWithoutTerminatorDropsTheClient)
{
    auto ann = Join("Ann");
    auto bob = Join("Bob");
    ann->TakeAll();

    // Exactly the limit may wait; the over-long message it becomes is ignored, not punished.
    bob->Raw(std::string(MaxPendingInput, 'x'));
    PumpFor(200);
    ASSERT_TRUE(bob->Connected());
    bob->Raw(std::string(1, MessageTerminator));
    bob->Send("RPU");
    ASSERT_TRUE(bob->WaitFor("SUP"));

    // One more character and the peer is gone, its character with it.
    bob->Raw(std::string(MaxPendingInput, 'y'));
    bob->Raw("y");
    ASSERT_TRUE(bob->WaitForClose());
    ASSERT_TRUE(ann->WaitFor("ERC4"));
    EXPECT_FALSE(game->CharacterByName("Bob"));
    bool logged = false;
    for (const std::string& line : log)
        logged = logged || line.find("more than 64 KiB") != std::string::npos;
    EXPECT_TRUE(logged);

    // The server carries on for everyone else.
    ann->Send("RPU");
    EXPECT_TRUE(ann->WaitFor("SUP25,25"));
}

// Small bounds, and no cap on commands, so that one player can make the server owe others megabytes.
class SlowReaders : public Sockets {
protected:
    SlowReaders()
    {
        options.commandsPerSecond = 1000000;
        limits.maxUnsentTotal = 512 * 1024;
    }
};

TEST_F(SlowReaders, TheUnsentBytesOfAllPeersAreBoundedAndTheSlowestReaderGoesFirst)
{
    auto ann = Join("Ann");
    // Two players who never read once they are in: the one whose kernel buffers are the smaller keeps
    // the more bytes waiting in the server.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (const char* name : {"Bob", "Cat"}) {
        auto s = std::make_unique<QTcpSocket>();
        s->setReadBufferSize(1024);
        s->connectToHost("127.0.0.1", server->Port());
        ASSERT_TRUE(PumpUntil([&] { return s->state() == QAbstractSocket::ConnectedState; }));
        const std::string create = std::string("(NTGH29 ") + name + ",secret,1,,0.2.0" + MessageTerminator;
        s->write(create.data(), static_cast<qint64>(create.size()));
        s->flush();
        silent.push_back(std::move(s));
    }
    ASSERT_TRUE(PumpUntil([&] { return game->OnlinePlayer("Bob") && game->OnlinePlayer("Cat"); }));
    ann->TakeAll();

    // Shouts reach everyone online; Ann reads hers, Bob and Cat do not.
    const std::string shout = "-" + std::string(240, 'w');
    const auto dropped = [&] {
        return std::count_if(log.begin(), log.end(), [](const std::string& l) {
            return l.find("dropped: the slowest reader") != std::string::npos;
        });
    };
    for (int i = 0; i < 20000 && dropped() == 0; ++i) {
        ann->Send(shout);
        if (i % 100 == 99)
            PumpFor(1);
    }
    ASSERT_TRUE(PumpUntil([&] { return dropped() > 0; }, 20000));
    // A silent player went; Ann, who reads, stays and is answered.
    EXPECT_TRUE(!game->OnlinePlayer("Bob") || !game->OnlinePlayer("Cat"));
    EXPECT_TRUE(game->OnlinePlayer("Ann"));
    ann->TakeAll();
    ann->Send("RPU");
    EXPECT_TRUE(ann->WaitFor("SUP"));
    EXPECT_TRUE(ann->Connected());
}

// Plain connections and TLS, which the play script always uses; no cap on commands, so that one player
// can make the server owe another megabytes.
class PlainAndTls : public Sockets, public ::testing::WithParamInterface<bool> {
protected:
    PlainAndTls()
    {
        tls = GetParam();
        options.commandsPerSecond = 1000000;
    }

    // Bob logs in and then reads nothing: with a small read buffer, Qt takes no more from the system.
    void JoinSilently(QSslSocket& bob)
    {
        ConnectTo(bob, server->Port(), tls, 1024);
        ASSERT_TRUE(PumpUntil([&] { return Ready(bob, tls); }));
        const std::string create = std::string("(NTGH29 Bob,secret,1,,0.2.0") + MessageTerminator;
        bob.write(create.data(), static_cast<qint64>(create.size()));
        ASSERT_TRUE(PumpUntil([&] { return game->OnlinePlayer("Bob") != nullptr; }));
    }

    // Shouts reach everyone online; Ann reads hers.
    void Shout(Client& ann, int times)
    {
        const std::string shout = "-" + std::string(240, 'w');
        for (int i = 0; i < times && !Logged("does not read"); ++i) {
            ann.Send(shout);
            if (i % 100 == 99) {
                PumpFor(1);
                ann.TakeAll();
            }
        }
    }
};

class UnreadOutput : public PlainAndTls {
protected:
    UnreadOutput() { limits.maxUnsentPerPeer = 256 * 1024; }
};

TEST_P(UnreadOutput, APeerThatDoesNotReadIsDroppedAtItsOwnBound)
{
    auto ann = Join("Ann");
    QSslSocket bob;
    JoinSilently(bob);
    // About 10 MB for Bob: far more than the system's buffers and his bound.
    Shout(*ann, 40000);
    EXPECT_TRUE(PumpUntil([&] { return Logged("dropped: does not read what it is sent"); }, 20000))
        << "the server holds what Bob does not read";
    EXPECT_FALSE(game->OnlinePlayer("Bob"));
    EXPECT_TRUE(game->OnlinePlayer("Ann"));
}

TEST_P(PlainAndTls, ClosingWaitsUntilABehindReaderHasItsGoodbye)
{
    auto ann = Join("Ann");
    QSslSocket bob;
    JoinSilently(bob);
    // Megabytes wait for Bob beyond what the system holds for him.
    Shout(*ann, 20000);
    PumpFor(200);
    ASSERT_FALSE(Logged("does not read"));
    // Bob reads everything on a thread of his own while the server closes, which blocks this one.
    bob.setReadBufferSize(0);
    std::string received;
    QThread* const home = QThread::currentThread();
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (bob.state() != QAbstractSocket::UnconnectedState && bob.waitForReadyRead(10000))
            received += bob.readAll().toStdString();
        received += bob.readAll().toStdString();
        bob.moveToThread(home);
    }));
    bob.moveToThread(reader.get());
    reader->start();
    game->Shutdown();
    server->Close(10000);
    ASSERT_TRUE(reader->wait(30000));
    EXPECT_NE(received.find("!!The server is shutting down. Goodbye!"), std::string::npos)
        << received.size() << " bytes received, ending " << received.substr(received.size() - std::min<std::size_t>(received.size(), 60));
}

// The game's clock is the test's, so that the idle limit can pass at once.
class IdleBehindReader : public PlainAndTls {
protected:
    IdleBehindReader()
    {
        options.clock = [this] { return now; };
    }
    std::int64_t now = 1'000'000'000'000;
};

TEST_P(IdleBehindReader, IsLoggedOutAndTheAccountFreedThoughHeReadsNothing)
{
    auto ann = Join("Ann");
    QSslSocket bob;
    JoinSilently(bob);
    Shout(*ann, 20000); // more waits for Bob than the system holds, less than his bound
    PumpFor(200);
    ASSERT_FALSE(Logged("does not read"));
    ann->TakeAll();

    now += 31 * 60000; // past the 30 idle minutes for both; the server's next tick logs them out
    ASSERT_TRUE(ann->WaitFor("!You were idle"));
    EXPECT_TRUE(PumpUntil([&] { return game->OnlinePlayer("Bob") == nullptr; }, 20000))
        << "Bob stays in the world for as long as his connection waits to hand him the goodbye";
    Client again(server->Port(), tls);
    again.Send("(TGH29 Bob,secret,0.2.0");
    EXPECT_TRUE(again.WaitFor("SUI")) << FindMessage(again.Received(), "!");
}

INSTANTIATE_TEST_SUITE_P(Sockets, PlainAndTls, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });
INSTANTIATE_TEST_SUITE_P(Sockets, IdleBehindReader, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });
INSTANTIATE_TEST_SUITE_P(Sockets, UnreadOutput, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST_F(Sockets, GarbageOverTheWireDoesNotStopTheServer)
{
    auto ann = Join("Ann");
    std::mt19937 engine(3);
    for (int i = 0; i < 200; ++i) {
        std::string bytes(static_cast<std::size_t>(engine() % 600), '\0');
        for (char& c : bytes)
            c = static_cast<char>(engine() % 256);
        ann->Raw(bytes);
    }
    ann->Raw(std::string(1, MessageTerminator));
    ann->TakeAll();
    // The garbage held many terminators: past the commands-per-second cap the rest of that second is
    // ignored, so the question waits for the next second.
    PumpFor(1100);
    ann->Send("RPU");
    ASSERT_TRUE(ann->WaitFor("SUP"));
    EXPECT_TRUE(ann->Connected());
}

// The program itself, as the play script starts it.
class Program : public ::testing::Test {
protected:
    static QString Binary() { return QStringLiteral(VEYRA_BINARY_DIR "/tools/devserver/veyra-devserver"); }

    // Starts the server with its port chosen by the system and waits for the line naming it. Returns the
    // port, or 0 when none was announced; errors gathers what the server wrote to standard error so far.
    static quint16 Start(QProcess& server, const QStringList& args, QString& errors)
    {
        server.start(Binary(), QStringList{"--port", "0"} + args);
        if (!server.waitForStarted())
            return 0;
        quint16 port = 0;
        const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
        PumpUntil([&] {
            errors += QString::fromUtf8(server.readAllStandardError());
            const auto match = listening.match(errors);
            if (match.hasMatch())
                port = static_cast<quint16>(match.captured(1).toUInt());
            return port != 0;
        });
        return port;
    }
};

TEST_F(Program, ServesTheDataFolderAndSavesOnTermination)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    QProcess server;
    QString errors;
    const quint16 port = Start(server, {"--data", QString::fromStdString(folder.Path())}, errors);
    ASSERT_NE(port, 0) << errors.toStdString();

    Client c(port);
    ASSERT_TRUE(c.Connected());
    c.Send("(NTGH29 Ann,secret,1,,0.2.0");
    ASSERT_TRUE(c.WaitFor("SCM1,3"));
    c.Send("DLM");
    ASSERT_TRUE(c.WaitFor("SUC"));
    c.Send("MOV1");
    c.Send("RPU");
    ASSERT_TRUE(c.WaitFor("SUP25,24"));
    // Stopping says goodbye to the players, closes their connections and saves them.
    server.terminate();
    ASSERT_TRUE(c.WaitFor("!!"));
    EXPECT_EQ(c.Received().back(), "!!The server is shutting down. Goodbye!");
    EXPECT_TRUE(c.WaitForClose());
    // The server may already have ended while the close was awaited: waitForFinished then says false.
    ASSERT_TRUE(server.state() == QProcess::NotRunning || server.waitForFinished(10000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    errors += QString::fromUtf8(server.readAllStandardError());
    EXPECT_TRUE(errors.contains("Ann logged") || errors.contains("new character Ann")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("secret"));

    Database saved(nullptr);
    ASSERT_TRUE(saved.Open(folder.File("Server.db")));
    ASSERT_TRUE(saved.Find("Ann"));
    EXPECT_EQ(saved.Find("Ann")->at, (Cell{25, 24}));
}

TEST_F(Program, ASecondServerOnADataFolderInUseDoesNotStart)
{
    // Two servers on one database would each hold their own copy of the ground and of who is online: the
    // same account could play on both, and an object lying on the ground be picked up on each.
    TempFolder folder;
    WriteTestWorld(folder.Path());
    const QString data = QString::fromStdString(folder.Path());
    QProcess first;
    QString errors;
    const quint16 port = Start(first, {"--data", data}, errors);
    ASSERT_NE(port, 0) << errors.toStdString();

    QProcess second;
    second.start(Binary(), {"--port", "0", "--data", data});
    ASSERT_TRUE(second.waitForStarted());
    const bool ended = second.waitForFinished(10000);
    const QString secondErrors = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(ended) << "the second server serves the same folder: " << secondErrors.toStdString();
    if (ended)
        EXPECT_EQ(second.exitCode(), 1) << secondErrors.toStdString();
    second.terminate();
    second.waitForFinished(10000);

    // The first carries on.
    Client c(port);
    c.Send("(NTGH29 Ann,secret,1,,0.2.0");
    EXPECT_TRUE(c.WaitFor("SCM1,3"));
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10000));
}

TEST_F(Program, RefusesBadArgumentsAndMissingData)
{
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"--help"}, 0},
        {{"--port", "x"}, 2},
        {{"--port", "70000"}, 2},
        {{"extra"}, 2},
        {{"--update-url", "http://x~y"}, 2},
        {{"--port", "0", "--data", "/nonexistent/veyra"}, 1},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start(Binary(), c.args);
        ASSERT_TRUE(p.waitForFinished(10000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), c.code) << c.args.join(' ').toStdString();
        if (c.code == 0)
            EXPECT_TRUE(p.readAllStandardOutput().contains("--data"));
    }
}

TEST_F(Program, TlsWithTheOperatorsCertificate)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    std::string error;
    const auto mine = MakeCertificate({}, error);
    const auto other = MakeCertificate({}, error);
    ASSERT_TRUE(mine && other) << error;
    const std::string cert = folder.File("mine-cert.pem"), key = folder.File("mine-key.pem"),
                      otherKey = folder.File("other-key.pem");
    ASSERT_TRUE(veyra::WriteFileAtomically(cert, mine->certificate) && veyra::WriteFileAtomically(key, mine->key, true) &&
                veyra::WriteFileAtomically(otherKey, other->key, true));
    const QString data = QString::fromStdString(folder.Path());
    const QString c = QString::fromStdString(cert), k = QString::fromStdString(key);
    const struct {
        QStringList args;
        int code;
        const char* says;
    } refused[] = {
        {{"--tls", "--tls-cert", c}, 2, "go together"},
        {{"--tls-cert", c, "--tls-key", k}, 2, "go together"},
        {{"--tls", "--tls-cert", c, "--tls-key", QString::fromStdString(otherKey)}, 1, "does not belong"},
        {{"--tls", "--tls-cert", c, "--tls-key", data + "/missing.pem"}, 1, "cannot read"},
    };
    for (const auto& r : refused) {
        QProcess p;
        p.start(Binary(), QStringList{"--port", "0", "--data", data} + r.args);
        ASSERT_TRUE(p.waitForFinished(10000)) << r.args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), r.code) << r.args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains(r.says)) << r.args.join(' ').toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File(CertificateFileName))) << "nothing made when files are given";

    QProcess server;
    QString errors;
    const quint16 port = Start(server, {"--data", data, "--tls", "--tls-cert", c, "--tls-key", k}, errors);
    ASSERT_NE(port, 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QString("listening on 127.0.0.1:%1 (TLS)").arg(port))) << errors.toStdString();
    const std::string fingerprint = CertificateFingerprint(mine->certificate).value_or("?");
    EXPECT_TRUE(errors.contains(QString::fromStdString("fingerprint " + fingerprint))) << errors.toStdString();

    QSslSocket client;
    QSslConfiguration config = client.sslConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.setSslConfiguration(config);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(PumpUntil([&] { return client.isEncrypted(); })) << client.errorString().toStdString();
    EXPECT_EQ(client.peerCertificate().digest(QCryptographicHash::Sha256).toHex().toStdString(), fingerprint);
    client.abort();
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);
}

namespace {

struct StoredAnn {
    std::int64_t credits = -1;
    std::int64_t held = 0;   // Medkits in the inventory
    std::int64_t ground = 0; // Medkits on the ground
    std::string integrity;
};

StoredAnn ReadStored(const std::string& path)
{
    StoredAnn s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return s;
    }
    const auto one = [&](const char* sql) -> std::string {
        sqlite3_stmt* q = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW &&
            sqlite3_column_text(q, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        sqlite3_finalize(q);
        return out;
    };
    s.integrity = one("PRAGMA integrity_check");
    s.credits = std::stoll("0" + one("SELECT credits FROM account WHERE name = 'Ann'"));
    s.held = std::stoll("0" + one("SELECT total(amount) FROM possession WHERE name = 'Ann' AND obj = 3"));
    s.ground = std::stoll("0" + one("SELECT total(amount) FROM ground WHERE obj = 3 AND map = 1 AND x = 25 AND y = 25"));
    sqlite3_close(db);
    return s;
}

} // namespace

TEST_F(Program, AKilledServerKeepsEveryAcknowledgedChangeAndNothingHalfWritten)
{
    TempFolder folder;
    WriteTestWorld(folder.Path());
    const auto start = [&](QProcess& server) -> quint16 {
        QString errors;
        return Start(server, {"--data", QString::fromStdString(folder.Path())}, errors);
    };
    QProcess server;
    const quint16 port = start(server);
    ASSERT_NE(port, 0);
    Client c(port);
    c.Send("(NTGH29 Ann,secret,1,,0.2.0"); // at (25,25), three steps from the merchant at (25,22)
    ASSERT_TRUE(c.WaitFor("SCM1,3"));
    c.Send("DLM");
    ASSERT_TRUE(c.WaitFor("SUC"));
    c.Send("LCK25,22");
    ASSERT_TRUE(c.WaitFor("LMS"));
    c.TakeAll();

    // Purchases (10 credits a Medkit) and drops and pick-ups at Ann's feet, each waited for, then a burst
    // that is still in flight when the server is killed.
    int boughtAcked = 0;
    for (int round = 0; round < 6; ++round) { // with the handshake, under the commands-per-second cap
        c.Send("BOB50,2,1");
        ASSERT_TRUE(c.WaitFor("@You buy Medkit"));
        ++boughtAcked;
        c.Send("DRP1,1");
        ASSERT_TRUE(c.WaitFor("MOB502"));
        c.Send("GET");
        ASSERT_TRUE(c.WaitFor("@You pick up"));
        c.TakeAll();
    }
    for (int i = 0; i < 20; ++i) {
        c.Send("BOB50,2,1");
        c.Send("DRP1,1");
        c.Send("GET");
    }
    ASSERT_TRUE(c.WaitFor("@You buy Medkit")); // the burst has begun to be handled
    server.kill(); // SIGKILL: no shutdown, no save
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitStatus(), QProcess::CrashExit);

    const StoredAnn stored = ReadStored(folder.File("Server.db"));
    EXPECT_EQ(stored.integrity, "ok");
    // Every purchase acknowledged is there, and each one whole: its credits went for a Medkit that is
    // either held or on the ground.
    EXPECT_LE(stored.credits, StartCredits - 10 * boughtAcked);
    EXPECT_EQ(stored.credits + 10 * (stored.held + stored.ground), StartCredits)
        << stored.credits << " credits, " << stored.held << " held, " << stored.ground << " on the ground";

    // The restarted server serves what was stored.
    QProcess again;
    const quint16 port2 = start(again);
    ASSERT_NE(port2, 0);
    Client d(port2);
    d.Send("(TGH29 Ann,secret,0.2.0");
    ASSERT_TRUE(d.WaitFor("SMS"));
    EXPECT_EQ(FindMessage(d.Received(), "SMS"), "SMS80,80,73,73,71,71," + std::to_string(stored.credits));
    again.terminate();
    EXPECT_TRUE(again.waitForFinished(10000));
}

} // namespace
} // namespace veyra::devserver::test
