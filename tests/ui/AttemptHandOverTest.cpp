// An attempt begun in the connect dialog and taken over by the creation window: whichever window the
// player ends up in, its Connect must work once no attempt is under way any more.
#include "ui/frmCon.h"
#include "ui/frmNewChar.h"

#include "net/QtSocket.h"
#include "net/ServerTrust.h"
#include "net/Session.h"

#include "LoginState.h"
#include "LoopbackSockets.h"
#include "QtPump.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace veyra {
namespace {

struct NothingPinned : ServerTrust {
    bool Secure() const override { return true; }
    std::string PinnedFingerprint() const override { return {}; }
    bool AskToTrust(const std::string&, int, const std::string&) override { return false; }
    void Pin(const std::string&) override {}
};

// The pointer resets reach both windows, as the client's own windows pass them on.
struct BothWindowsUi : test::DialogUi {
    NewCharWindow* newChar = nullptr;
    void ResetConnectPointers() override
    {
        test::DialogUi::ResetConnectPointers();
        newChar->ResetPointer();
    }
};

TEST(AttemptHandOver, AfterTheCreationWindowGivesUpItsAttemptConnectWorksInTheConnectDialog)
{
    // A server that takes the connection and never answers the encrypted handshake: an attempt against
    // it stays under way until the handshake's time runs out.
    std::uint16_t port = 0;
    const int silent = test::ListenOnLoopback(port, 8);

    const auto folder = std::filesystem::temp_directory_path() / "veyra-attempt-hand-over";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    test::LoginState state;
    BothWindowsUi ui;
    state.WireContext(&ui);
    state.settings.Secure = 1;
    NothingPinned trust;
    ProtocolSession session(state.context);
    QtSocket socket(session, &trust);
    socket.SetHandshakeTimeout(300);
    state.connection.Socket = &socket;

    ConnectWindow* connectWindow = nullptr;
    NewCharWindow newChar(NewCharContext{&state.context, nullptr, nullptr, [&] { connectWindow->Show(); }});
    ConnectWindow connect(
        ConnectDialogContext{&state.context, nullptr, (folder / "Veyra.ini").string(), [&] { newChar.Show(); }});
    connectWindow = &connect;
    ui.connect = &connect;
    ui.newChar = &newChar;
    connect.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(connect.Form()));

    frmCon* dialog = connect.Form();
    dialog->Nametxt->setText("Zed");
    dialog->Passwordtxt->setText("secret");
    dialog->Porttxt->setText(QString::number(port));
    dialog->Command1->click();
    ASSERT_TRUE(dialog->IsBusy());
    // Still waiting, the player goes to New Character, connects from there and gives up.
    dialog->Command3->click();
    ASSERT_NE(newChar.Form(), nullptr);
    newChar.Form()->Chrlist->setCurrentRow(0);
    newChar.Form()->Command1_Click();
    ASSERT_TRUE(newChar.Form()->IsBusy());
    newChar.Form()->Command2_Click();
    ASSERT_TRUE(dialog->isVisible()) << "back in the connect dialog";

    // Long past the handshake's time: nothing is under way any more.
    test::PumpFor(1500);
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes[0];
    EXPECT_FALSE(dialog->IsBusy()) << "Connect is ignored for good";
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);

    connect.Unload();
    newChar.Unload();
    state.connection.Socket = nullptr;
    ::close(silent);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace veyra
