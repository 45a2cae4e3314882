// The encrypted connection from the connect dialog to servers on loopback that record every byte they
// receive: socat terminates TLS in front of the test server, with certificates made here (self-signed,
// and an authority with certificates for the right host, another host and an expired one).
#include "ui/frmCon.h"

#include "devserver/Certificate.h"
#include "net/Handshake.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "shell/Ini.h"
#include "ui/TrustQuestion.h"

#include "QtPump.h"
#include "Socat.h"
#include "TestServer.h"
#include "UiTestSupport.h"
#include "LoginState.h"
#include "TestCertificates.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace veyra {
namespace {

namespace fs = std::filesystem;
using devserver::CertificateAndKey;

using test::Made;

// socat terminating TLS with one certificate in front of the test server; stopped by its process id.
class TlsFront {
public:
    TlsFront(const fs::path& folder, const CertificateAndKey& pair, std::uint16_t backend)
    {
        const std::string cert = (folder / "front-cert.pem").string();
        const std::string key = (folder / "front-key.pem").string();
        EXPECT_TRUE(WriteFileAtomically(cert, pair.certificate));
        EXPECT_TRUE(WriteFileAtomically(key, pair.key, /*ownerOnly=*/true));
        port_ = test::ClosedLoopbackPort();
        QStringList arguments;
        for (const std::string& a : test::SocatTlsArguments(port_, cert, key, backend))
            arguments << QString::fromStdString(a);
        socat_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        socat_.start(QStringLiteral("socat"), arguments);
        EXPECT_TRUE(socat_.waitForStarted()) << "socat is missing: run scripts/deps";
        // Ready once it accepts; a probe that never starts a handshake never reaches the test server.
        ready_ = test::PumpUntil([this] {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
            return probe.waitForConnected(100);
        });
    }
    ~TlsFront()
    {
        socat_.terminate(); // SIGTERM to socat's own process id
        if (!socat_.waitForFinished(5000)) {
            socat_.kill();
            socat_.waitForFinished();
        }
    }
    std::uint16_t Port() const { return port_; }
    bool Ready() const { return ready_; }

private:
    QProcess socat_;
    std::uint16_t port_ = 0;
    bool ready_ = false;
};

// Answers the first-contact question as the player would, by clicking, and keeps what it asked.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton answer) : answer_(answer)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box == nullptr || !box->isVisible() || box->objectName() != QStringLiteral("TrustServer"))
                    continue;
                questions.push_back(box->text().toStdString());
                QTest::mouseClick(box->button(answer_), Qt::LeftButton);
                return;
            }
        });
        poll_.start(10);
    }
    std::vector<std::string> questions;

private:
    QMessageBox::StandardButton answer_;
    QTimer poll_;
};

struct SecureConnect : ::testing::Test, test::LoginState {
    test::DialogUi ui;
    fs::path folder;
    std::unique_ptr<SettingsTrust> trust;
    std::unique_ptr<ProtocolSession> session;
    std::unique_ptr<QtSocket> socket;
    std::unique_ptr<ConnectWindow> window;
    test::TestServer server;

    void SetUp() override
    {
        ASSERT_FALSE(Made().selfSignedFingerprint.empty());
        folder = fs::temp_directory_path() /
                 ("veyra-secure-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        settings.ServerPort = 7777;
        settings.Secure = 1;
        WireContext(&ui);
        trust = std::make_unique<SettingsTrust>(settings, IniPath());
        session = std::make_unique<ProtocolSession>(context);
        socket = std::make_unique<QtSocket>(*session, trust.get());
        connection.Socket = socket.get();
        window = std::make_unique<ConnectWindow>(ConnectDialogContext{&context, nullptr, IniPath(), {}});
        ui.connect = window.get();
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Form()));
    }
    void TearDown() override
    {
        window->Unload();
        connection.Socket = nullptr;
        socket.reset();
        fs::remove_all(folder);
    }

    std::string IniPath() const { return (folder / "Veyra.ini").string(); }
    // A pin in Veyra.ini, as the client read it at start.
    void PinInFile(const std::string& fingerprint)
    {
        settings.ServerFingerprint = fingerprint;
        ASSERT_TRUE(WriteSettings(IniPath(), "INIT", {{"ServerFingerprint", fingerprint}}, /*ownerOnly=*/true));
    }

    // Connect as the player does; true once the attempt has ended either way.
    bool Attempt(std::uint16_t port)
    {
        ui.messageBoxes.clear();
        ui.events.clear();
        frmCon* form = window->Form();
        form->Nametxt->setText("Zed");
        form->Passwordtxt->setText("secret");
        form->Porttxt->setText(QString::number(port));
        form->Command1->click();
        return test::PumpUntil([&] { return !ui.messageBoxes.empty() || window->Form() == nullptr; }, 20000);
    }

    // A refused attempt: its one message (or a message that starts so), Connect free again, nothing sent.
    void ExpectRefused(const std::string& message, bool wholeMessage = true)
    {
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        if (wholeMessage)
            EXPECT_EQ(ui.messageBoxes[0], message);
        else
            EXPECT_TRUE(ui.messageBoxes[0].starts_with(message)) << ui.messageBoxes[0];
        ASSERT_NE(window->Form(), nullptr);
        EXPECT_FALSE(window->Form()->IsBusy());
        EXPECT_EQ(window->Form()->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(server.ReceivedBytes(), "");
    }

    void ExpectLoggedIn()
    {
        ASSERT_TRUE(server.WaitForMessages(1, test::PumpQt));
        EXPECT_EQ(server.ReceivedBytes(), "(TGH29 Zed,secret,0.2.0\x01") << "the login byte for byte";
        ASSERT_TRUE(test::PumpUntil([&] { return window->Form() == nullptr; }));
        ASSERT_EQ(ui.events.size(), 5u);
        EXPECT_TRUE(ui.events[2].starts_with("ShowEncryption TLS 1.")) << ui.events[2];
        EXPECT_EQ(ui.events[3], "ShowMainWindow");
    }
};

TEST_F(SecureConnect, APinnedCertificateCarriesTheLoginByteForByte)
{
    TlsFront front(folder, Made().selfSigned, server.Port());
    ASSERT_TRUE(front.Ready());
    // Pinned as a player may type it: upper case.
    PinInFile(QString::fromStdString(Made().selfSignedFingerprint).toUpper().toStdString());
    QuestionAnswerer never(QMessageBox::No);
    ASSERT_TRUE(Attempt(front.Port()));
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes[0];
    ExpectLoggedIn();
    EXPECT_TRUE(never.questions.empty());
}

TEST_F(SecureConnect, RefusedCertificatesSendNothingAndLeaveConnectWorking)
{
    // The test authority is trusted as a system authority would be.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration withAuthority = saved;
    withAuthority.addCaCertificates(
        QSslCertificate::fromData(QByteArray::fromStdString(Made().authority.certificate)));
    QSslConfiguration::setDefaultConfiguration(withAuthority);
    QuestionAnswerer never(QMessageBox::Yes);

    struct Case {
        const char* what;
        const CertificateAndKey* served;
        std::string pinned;
        std::string message;
        bool wholeMessage;
    };
    const std::string wrongPin(64, 'a');
    const Case cases[] = {
        {"a pinned fingerprint that changed", &Made().selfSigned, wrongPin, CertificateChangedMessage, true},
        {"another host's certificate", &Made().forOtherHost, "", "The server's certificate was refused: ", false},
        {"an expired certificate", &Made().expired, "", "The server's certificate was refused: ", false},
        {"a pin that is no fingerprint", &Made().selfSigned, "AB:CD:EF", BadFingerprintMessage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlsFront front(folder, *c.served, server.Port());
        ASSERT_TRUE(front.Ready());
        PinInFile(c.pinned);
        ASSERT_TRUE(Attempt(front.Port()));
        ExpectRefused(c.message, c.wholeMessage);
        EXPECT_EQ(GetSetting(IniPath(), "INIT", "ServerFingerprint"), c.pinned) << "nothing was pinned";
    }
    EXPECT_TRUE(never.questions.empty()) << "a certificate an authority vouches for is never asked about";

    // The authority's certificate for this host needs no pin and no question.
    TlsFront front(folder, Made().forLocalhost, server.Port());
    ASSERT_TRUE(front.Ready());
    PinInFile("");
    ASSERT_TRUE(Attempt(front.Port()));
    QSslConfiguration::setDefaultConfiguration(saved);
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes[0];
    ExpectLoggedIn();
    EXPECT_TRUE(never.questions.empty());
}

TEST_F(SecureConnect, AgainstAPlainServerNoByteOfThePasswordLeaves)
{
    // The plain server waits for a login that never comes in clear; the handshake's time runs out.
    socket->SetHandshakeTimeout(1000);
    QuestionAnswerer never(QMessageBox::No);
    ASSERT_TRUE(Attempt(server.Port()));
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{HandshakeTimeoutMessage}));
    EXPECT_FALSE(window->Form()->IsBusy());
    const std::string wire = server.ReceivedBytes();
    EXPECT_FALSE(wire.empty()) << "the client's hello reached the server";
    EXPECT_EQ(wire.find("secret"), std::string::npos);
    EXPECT_EQ(wire.find("Zed"), std::string::npos);

    // Turning encryption off in the host area connects in plain TCP, as without this choice.
    QTest::keyClick(window->Form()->Nametxt, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(window->Form()->Securechk->isVisible());
    window->Form()->Securechk->click();
    ASSERT_TRUE(Attempt(server.Port()));
    ASSERT_TRUE(server.WaitFor([](const auto& r) { return !r.empty() && r.back() == "(TGH29 Zed,secret,0.2.0"; },
                               test::PumpQt));
    EXPECT_EQ(settings.Secure, 0);
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Secure"), "0");
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "ShowMainWindow"), 1);
    EXPECT_TRUE(std::none_of(ui.events.begin(), ui.events.end(), [](const std::string& e) {
        return e.starts_with("ShowEncryption");
    }));
}

TEST_F(SecureConnect, FirstContactAsksAndPinsOnlyOnYes)
{
    TlsFront front(folder, Made().selfSigned, server.Port());
    ASSERT_TRUE(front.Ready());
    const std::string fingerprint = Made().selfSignedFingerprint;
    {
        QuestionAnswerer no(QMessageBox::No);
        ASSERT_TRUE(Attempt(front.Port()));
        ExpectRefused(NotTrustedMessage);
        ASSERT_EQ(no.questions.size(), 1u);
        EXPECT_EQ(no.questions[0], TrustQuestionText("localhost", front.Port(), fingerprint));
        EXPECT_NE(no.questions[0].find(GroupedFingerprint(fingerprint)), std::string::npos);
        EXPECT_EQ(settings.ServerFingerprint, "");
        EXPECT_EQ(GetSetting(IniPath(), "INIT", "ServerFingerprint"), "");
    }
    QuestionAnswerer yes(QMessageBox::Yes);
    ASSERT_TRUE(Attempt(front.Port()));
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes[0];
    ExpectLoggedIn();
    EXPECT_EQ(yes.questions.size(), 1u);
    EXPECT_EQ(settings.ServerFingerprint, fingerprint);
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "ServerFingerprint"), fingerprint);
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Secure"), "1");
}

TEST_F(SecureConnect, AFingerprintThePlayerPutsIntoTheFileAfterARefusalIsKeptAndUsed)
{
    TlsFront front(folder, Made().selfSigned, server.Port());
    ASSERT_TRUE(front.Ready());
    QuestionAnswerer never(QMessageBox::No);
    PinInFile(std::string(64, 'a'));
    ASSERT_TRUE(Attempt(front.Port()));
    ExpectRefused(CertificateChangedMessage);

    // As the message says: the operator confirmed the new certificate, so the player puts its fingerprint
    // into Veyra.ini, with the dialog still open, and presses Connect again.
    const std::string confirmed = Made().selfSignedFingerprint;
    ASSERT_TRUE(WriteSettings(IniPath(), "INIT", {{"ServerFingerprint", confirmed}}, /*ownerOnly=*/true));
    ASSERT_TRUE(Attempt(front.Port()));
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "ServerFingerprint"), confirmed) << "the player's edit was written over";
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes[0];
    EXPECT_TRUE(never.questions.empty());
}

} // namespace
} // namespace veyra
