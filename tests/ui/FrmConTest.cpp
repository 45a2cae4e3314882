#include "ui/frmCon.h"

#include "net/Handshake.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "shell/Ini.h"
#include "ui/PasswordStore.h"

#include "QtPump.h"
#include "RecordingUi.h"
#include "TestServer.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace veyra {
namespace {

class MemoryPasswordStore : public PasswordStore {
public:
    std::optional<std::string> stored;
    std::vector<std::string> saves;
    std::optional<std::string> Load() override { return stored; }
    void Save(const std::string& password) override
    {
        saves.push_back(password);
        stored = password;
    }
};

// Records like the test double, and passes the pointer reset and the window change on to the dialog as
// the real windows would.
class DialogUi : public test::RecordingUi {
public:
    ConnectWindow* connect = nullptr;
    void ResetConnectPointers() override
    {
        RecordingUi::ResetConnectPointers();
        connect->ResetPointer();
    }
    void UnloadConnectDialog() override
    {
        RecordingUi::UnloadConnectDialog();
        connect->Unload();
    }
};

struct ConnectDialog : ::testing::Test {
    DialogUi ui;
    ProtocolState protocol;
    Connection connection;
    Settings settings;
    bool clientRunning = true;
    ProtocolContext context;
    MemoryPasswordStore passwords;
    std::filesystem::path folder;
    int newCharOpened = 0;
    std::unique_ptr<ConnectWindow> window;
    test::SentRecorder recorder;

    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("veyra-frmcon-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        settings.ServerPort = 7777;
        context.connection = &connection;
        context.protocol = &protocol;
        context.settings = &settings;
        context.ui = &ui;
        context.clientRunning = &clientRunning;
        context.version = {0, 2, 0};
        connection.Socket = &recorder;
        window = std::make_unique<ConnectWindow>(
            ConnectDialogContext{&context, &passwords, IniPath(), [this] { ++newCharOpened; }});
        ui.connect = window.get();
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    }
    void TearDown() override
    {
        window->Unload();
        std::filesystem::remove_all(folder);
    }

    std::string IniPath() const { return (folder / "Veyra.ini").string(); }
    frmCon* Form() const { return window->Form(); }

    void Fill(const QString& name, const QString& password, const QString& port)
    {
        Form()->Nametxt->setText(name);
        Form()->Passwordtxt->setText(password);
        Form()->Porttxt->setText(port);
    }
};

TEST_F(ConnectDialog, ControlsAreWhereTheLayoutPutsThem)
{
    frmCon* form = Form();
    EXPECT_EQ(form->windowTitle(), "Connect to Veyra");
    EXPECT_EQ(form->size(), QSize(281, 282));
    test::ExpectPlacements(*form, {
        {"Label3", {10, 16, 53, 17}, "Name"},
        {"Nametxt", {112, 12, 153, 21}, ""},
        {"Label4", {10, 44, 99, 17}, "Password"},
        {"Passwordtxt", {112, 40, 153, 21}, ""},
        {"Command3", {16, 88, 249, 33}, "New Character"},
        {"Label2", {10, 156, 49, 17}, "Port"},
        {"Porttxt", {108, 152, 157, 21}, "7777"},
        {"Label1", {10, 184, 50, 17}, "Host"},
        {"ServerIPtxt", {108, 180, 157, 21}, "localhost"},
        {"Command1", {8, 232, 129, 41}, "Connect"},
        {"Command2", {146, 232, 133, 41}, "Cancel"},
    });
    EXPECT_EQ(form->Nametxt->toolTip(), "Your Character Name");
    EXPECT_EQ(form->Passwordtxt->toolTip(), "Your Character Password");
    EXPECT_EQ(form->Command3->toolTip(), "Make a New Character");
    EXPECT_EQ(form->Porttxt->toolTip(), "Server Port to Connect to");
    EXPECT_EQ(form->Command1->toolTip(), "Connect to Veyra Server");
    EXPECT_EQ(form->Command2->toolTip(), "Close Veyra Client");
    EXPECT_EQ(form->Passwordtxt->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form->Label1->isVisible());
    EXPECT_FALSE(form->ServerIPtxt->isVisible());
}

TEST_F(ConnectDialog, ShowsTheSettingsWhenItComesUp)
{
    window->Unload();
    settings.LoginName = "Ayla";
    settings.LoginPassword = "pw";
    settings.ServerPort = 40000;
    window->Show();
    EXPECT_EQ(Form()->Nametxt->text(), "Ayla");
    EXPECT_EQ(Form()->Passwordtxt->text(), "pw");
    EXPECT_EQ(Form()->Porttxt->text(), "40000");
}

TEST_F(ConnectDialog, KeyFiltersAndCtrlI)
{
    frmCon* form = Form();
    form->activateWindow();
    QTest::keyClicks(form->Nametxt, "Zed? *the /<Bold>|~");
    EXPECT_EQ(form->Nametxt->text(), "Zed the Bold~");
    QTest::keyClicks(form->Passwordtxt, "p:a\"s\\s");
    EXPECT_EQ(form->Passwordtxt->text(), "pass");
    form->Porttxt->clear();
    QTest::keyClicks(form->Porttxt, "7a7-7 7");
    EXPECT_EQ(form->Porttxt->text(), "7777");
    QTest::keyClick(form->Porttxt, Qt::Key_Backspace);
    EXPECT_EQ(form->Porttxt->text(), "777");

    form->ServerIPtxt->setText("changed");
    QTest::keyClick(form->Nametxt, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(form->ServerIPtxt->isVisible()) << "Ctrl must be the only modifier";
    QTest::keyClick(form->Nametxt, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(form->ServerIPtxt->isVisible());
    EXPECT_TRUE(form->Label1->isVisible());
    EXPECT_EQ(form->ServerIPtxt->text(), "localhost");
    EXPECT_EQ(form->Nametxt->text(), "Zed the Bold~") << "the key is used up";
}

TEST_F(ConnectDialog, ValidationMessagesComeInTheirOrder)
{
    struct Case {
        QString host, port, password, name;
        const char* message;
    };
    const Case cases[] = {
        {"", "", "", "", "Server IP box is empty."},
        {"localhost", "", "", "", "Port box is empty."},
        {"localhost", "7777", "", "", "Password box is empty."},
        {"localhost", "7777", "12345678901", "", "Password must be 10 characters or less."},
        {"localhost", "7777", "pa?ss", "", "Invalid Password."},
        {"localhost", "7777", "pass", "", "Name box is empty."},
        {"localhost", "7777", "pass", QString(31, 'n'), "Name must be 30 characters or less."},
        {"localhost", "7777", "pass", "Who?", "Invalid Name."},
        {"localhost", "7777", "pass", QString::fromUtf8("Caf\u00e9\u4e2d"), "Invalid Name."},
    };
    for (const Case& c : cases) {
        Form()->ServerIPtxt->setText(c.host);
        Fill(c.name, c.password, c.port);
        ui.messageBoxes.clear();
        Form()->Command1->click();
        EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{c.message}));
        EXPECT_FALSE(Form()->IsBusy());
    }
    EXPECT_TRUE(recorder.connects.empty());
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "settings are not saved when a check fails";
    EXPECT_TRUE(passwords.saves.empty());

    Fill("Who?", "pass", "7777");
    Form()->Command3->click();
    EXPECT_EQ(ui.messageBoxes.back(), "Invalid Name.");
    EXPECT_EQ(newCharOpened, 0);
}

TEST_F(ConnectDialog, ConnectSavesSettingsAndWaitsUnderTheHourglass)
{
    Fill("Zed", "secret", "7777");
    Form()->Command1->click();
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(recorder.connects, (std::vector<std::pair<std::string, int>>{{"localhost", 7777}}));
    EXPECT_FALSE(protocol.CreatingCharacter);
    EXPECT_TRUE(Form()->IsBusy());
    EXPECT_EQ(Form()->cursor().shape(), Qt::WaitCursor);

    std::string ini;
    ASSERT_TRUE(ReadWholeFile(IniPath(), ini));
    EXPECT_EQ(ini, "[INIT]\r\nName=Zed\r\nPassword=\r\nPort= 7777\r\nNoMusic= 0\r\nNoSound= 0\r\n");
    EXPECT_EQ(passwords.saves, (std::vector<std::string>{"secret"}));

    Form()->Command1->click();
    EXPECT_EQ(recorder.connects.size(), 1u) << "a second Connect while waiting is ignored";
    Form()->ResetPointer();
    EXPECT_EQ(Form()->cursor().shape(), Qt::ArrowCursor);
    Form()->Command1->click();
    EXPECT_EQ(recorder.connects.size(), 2u);
}

TEST_F(ConnectDialog, NewCharacterHidesTheDialogAndOpensTheCreationWindow)
{
    Fill("Zed", "secret", "7777");
    Form()->Command3->click();
    EXPECT_EQ(newCharOpened, 1);
    EXPECT_FALSE(Form()->isVisible());
    EXPECT_TRUE(recorder.connects.empty());
    EXPECT_TRUE(std::filesystem::exists(IniPath()));
    EXPECT_TRUE(clientRunning);
}

TEST_F(ConnectDialog, CancelSavesWithoutChecksAndEndsTheClient)
{
    Fill("Who?", "", "12");
    Form()->Command2->click();
    EXPECT_FALSE(clientRunning);
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Name"), "Who?");
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Port"), "12");
}

TEST_F(ConnectDialog, ClosingBeforeAConnectionEndsTheClientButNotAfter)
{
    Form()->close();
    EXPECT_FALSE(clientRunning);

    clientRunning = true;
    window->Show();
    connection.Connected = true;
    Form()->close();
    EXPECT_TRUE(clientRunning);
}

TEST_F(ConnectDialog, OverALoopbackConnection)
{
    // The real socket and server: a refused attempt reports and frees Connect; the next one logs in.
    ProtocolSession session(context);
    QtSocket socket(session);
    connection.Socket = &socket;
    test::TestServer server;

    Fill("Zed", "secret", QString::number(test::ClosedLoopbackPort()));
    Form()->Command1->click();
    ASSERT_TRUE(test::PumpUntil([&] { return !ui.messageBoxes.empty(); }));
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{ServerDownMessage}));
    EXPECT_FALSE(Form()->IsBusy());
    EXPECT_EQ(Form()->cursor().shape(), Qt::ArrowCursor);

    Fill("Zed", "secret", QString::number(server.Port()));
    Form()->Command1->click();
    ASSERT_TRUE(server.WaitForMessages(1, test::PumpQt));
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"(TGH29 Zed,secret,0.2.0"}));
    ASSERT_TRUE(test::PumpUntil([&] { return window->Form() == nullptr; }));
    EXPECT_TRUE(clientRunning) << "the dialog goes once connected without ending the client";
    EXPECT_EQ(ui.events, (std::vector<std::string>{"ResetConnectPointers", "UnloadConnectDialog",
                                                   "UnloadNewCharDialog", "ShowMainWindow", "ShowMotdWindow"}));

    server.CloseClient();
    EXPECT_TRUE(test::PumpUntil([&] { return !clientRunning; }));
}

TEST(RememberedPassword, MovesAClearTextPasswordIntoTheStore)
{
    const auto folder = std::filesystem::temp_directory_path() / "veyra-password-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string ini = (folder / "Veyra.ini").string();
    WriteFileAtomically(ini, "[INIT]\r\nName=Zed\r\nPassword=old secret\r\nPort= 7777\r\n");

    Settings settings;
    ReadSettings(settings, ini);
    MemoryPasswordStore store;
    LoadRememberedPassword(settings, store, ini);
    EXPECT_EQ(settings.LoginPassword, "old secret");
    EXPECT_EQ(store.stored, "old secret");
    EXPECT_EQ(GetSetting(ini, "INIT", "Password"), "");
    EXPECT_EQ(GetSetting(ini, "INIT", "Name"), "Zed");

    Settings next;
    ReadSettings(next, ini);
    LoadRememberedPassword(next, store, ini);
    EXPECT_EQ(next.LoginPassword, "old secret");

    MemoryPasswordStore empty;
    Settings none;
    ReadSettings(none, ini);
    LoadRememberedPassword(none, empty, ini);
    EXPECT_EQ(none.LoginPassword, "") << "nothing remembered";
    std::filesystem::remove_all(folder);
}

TEST(RememberedPassword, DesktopStoreAnswersWithoutHanging)
{
    // Without a secret service the store reports an error at once: nothing is remembered. With one, the
    // password comes back as saved.
    KeychainPasswordStore store("Veyra test");
    store.Save("s3cret");
    const auto loaded = store.Load();
    if (loaded)
        EXPECT_EQ(*loaded, "s3cret");
    store.Save("");
    const auto after = store.Load();
    EXPECT_TRUE(!after || after->empty());
}

} // namespace
} // namespace veyra
