/*
 * Drives the connect dialog through its ConnectWindow, both inside the test process and in a
 * separate probe process. The tests cover its layout and tooltips, the characters each box keeps
 * whether typed or pasted, and the order of its validation messages. They also cover what Connect,
 * New Character, Cancel and closing each do. Connect goes to a SentRecorder in most tests and to a
 * real QtSocket and TestServer over loopback in one. A scripted password store answers only when a
 * test tells it to, so the INI file can be checked before and after each answer. The last tests
 * run a probe program against private D-Bus sessions: with a gnome-keyring Secret Service, without
 * one, and with no bus at all.
 */
#include "ui/frmCon.h"

#include "net/Handshake.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "shell/Ini.h"
#include "ui/PasswordStore.h"
#include "ui/WidgetUi.h"

#include "QtPump.h"
#include "RecordingUi.h"
#include "TestServer.h"
#include "UiTestSupport.h"
#include "LoginState.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace veyra {
namespace {

// A secret store that answers only when the test lets it, as the real one answers later.
class ScriptedPasswordStore : public PasswordStore {
public:
    std::optional<std::string> stored;
    bool works = true; // false: no secret service, every job fails
    // Every password handed to Save is recorded here in order, at the call itself, even if its job
    // later fails or is never answered.
    std::vector<std::string> saves;

    // This only queues the answer. works is read when the job runs, not when Load is called, so a
    // test may switch it in between.
    void Load(std::function<void(std::optional<std::string>)> done) override
    {
        pending_.push_back([this, done] { done(works ? stored : std::nullopt); });
    }
    void Save(const std::string& password, std::function<void(bool)> done) override
    {
        saves.push_back(password);
        pending_.push_back([this, password, done] {
            if (works)
                stored = password;
            done(works);
        });
    }
    std::size_t Waiting() const { return pending_.size(); }
    // The oldest job answers; jobs answer in the order they were given, as the real store's do.
    void AnswerOne()
    {
        // The job is copied out before erasing, because erasing destroys the stored function, and
        // a callback that queues a new job pushes onto pending_ while it runs.
        const auto job = pending_.front();
        pending_.erase(pending_.begin());
        job();
    }
    void AnswerAll()
    {
        while (!pending_.empty())
            AnswerOne();
    }

private:
    std::vector<std::function<void()>> pending_;
};

// Each test gets its own folder named after the test, a recorder in place of the socket, and a
// shown, exposed dialog. ServerPort is set before the window first shows, which is where the port
// box's 7777 comes from.
struct ConnectDialog : ::testing::Test, test::LoginState {
    test::DialogUi ui;
    ScriptedPasswordStore passwords;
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
        WireContext(&ui);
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
        {"Securechk", {108, 206, 157, 19}, "Encrypted (TLS)"},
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
    EXPECT_FALSE(form->Securechk->isVisible());
}

TEST_F(ConnectDialog, ShowsTheSettingsWhenItComesUp)
{
    // Unloading and showing again makes the dialog read the settings afresh, so values set in
    // between appear in the boxes.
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
    // The name box drops ?, *, /, <, > and |, while spaces and ~ stay.
    QTest::keyClicks(form->Nametxt, "Zed? *the /<Bold>|~");
    EXPECT_EQ(form->Nametxt->text(), "Zed the Bold~");
    // The password box drops the colon, the double quote and the backslash.
    QTest::keyClicks(form->Passwordtxt, "p:a\"s\\s");
    EXPECT_EQ(form->Passwordtxt->text(), "pass");
    form->Porttxt->clear();
    // The port box keeps digits only.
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
    EXPECT_TRUE(form->Securechk->isVisible());
    EXPECT_EQ(form->ServerIPtxt->text(), "localhost");
    EXPECT_EQ(form->Nametxt->text(), "Zed the Bold~") << "the key is used up";
}

// A key as a desktop delivers it: Delete, Backspace and Ctrl+letter carry control characters as their
// text, which QTest's own key clicks leave out.
void DesktopKey(QWidget* box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QString text;
    // Qt::Key_A to Key_Z are consecutive, so Ctrl+V gets Key_V - Key_A + 1 = 22 as its text.
    if (key == Qt::Key_Delete)
        text = QStringLiteral("\x7f");
    else if (key == Qt::Key_Backspace)
        text = QStringLiteral("\b");
    else if (modifiers == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QChar(key - Qt::Key_A + 1);
    QTest::sendKeyEvent(QTest::Click, box, key, text, modifiers);
}

TEST_F(ConnectDialog, EditingKeysWorkAndPastedTextIsFilteredLikeTypedText)
{
    frmCon* form = Form();
    form->activateWindow();
    QLineEdit* name = form->Nametxt;
    name->setFocus();
    QTest::keyClicks(name, "Zed Ka");
    DesktopKey(name, Qt::Key_Home);
    DesktopKey(name, Qt::Key_Delete);
    EXPECT_EQ(name->text(), "ed Ka");
    // End then Left puts the cursor before a, Backspace removes K, and Right steps past a. The i
    // is then appended, giving "ed ai".
    DesktopKey(name, Qt::Key_End);
    DesktopKey(name, Qt::Key_Left);
    DesktopKey(name, Qt::Key_Backspace);
    DesktopKey(name, Qt::Key_Right);
    QTest::keyClicks(name, "i");
    EXPECT_EQ(name->text(), "ed ai");

    // Select all, copy, cut, undo, then paste at the end. The edit shortcuts must keep working
    // even though their events carry control characters as text.
    DesktopKey(name, Qt::Key_A, Qt::ControlModifier);
    DesktopKey(name, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ed ai");
    DesktopKey(name, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "");
    DesktopKey(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "ed ai");
    DesktopKey(name, Qt::Key_End);
    DesktopKey(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "ed aied ai");

    // Pasted text loses what could not be typed, in every box; the cursor stays after the paste.
    struct Case {
        QLineEdit* box;
        const char* before; // the cursor after its first character
        const char* pasted;
        const char* after;
        int cursor;
    };
    // In the name case, "e?*K|a<" is filtered to "eKa" and inserted after Z, giving "ZeKad" with
    // the cursor at 1 + 3 = 4. The tab in the password case is dropped too, leaving "s3" and a
    // cursor at 3.
    const Case cases[] = {
        {name, "Zd", "e?*K|a<", "ZeKad", 4},
        {form->Passwordtxt, "pw", "\"s:3\t", "ps3w", 3},
        {form->Porttxt, "9", "80a8-0 ", "98080", 5},
    };
    for (const Case& c : cases) {
        c.box->setText(c.before);
        c.box->setFocus();
        c.box->setCursorPosition(1);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        DesktopKey(c.box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.box->text(), c.after) << c.pasted;
        EXPECT_EQ(c.box->cursorPosition(), c.cursor) << c.pasted;
    }
    // Taking off the leading 9 leaves 8080, which Connect then sends to the recorder with the
    // default host.
    DesktopKey(form->Porttxt, Qt::Key_Home);
    DesktopKey(form->Porttxt, Qt::Key_Delete);
    EXPECT_EQ(form->Porttxt->text(), "8080");

    form->Command1->click();
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes[0];
    EXPECT_EQ(settings.LoginName, "ZeKad");
    EXPECT_EQ(settings.LoginPassword, "ps3w");
    EXPECT_EQ(recorder.connects, (std::vector<std::pair<std::string, int>>{{"localhost", 8080}}));
}

TEST_F(ConnectDialog, ValidationMessagesComeInTheirOrder)
{
    struct Case {
        QString host, port, password, name;
        const char* message;
    };
    // The checks run in this order: host, empty port, port range, empty password, password length,
    // password characters, then empty name, name length and name characters. Each case has every
    // earlier box valid, so the first failing check is the one named. Ports 0 and 70000 both fall
    // outside 1 to 65535.
    const Case cases[] = {
        {"", "", "", "", "Server IP box is empty."},
        {"localhost", "", "", "", "Port box is empty."},
        {"localhost", "0", "pass", "Zed", "The port must be a number from 1 to 65535."},
        {"localhost", "70000", "pass", "Zed", "The port must be a number from 1 to 65535."},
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
        // The list is cleared for each case, so each click must produce exactly one message and
        // leave Connect free.
        ui.messageBoxes.clear();
        Form()->Command1->click();
        EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{c.message}));
        EXPECT_FALSE(Form()->IsBusy());
    }
    EXPECT_TRUE(recorder.connects.empty());
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "settings are not saved when a check fails";
    EXPECT_TRUE(passwords.saves.empty());

    // New Character runs the same name check and does not open the creation window when it fails.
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

    // Connect has not waited for the secret store; until it confirms, the file keeps the password.
    std::string ini;
    ASSERT_TRUE(ReadWholeFile(IniPath(), ini));
    EXPECT_EQ(ini, "[INIT]\r\nName=Zed\r\nPassword=secret\r\nPort= 7777\r\nNoMusic= 0\r\nNoSound= 0\r\n");
    EXPECT_EQ(passwords.saves, (std::vector<std::string>{"secret"}));
    ASSERT_EQ(passwords.Waiting(), 1u);
    // The store's confirmation is what blanks Password in the file; the other keys are written
    // back unchanged.
    passwords.AnswerOne();
    ASSERT_TRUE(ReadWholeFile(IniPath(), ini));
    EXPECT_EQ(ini, "[INIT]\r\nName=Zed\r\nPassword=\r\nPort= 7777\r\nNoMusic= 0\r\nNoSound= 0\r\n");

    // Connect is ignored while busy. ResetPointer ends the wait and brings back the arrow, after
    // which Connect works again.
    Form()->Command1->click();
    EXPECT_EQ(recorder.connects.size(), 1u) << "a second Connect while waiting is ignored";
    Form()->ResetPointer();
    EXPECT_EQ(Form()->cursor().shape(), Qt::ArrowCursor);
    Form()->Command1->click();
    EXPECT_EQ(recorder.connects.size(), 2u);
    EXPECT_EQ(passwords.Waiting(), 0u) << "the store already holds this password";
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Password"), "");
}

TEST_F(ConnectDialog, ATypedPasswordLeavesTheFileOnlyWhenTheStoreHoldsIt)
{
    // Two saves in a row: the first password's confirmation must not take the second out of the file.
    Fill("Zed", "one", "7777");
    // New Character saves the settings too, queuing a save of "one", and Cancel then queues "two".
    // Answers come oldest first, so the confirmation of "one" must leave "two" in the file, and
    // only the second answer clears it.
    Form()->Command3->click();
    window->Show();
    Fill("Zed", "two", "7777");
    Form()->Command2->click();
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Password"), "two");
    passwords.AnswerOne();
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Password"), "two");
    passwords.AnswerOne();
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Password"), "");
    EXPECT_EQ(passwords.stored, "two");

    // No secret service: the typed password stays where the player will find it at the next start.
    passwords.works = false;
    window->Show();
    Fill("Zed", "three", "7777");
    Form()->Command2->click();
    // Every queued job fails, so nothing clears the file.
    passwords.AnswerAll();
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Password"), "three");
}

TEST_F(ConnectDialog, TheRememberedPasswordFillsTheBoxWhenTheStoreAnswers)
{
    passwords.stored = "kept";
    // Once the store answers, the callback shows the stored password in the dialog; until
    // AnswerOne the box stays empty.
    LoadRememberedPassword(settings, passwords, IniPath(), [this] { window->ShowRememberedPassword(); });
    EXPECT_EQ(Form()->Passwordtxt->text(), "") << "start-up does not wait for the store";
    passwords.AnswerOne();
    EXPECT_EQ(Form()->Passwordtxt->text(), "kept");
    EXPECT_EQ(settings.LoginPassword, "kept");

    // The player was quicker: what was typed stays.
    settings.LoginPassword.clear();
    settings.PasswordInStore.clear();
    Form()->Passwordtxt->setText("typed");
    // The same load runs again with text already typed in the box, and the answer must not
    // overwrite it.
    LoadRememberedPassword(settings, passwords, IniPath(), [this] { window->ShowRememberedPassword(); });
    passwords.AnswerOne();
    EXPECT_EQ(Form()->Passwordtxt->text(), "typed");
}

TEST_F(ConnectDialog, NewCharacterHidesTheDialogAndOpensTheCreationWindow)
{
    Fill("Zed", "secret", "7777");
    // Opening the creation window saves the settings to the INI file but neither connects nor ends
    // the client.
    Form()->Command3->click();
    EXPECT_EQ(newCharOpened, 1);
    EXPECT_FALSE(Form()->isVisible());
    EXPECT_TRUE(recorder.connects.empty());
    EXPECT_TRUE(std::filesystem::exists(IniPath()));
    EXPECT_TRUE(clientRunning);
}

TEST_F(ConnectDialog, CancelSavesWithoutChecksAndEndsTheClient)
{
    // The name, empty password and short port here would fail Connect's checks. Cancel still
    // writes them as they are and sets clientRunning to false.
    Fill("Who?", "", "12");
    Form()->Command2->click();
    EXPECT_FALSE(clientRunning);
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Name"), "Who?");
    EXPECT_EQ(GetSetting(IniPath(), "INIT", "Port"), "12");
}

TEST_F(ConnectDialog, ClosingBeforeAConnectionEndsTheClientButNotAfter)
{
    // Closing the window counts as quitting only while no connection exists.
    Form()->close();
    EXPECT_FALSE(clientRunning);

    clientRunning = true;
    window->Show();
    // With Connected set, closing only hides the dialog, and the client keeps running.
    connection.Connected = true;
    Form()->close();
    EXPECT_TRUE(clientRunning);
}

TEST_F(ConnectDialog, OverALoopbackConnection)
{
    // The real socket and server. A port no socket can use is refused before any attempt; a refused
    // attempt and any other failed one each report and free Connect; the next attempt logs in.
    ProtocolSession session(context);
    QtSocket socket(session);
    connection.Socket = &socket;
    test::TestServer server;

    // Port 70000 fails the range check, so no socket is opened and no message waits on the
    // network.
    Fill("Zed", "secret", "70000");
    Form()->Command1->click();
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{"The port must be a number from 1 to 65535."}));
    EXPECT_FALSE(Form()->IsBusy());

    ui.messageBoxes.clear();
    // ClosedLoopbackPort gives a port nothing listens on, so the connection is refused and
    // reported with ServerDownMessage.
    Fill("Zed", "secret", QString::number(test::ClosedLoopbackPort()));
    Form()->Command1->click();
    ASSERT_TRUE(test::PumpUntil([&] { return !ui.messageBoxes.empty(); }));
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{ServerDownMessage}));
    EXPECT_FALSE(Form()->IsBusy());
    EXPECT_EQ(Form()->cursor().shape(), Qt::ArrowCursor);

    // A failure outside the three "server down" kinds: the way to the server leads through a proxy
    // that is not there. (Qt never sends a connection to the loopback host through a proxy, so the
    // host is a name only the proxy would resolve.)
    ui.messageBoxes.clear();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), test::ClosedLoopbackPort()));
    Form()->ServerIPtxt->setText("server.invalid");
    Fill("Zed", "secret", QString::number(server.Port()));
    Form()->Command1->click();
    const bool reported = test::PumpUntil([&] { return !ui.messageBoxes.empty(); });
    // The proxy is reset before the assertion, so a failure here does not route every later test
    // through the proxy that is not there.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(reported);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0], ServerDownMessage);
    EXPECT_FALSE(ui.messageBoxes[0].empty());
    EXPECT_FALSE(Form()->IsBusy());
    EXPECT_EQ(Form()->cursor().shape(), Qt::ArrowCursor);
    // Nothing reached the server, as the attempt ended at the proxy.
    EXPECT_TRUE(server.Received().empty());

    ui.events.clear();
    // The host goes back to loopback with no proxy, so this attempt reaches the server and logs
    // in.
    Form()->ServerIPtxt->setText(LoopbackHostName);
    Form()->Command1->click();
    ASSERT_TRUE(server.WaitForMessages(1, test::PumpQt));
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"(TGH29 Zed,secret,0.2.0"}));
    ASSERT_TRUE(test::PumpUntil([&] { return window->Form() == nullptr; }));
    EXPECT_TRUE(clientRunning) << "the dialog goes once connected without ending the client";
    // Once connected, the client unloads both login windows, then shows the main window, then the
    // window ShowMotdWindow names.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"UnloadConnectDialog", "UnloadNewCharDialog", "ShowMainWindow",
                                                   "ShowMotdWindow"}));

    // The server closing its side ends the client: clientRunning goes false once the socket sees
    // the close.
    server.CloseClient();
    EXPECT_TRUE(test::PumpUntil([&] { return !clientRunning; }));
}

// The real message boxes: they keep the handler waiting in a nested event loop while the attempt begun
// by Connect goes on and may succeed, which takes the dialog away.
TEST(ConnectDialogBoxes, AConnectionMadeWhileAValidationMessageIsOpenIsTakenSafely)
{
    const auto folder = std::filesystem::temp_directory_path() / "veyra-frmcon-boxes";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    test::LoginState state;
    WidgetUi ui;
    state.WireContext(&ui);
    state.settings.ServerPort = 7777;
    test::SentRecorder recorder;
    state.connection.Socket = &recorder;
    ConnectWindow window(ConnectDialogContext{&state.context, nullptr, (folder / "Veyra.ini").string(), [] {}});
    ui.connect = &window;
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Form()));
    // This is a QPointer because the dialog is deleted while the test still holds it.
    const QPointer<frmCon> dialog = window.Form();

    dialog->Nametxt->setText("Zed");
    dialog->Passwordtxt->setText("secret");
    dialog->Command1->click();
    ASSERT_TRUE(dialog->IsBusy());

    // Still waiting, the player empties the password and asks for a new character: "Password box is
    // empty." comes up, and the connection is made before OK is pressed.
    dialog->Passwordtxt->clear();
    QString shown;
    QObject timers; // no answer outlives the test
    // This zero-delay timer fires inside the message box's nested event loop, which the click
    // below opens. It notes the box's text, then logs in and connects, which unloads the dialog
    // beneath the open box.
    QTimer::singleShot(0, &timers, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            shown = box->text();
        SendLoginMessage(state.context);
        OnConnected(state.context);
        // OK, if the box is still there by then.
        QTimer::singleShot(100, &timers, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
    });
    // This call returns only once the box has been closed.
    dialog->Command3->click();
    EXPECT_EQ(shown, QStringLiteral("Password box is empty."));
    EXPECT_EQ(window.Form(), nullptr) << "connected: the dialog is unloaded";
    EXPECT_EQ(recorder.sent.size(), 1u) << "the login message";
    EXPECT_TRUE(state.clientRunning);

    // Objects queued with deleteLater are deleted now, while state and ui still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.connection.Socket = nullptr;
    std::filesystem::remove_all(folder);
}

TEST(RememberedPassword, AFilePasswordLeavesTheFileOnlyOnceTheStoreHoldsIt)
{
    const auto folder = std::filesystem::temp_directory_path() / "veyra-password-test";
    const std::string ini = (folder / "Veyra.ini").string();
    // The loop runs once with a store that accepts and once with one that fails every job.
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "with a secret store" : "without a secret store");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteFileAtomically(ini, "[INIT]\r\nName=Zed\r\nPassword=old secret\r\nPort= 7777\r\n"));

        Settings settings;
        ReadSettings(settings, ini);
        ScriptedPasswordStore store;
        store.works = works;
        LoadRememberedPassword(settings, store, ini);
        EXPECT_EQ(settings.LoginPassword, "old secret");
        EXPECT_EQ(GetSetting(ini, "INIT", "Password"), "old secret") << "the store has not answered yet";
        // With a working store the file's password is blanked once the store answers; without one
        // it stays, and Name is untouched either way.
        store.AnswerAll();
        EXPECT_EQ(GetSetting(ini, "INIT", "Password"), works ? "" : "old secret");
        EXPECT_EQ(GetSetting(ini, "INIT", "Name"), "Zed");

        // The next start finds the password in the store, or still in the file.
        Settings next;
        ReadSettings(next, ini);
        int taken = 0;
        // With a working store the next start finds the password there and calls the callback
        // once. Without one the password comes from the file and the callback does not run.
        LoadRememberedPassword(next, store, ini, [&taken] { ++taken; });
        store.AnswerAll();
        EXPECT_EQ(next.LoginPassword, "old secret");
        EXPECT_EQ(taken, works ? 1 : 0);
        EXPECT_EQ(GetSetting(ini, "INIT", "Password"), works ? "" : "old secret");
    }
    std::filesystem::remove_all(folder);
}

// One start of the password probe in the given environment: its lines ("box=...", "file=...").
std::vector<std::string> StartProbe(const QProcessEnvironment& environment, const std::string& ini,
                                    const char* newPassword = nullptr)
{
    // Runs the program named by VEYRA_PASSWORD_PROBE with the INI path, "Veyra test" and an
    // optional password, waiting up to a minute. A probe that does not finish is killed and
    // reported as the single line "(no answer)", and a non-zero exit adds an "exit N" line.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    QStringList arguments{QString::fromStdString(ini), QStringLiteral("Veyra test")};
    if (newPassword != nullptr)
        arguments << QString::fromLatin1(newPassword);
    probe.start(QStringLiteral(VEYRA_PASSWORD_PROBE), arguments);
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        return {"(no answer)"};
    }
    std::vector<std::string> lines;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    if (probe.exitCode() != 0)
        lines.push_back("exit " + std::to_string(probe.exitCode()));
    return lines;
}

// The environment without the desktop's own choices of bus and store, which are not the tests' to make.
QProcessEnvironment WithoutDesktopSession()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed, the only bus and desktop settings a probe sees are the ones each test
    // adds back.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// A private D-Bus session, with a real Secret Service (gnome-keyring, its login keyring unlocked) or
// with none. Both daemons are started here and stopped by their process ids; the keyring lives in a
// temporary home, so the player's own keyring is never touched.
class PrivateSession {
public:
    PrivateSession(const std::filesystem::path& folder, bool secretService) : folder_(folder)
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "home");
        std::filesystem::create_directories(folder_ / "run");
        // The runtime folder is made accessible to its owner only.
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
        // No service files: nothing is started on demand, only what this test starts runs.
        const std::string config = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                   "<busconfig><type>session</type><listen>unix:path=" +
                                   (folder_ / "bus").string() +
                                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                   "<allow own=\"*\"/></policy></busconfig>\n";
        // An early return leaves address_ empty, so BusUp is false, which the tests assert on.
        if (!WriteFileAtomically((folder_ / "bus.conf").string(), config))
            return;
        bus_.setProgram(QStringLiteral("dbus-daemon"));
        bus_.setArguments({QStringLiteral("--config-file=") + QString::fromStdString((folder_ / "bus.conf").string()),
                           QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        bus_.start();
        if (!bus_.waitForStarted() || !bus_.waitForReadyRead(10000))
            return;
        address_ = QString::fromLatin1(bus_.readLine()).trimmed();
        if (!secretService)
            return;

        // The keyring daemon gets the private bus, home and runtime folders through Environment.
        keyring_.setProcessEnvironment(Environment());
        keyring_.setProgram(QStringLiteral("gnome-keyring-daemon"));
        keyring_.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        keyring_.start();
        if (!keyring_.waitForStarted())
            return;
        // The password goes in on standard input for --unlock, and closing the channel ends that
        // input.
        keyring_.write("keyring password"); // unlocks (and first creates) the login keyring
        keyring_.closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("veyra-secret-test"));
        // Waits up to 20 s for the Secret Service name to appear on the private bus, asking over a
        // connection opened only for this check.
        serviceUp_ = test::PumpUntil(
            [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
            20000);
        QDBusConnection::disconnectFromBus(QStringLiteral("veyra-secret-test"));
    }
    ~PrivateSession()
    {
        // The keyring is stopped before the bus it is registered on. Each daemon gets 5 s after
        // terminate before it is killed.
        for (QProcess* daemon : {&keyring_, &bus_}) {
            if (daemon->state() == QProcess::NotRunning)
                continue;
            daemon->terminate();
            if (!daemon->waitForFinished(5000)) {
                daemon->kill();
                daemon->waitForFinished();
            }
        }
        std::filesystem::remove_all(folder_);
    }

    bool BusUp() const { return !address_.isEmpty(); }
    bool ServiceUp() const { return serviceUp_; }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = WithoutDesktopSession();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        env.insert(QStringLiteral("HOME"), QString::fromStdString((folder_ / "home").string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((folder_ / "home" / "data").string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder_ / "home" / "config").string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder_ / "run").string()));
        // The offscreen platform lets the probe create its windows without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // One start of the client with this session: the probe's lines ("box=...", "file=...").
    std::vector<std::string> Start(const std::string& ini, const char* newPassword = nullptr) const
    {
        return StartProbe(Environment(), ini, newPassword);
    }

private:
    std::filesystem::path folder_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
    bool serviceUp_ = false;
};

using Lines = std::vector<std::string>;

TEST(SecretService, StoresThePasswordGivesItBackAtTheNextStartAndForgetsIt)
{
    PrivateSession session(std::filesystem::temp_directory_path() / "veyra-secret-service", true);
    ASSERT_TRUE(session.BusUp());
    ASSERT_TRUE(session.ServiceUp());
    // The INI file sits in the session's folder, which the destructor removes.
    const std::string ini = (std::filesystem::temp_directory_path() / "veyra-secret-service" / "Veyra.ini").string();
    ASSERT_TRUE(WriteFileAtomically(ini, "[INIT]\r\nName=Zed\r\nPassword=old secret\r\nPort= 7777\r\n"));

    // The password found in the file is used and moves into the store; the next start reads it back.
    EXPECT_EQ(session.Start(ini), (Lines{"box=old secret", "file="}));
    EXPECT_EQ(GetSetting(ini, "INIT", "Name"), "Zed");
    // A second start with nothing typed reads the stored password back, while the file stays
    // blank.
    EXPECT_EQ(session.Start(ini), (Lines{"box=old secret", "file="}));
    // A password typed before Connect replaces it.
    EXPECT_EQ(session.Start(ini, "new pw"), (Lines{"box=old secret", "file="}));
    EXPECT_EQ(session.Start(ini), (Lines{"box=new pw", "file="}));
    // Cancel with the box emptied forgets it, though the client ends right after.
    EXPECT_EQ(session.Start(ini, "--forget-and-cancel"), (Lines{"box=new pw", "file="}));
    EXPECT_EQ(session.Start(ini), (Lines{"box=", "file="}));
}

TEST(SecretService, WithoutOneThePasswordStaysInTheFile)
{
    // A session bus without a secret service (a plain window manager), and no session bus at all.
    for (const bool bus : {true, false}) {
        SCOPED_TRACE(bus ? "a bus without a secret service" : "no bus");
        const auto folder = std::filesystem::temp_directory_path() / "veyra-no-secret-service";
        PrivateSession session(folder, false);
        ASSERT_TRUE(session.BusUp());
        const std::string ini = (folder / "Veyra.ini").string();
        ASSERT_TRUE(WriteFileAtomically(ini, "[INIT]\r\nName=Zed\r\nPassword=kept\r\nPort= 7777\r\n"));
        // Removing the socket file makes the bus address lead nowhere while the daemon keeps
        // running, which gives the no-bus case.
        if (!bus)
            std::filesystem::remove(folder / "bus");

        // Without a store the file keeps the password: a typed one replaces it there and shows up
        // at the next start.
        EXPECT_EQ(session.Start(ini), (Lines{"box=kept", "file=kept"}));
        EXPECT_EQ(session.Start(ini, "typed"), (Lines{"box=kept", "file=typed"}));
        EXPECT_EQ(session.Start(ini), (Lines{"box=typed", "file=typed"}));
    }
}

// No session bus named and none in the runtime folder (a bare X session, a container): there is no store
// to ask, and the bus library is not made to look for a bus or start one. Its helper for that is replaced
// here by one that only leaves a mark.
TEST(SecretService, WithoutASessionBusNoneIsSoughtOrStarted)
{
    const auto folder = std::filesystem::temp_directory_path() / "veyra-no-session-bus";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "run");
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(folder / "home");
    const auto helper = folder / "bin" / "dbus-launch";
    // The helper first on PATH only creates the "sought" file and exits 1, so that file existing
    // afterwards would mean the library tried to find or start a bus.
    ASSERT_TRUE(WriteFileAtomically(helper.string(), "#!/bin/sh\ntouch \"" + (folder / "sought").string() + "\"\nexit 1\n"));
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);

    QProcessEnvironment env = WithoutDesktopSession();
    env.insert(QStringLiteral("PATH"), QString::fromStdString((folder / "bin").string()) + QStringLiteral(":") +
                                           env.value(QStringLiteral("PATH")));
    // The runtime folder is empty, so no bus socket can be found there.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder / "run").string()));
    env.insert(QStringLiteral("HOME"), QString::fromStdString((folder / "home").string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The bus library looks for a bus only for an X display; the windows here need none.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    const std::string ini = (folder / "Veyra.ini").string();
    ASSERT_TRUE(WriteFileAtomically(ini, "[INIT]\r\nName=Zed\r\nPassword=kept\r\nPort= 7777\r\n"));

    EXPECT_EQ(StartProbe(env, ini), (Lines{"box=kept", "file=kept"}));
    EXPECT_EQ(StartProbe(env, ini, "typed"), (Lines{"box=kept", "file=typed"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "sought"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace veyra
