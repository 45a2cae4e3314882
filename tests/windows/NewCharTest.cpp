// The character creation window: its fixed entries and colour buttons, the appearance code, the
// description box, Connect and Cancel, the messages that reach a real server, and the walking preview.
#include "ui/frmNewChar.h"

#include "net/Handshake.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "world/GrhTable.h"

#include "../world/WorldFixtures.h"
#include "LoginState.h"
#include "QtPump.h"
#include "RecordingUi.h"
#include "TestServer.h"
#include "WindowsFixtures.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace veyra {
namespace {

// Builds a NewCharWindow over a recording socket and a recording UI, so tests see connect attempts
// and message boxes without a network. The login settings, connection, protocol and clientRunning
// used here come from test::LoginState.
struct NewCharFixture : ::testing::Test, test::LoginState {
    test::RecordingUi ui;
    test::RecordingSocket socket;
    // Raised by the window's showConnectDialog callback. Tests read it to learn whether closing
    // the window brought the connect dialog back.
    int connectDialogShown = 0;
    std::unique_ptr<NewCharWindow> window;

    void SetUp() override
    {
        settings.LoginName = "Zed";
        settings.LoginPassword = "secret";
        settings.ServerHost = "127.0.0.1";
        settings.ServerPort = 7777;
        // With the recording socket in place, Connect only appends "host:port" to socket.connects.
        // NewCharLoopback swaps in a real QtSocket here.
        connection.Socket = &socket;
        WireContext(&ui);
        NewCharContext windowContext;
        // Only the protocol and the connect-dialog callback are given, so this window has no world
        // or graphics to draw a preview with. NewCharPreview builds its own window that has both.
        windowContext.protocol = &context;
        windowContext.showConnectDialog = [this] { ++connectDialogShown; };
        window = std::make_unique<NewCharWindow>(windowContext);
    }
    void TearDown() override
    {
        clientRunning = false; // closing at the end of a test is not the player's Cancel
        // Unload runs even when a test already closed the window, so every test ends with the
        // window gone before the next SetUp.
        window->Unload();
        test::DeleteClosedWindows();
    }

    // Stops the frame timer, so the preview changes only when a test calls frmTimer_Timer itself.
    // TheTimerDrawsEvery50Milliseconds calls Show directly for this reason.
    frmNewChar& Open()
    {
        window->Show();
        frmNewChar& form = *window->Form();
        form.frmTimer->stop();
        return form;
    }
    // Finds a button by object name and yields null when no child has that name.
    static QPushButton* Button(frmNewChar& form, const char* name)
    {
        return form.findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(NewCharFixture, LoadsWithBodyOneTheFirstEntryAndTheUntouchedCode)
{
    frmNewChar& form = Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Create New Character"));
    EXPECT_EQ(form.size(), QSize(594, 366));
    const std::vector<std::pair<std::string, int>> expected{
        {"Terran / Male", 1}, {"Terran / Female", 2}, {"Trrl      / Male", 3}, {"Trrl      / Female", 4}};
    ASSERT_EQ(form.Chrlist->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.Chrlist->item(i)->text().toStdString(), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(form.Chrlist->item(i)->data(Qt::UserRole).toInt(), expected[static_cast<std::size_t>(i)].second);
    }
    EXPECT_EQ(form.Label1->text().toStdString(), "Race   / Gender");
    EXPECT_EQ(form.Chrlist->currentRow(), 0);
    EXPECT_EQ(form.BodyNumber(), 1);
    // Eight digits, two for each of the four parts of the code.
    EXPECT_EQ(form.AppearanceCode(), "00000000");
    EXPECT_EQ(form.Command1->toolTip(), QStringLiteral("Connect to Veyra Server"));
    EXPECT_EQ(form.Command2->toolTip(), QStringLiteral("Close the Veyra Client"));

    form.Chrlist->setCurrentRow(3);
    EXPECT_EQ(form.BodyNumber(), 4);
}

// Each row of buttons is one part of the code and each column one colour: every button must set only
// its own row's part to its own column's value, and wear its column's colour.
TEST_F(NewCharFixture, EveryColourButtonSetsItsRowsPartToItsColumnsValue)
{
    // Maps a button's top edge to the part it edits: the rows at y 16, 52, 88 and 124 edit parts
    // 2, 4, 1 and 3. Part k occupies characters (k - 1) * 2 and (k - 1) * 2 + 1 of the code.
    const std::map<int, int> fieldOfRowTop{{16, 2}, {52, 4}, {88, 1}, {124, 3}};
    // Maps a button's left edge to the value its column writes and the colour its face must show.
    const std::map<int, std::pair<int, QColor>> columnOfLeft{
        {216, {1, QColor(0xC0, 0x00, 0x00)}}, {244, {3, QColor(0x00, 0x00, 0xC0)}},
        {272, {6, QColor(0x00, 0xC0, 0xC0)}}, {300, {2, QColor(0x00, 0xC0, 0x00)}},
        {328, {7, QColor(0xC0, 0x00, 0xC0)}}, {356, {8, QColor(0xC0, 0xC0, 0x00)}},
        {384, {11, QColor(0xFF, 0x80, 0x00)}}, {412, {9, QColor(0x80, 0x40, 0x00)}},
        {440, {10, QColor(0xFF, 0xE0, 0xC0)}}, {466, {4, QColor(0x80, 0x80, 0x80)}},
        {494, {5, QColor(0x40, 0x40, 0x40)}}};

    struct Seen {
        std::string name;
        QRect geometry;
        QString style;
    };
    std::vector<Seen> buttons;
    // Name, geometry and style are copied first, because the loop below unloads the window and so
    // destroys these buttons.
    for (QPushButton* button : Open().ColourButtonWidgets) {
        ASSERT_NE(button, nullptr);
        buttons.push_back({button->objectName().toStdString(), button->geometry(), button->styleSheet()});
    }

    std::set<std::string> names;
    std::set<std::pair<int, int>> cells;
    for (const Seen& b : buttons) {
        const std::string& name = b.name;
        names.insert(name);
        const QRect& g = b.geometry;
        cells.insert({g.left(), g.top()});
        ASSERT_TRUE(fieldOfRowTop.count(g.top())) << name;
        ASSERT_TRUE(columnOfLeft.count(g.left())) << name;
        const int field = fieldOfRowTop.at(g.top());
        const auto& [value, face] = columnOfLeft.at(g.left());
        EXPECT_EQ(g.height(), 30) << name;
        // Command3 and Command24 are the only 23-pixel-wide buttons. All others are 22 pixels
        // wide.
        EXPECT_EQ(g.width(), name == "Command3" || name == "Command24" ? 23 : 22) << name;
        // QColor::name gives "#rrggbb" in lower case, so the search ignores case.
        EXPECT_NE(b.style.indexOf(face.name(), 0, Qt::CaseInsensitive), -1) << name;

        // Each button is clicked on a freshly loaded window. The code then starts at "00000000",
        // and the result shows that click alone.
        window->Unload();
        test::DeleteClosedWindows();
        frmNewChar& fresh = Open();
        QTest::mouseClick(Button(fresh, name.c_str()), Qt::LeftButton);
        std::string expected = "00000000";
        const std::string digits = (value < 10 ? "0" : "") + std::to_string(value);
        // For example, the button at top 52 and left 384 means part 4, value 11. Characters 6 and
        // 7 are replaced, giving "00000011".
        expected.replace(static_cast<std::size_t>((field - 1) * 2), 2, digits);
        EXPECT_EQ(fresh.AppearanceCode(), expected) << name;
    }
    std::set<std::string> expectedNames;
    for (int n = 3; n <= 46; ++n)
        expectedNames.insert("Command" + std::to_string(n));
    EXPECT_EQ(names, expectedNames);
    // Forty-four names, Command3 to Command46, and 44 distinct positions mean each of the 4 x 11
    // cells holds exactly one button.
    EXPECT_EQ(cells.size(), 44u) << "4 rows of 11, no two buttons on one place";
}

TEST_F(NewCharFixture, HairThreeThenBodyElevenGive00030011AndARaceChangeKeepsThem)
{
    frmNewChar& form = Open();
    // Command4 sets part 2 to 3 and Command41 sets part 4 to 11, giving "00" "03" "00" "11".
    QTest::mouseClick(Button(form, "Command4"), Qt::LeftButton);
    QTest::mouseClick(Button(form, "Command41"), Qt::LeftButton);
    EXPECT_EQ(form.AppearanceCode(), "00030011");
    // Row 2 is body 3. Changing the race leaves the code as it was.
    form.Chrlist->setCurrentRow(2);
    EXPECT_EQ(form.AppearanceCode(), "00030011");

    form.Command1_Click();
    EXPECT_EQ(protocol.NewCharacter.AppearanceCode, "00030011");
    EXPECT_EQ(protocol.NewCharacter.BodyNumber, 3);
}

TEST_F(NewCharFixture, UntouchedColoursSendTheEmptyCodeWhileTheWindowKeepsItsDigits)
{
    frmNewChar& form = Open();
    form.Command1_Click();
    // A code nobody touched is sent empty, even though AppearanceCode still reports "00000000".
    EXPECT_EQ(protocol.NewCharacter.AppearanceCode, "");
    EXPECT_TRUE(protocol.CreatingCharacter);
    // The host and port come from the settings set in SetUp.
    EXPECT_EQ(socket.connects, (std::vector<std::string>{"127.0.0.1:7777"}));
    // The window stays busy, with the wait cursor, until ResetPointer is called.
    EXPECT_TRUE(form.IsBusy());
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);

    // The attempt fails; a colour chosen now still edits a whole code.
    form.ResetPointer();
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(Button(form, "Command4"), Qt::LeftButton);
    // The click edits the full eight-digit code, so the next send carries "00030000" rather than a
    // partial code.
    EXPECT_EQ(form.AppearanceCode(), "00030000");
    form.Command1_Click();
    EXPECT_EQ(protocol.NewCharacter.AppearanceCode, "00030000");
}

TEST_F(NewCharFixture, ConnectIsIgnoredWhileAnAttemptIsUnderWay)
{
    frmNewChar& form = Open();
    form.Command1_Click();
    QTest::mouseClick(Button(form, "Command4"), Qt::LeftButton);
    // While busy, Command1_Click does nothing. There is no second connect, and NewCharacter keeps
    // the code from the first press even though the window's code has changed.
    form.Command1_Click();
    EXPECT_EQ(socket.connects.size(), 1u);
    EXPECT_EQ(protocol.NewCharacter.AppearanceCode, "") << "the second press changed nothing";
    // Resetting through the window object clears the busy state as well, so the next press
    // connects again.
    window->ResetPointer();
    form.Command1_Click();
    EXPECT_EQ(socket.connects.size(), 2u);
}

TEST_F(NewCharFixture, ConnectWithoutARaceShowsTheMessageAndDoesNothingElse)
{
    frmNewChar& form = Open();
    // Row -1 leaves no race selected.
    form.Chrlist->setCurrentRow(-1);
    form.Command1_Click();
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{"No character selected."}));
    EXPECT_TRUE(socket.connects.empty());
    EXPECT_FALSE(protocol.CreatingCharacter);
    EXPECT_FALSE(form.IsBusy());
}

TEST_F(NewCharFixture, DescriptionHolds293CharactersAndNoLineBreaks)
{
    frmNewChar& form = Open();
    form.DescTxt->setFocus();
    QTest::keyClicks(form.DescTxt, QString(150, QLatin1Char('a')));
    QTest::keyClick(form.DescTxt, Qt::Key_Return);
    QTest::keyClick(form.DescTxt, Qt::Key_Enter);
    QTest::keyClicks(form.DescTxt, QString(150, QLatin1Char('b')));
    // The Return and Enter keys are dropped. Of the second 150 characters, only 143 fit, since 150
    // + 143 = 293.
    EXPECT_EQ(form.DescTxt->toPlainText(), QString(150, QLatin1Char('a')) + QString(143, QLatin1Char('b')));

    // Ctrl+Home moves the cursor to the start. The X is refused because the box is full.
    QTest::keyClick(form.DescTxt, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(form.DescTxt, QStringLiteral("X"));
    EXPECT_EQ(form.DescTxt->toPlainText().size(), 293);
    EXPECT_TRUE(form.DescTxt->toPlainText().startsWith(QLatin1Char('a'))) << "a full box takes no character";
    // Backspace at the start removes nothing. Delete then removes the first 'a', leaving room for
    // the Y at the front.
    QTest::keyClick(form.DescTxt, Qt::Key_Backspace, {});
    QTest::keyClick(form.DescTxt, Qt::Key_Delete);
    QTest::keyClicks(form.DescTxt, QStringLiteral("Y"));
    EXPECT_TRUE(form.DescTxt->toPlainText().startsWith(QStringLiteral("Ya")));

    form.Command1_Click();
    EXPECT_EQ(protocol.NewCharacter.Description.size(), 293u);
}

TEST_F(NewCharFixture, PastedTextLosesLineBreaksAndControlCharactersAndStopsAt293)
{
    frmNewChar& form = Open();
    form.DescTxt->insertPlainText(QStringLiteral("Tall,\r\nquiet\x01 and\tkind"));
    // The line breaks, the \x01 and the tab are removed, not replaced with spaces, leaving 18
    // characters.
    EXPECT_EQ(form.DescTxt->toPlainText(), QStringLiteral("Tall,quiet andkind"));
    // 18 characters are already present, so only 275 of the 400 z's are taken.
    form.DescTxt->insertPlainText(QString(400, QLatin1Char('z')));
    EXPECT_EQ(form.DescTxt->toPlainText().size(), 293);
    form.DescTxt->setPlainText(QStringLiteral("caf\u00e9 \u4e2d\u20ac5"));
    // é and € are kept, but 中 is dropped.
    EXPECT_EQ(form.DescTxt->toPlainText(), QStringLiteral("caf\u00e9 \u20ac5")) << "only one-byte characters travel";
    form.Command1_Click();
    // The send carries é as byte 0xE9 and € as byte 0x80. The literal is split so the 5 is not
    // read as part of the \x80 escape.
    EXPECT_EQ(protocol.NewCharacter.Description, "caf\xe9 \x80" "5");
}

TEST_F(NewCharFixture, CancelBeforeConnectingBringsTheConnectDialogBack)
{
    frmNewChar& form = Open();
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    // Cancel unloads the window, so Form() returns null afterwards.
    EXPECT_EQ(window->Form(), nullptr);
    EXPECT_EQ(connectDialogShown, 1);

    Open().close(); // closing by the title bar is the same
    EXPECT_EQ(connectDialogShown, 2);
}

// Either a live connection or an ending client keeps the connect dialog from coming back. TearDown
// clears clientRunning for the same reason.
TEST_F(NewCharFixture, ClosingOnceConnectedOrWhileTheClientEndsDoesNotBringItBack)
{
    Open();
    connection.Connected = true;
    window->Unload();
    EXPECT_EQ(connectDialogShown, 0);

    connection.Connected = false;
    // clientRunning false stands for a client that is shutting down.
    clientRunning = false;
    Open();
    window->Unload();
    EXPECT_EQ(connectDialogShown, 0);
}

// Body, selected row, code and description are all reset by a fresh load, whatever the previous
// load left behind.
TEST_F(NewCharFixture, ALoadStartsAfreshFromBodyOneAndTheUntouchedCode)
{
    frmNewChar& form = Open();
    form.Chrlist->setCurrentRow(1);
    QTest::mouseClick(Button(form, "Command8"), Qt::LeftButton);
    form.DescTxt->setPlainText(QStringLiteral("old"));
    window->Unload();
    test::DeleteClosedWindows();

    frmNewChar& again = Open();
    EXPECT_EQ(again.BodyNumber(), 1);
    EXPECT_EQ(again.Chrlist->currentRow(), 0);
    EXPECT_EQ(again.AppearanceCode(), "00000000");
    EXPECT_TRUE(again.DescTxt->toPlainText().isEmpty());
}

// The real road: the window's Connect, a Qt socket and the handshake against a loopback server.
struct NewCharLoopback : NewCharFixture {
    test::TestServer server;
    std::unique_ptr<ProtocolSession> session;
    std::unique_ptr<QtSocket> realSocket;

    // Points the settings at the loopback server. It also replaces the recording socket with a
    // QtSocket driven by a ProtocolSession over the same protocol context.
    void SetUp() override
    {
        NewCharFixture::SetUp();
        settings.ServerPort = server.Port();
        session = std::make_unique<ProtocolSession>(context);
        realSocket = std::make_unique<QtSocket>(*session);
        connection.Socket = realSocket.get();
    }
};

// Row 1 sends body 2.
TEST_F(NewCharLoopback, ConnectSendsTheNewCharacterAndItsDescription)
{
    frmNewChar& form = Open();
    form.Chrlist->setCurrentRow(1);
    form.DescTxt->setPlainText(QStringLiteral("A quiet one, tall"));
    form.Command1_Click();
    ASSERT_TRUE(server.WaitForMessages(2, test::PumpQt)) << (ui.messageBoxes.empty() ? "" : ui.messageBoxes[0]);
    // The first message carries the login name, password, body number and code (empty because
    // untouched), then a final field. The description follows as a separate "\DESC " message.
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"(NTGH29 Zed,secret,2,,0.2.0", "\\DESC A quiet one, tall"}));
    EXPECT_TRUE(connection.Connected);
    // On success, both dialogs are unloaded before the main and message-of-the-day windows are
    // shown.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"UnloadConnectDialog", "UnloadNewCharDialog", "ShowMainWindow",
                                                   "ShowMotdWindow"}));
}

TEST_F(NewCharLoopback, ChosenColoursAndTheLongestDescriptionThatFitsArrive)
{
    frmNewChar& form = Open();
    QTest::mouseClick(Button(form, "Command4"), Qt::LeftButton);
    QTest::mouseClick(Button(form, "Command41"), Qt::LeftButton);
    // The player types on past the limit: what the box took is exactly what the server gets.
    form.DescTxt->setFocus();
    // 290 d's leave room for only three more characters, so the box keeps "xyz" and drops the
    // rest.
    QTest::keyClicks(form.DescTxt, QString(290, QLatin1Char('d')) + QStringLiteral("xyz-too-long"));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    ASSERT_TRUE(server.WaitForMessages(2, test::PumpQt));
    // Row 0 gives body 1, and the code is the "00030011" built by the two clicks.
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"(NTGH29 Zed,secret,1,00030011,0.2.0",
                                                           "\\DESC " + std::string(290, 'd') + "xyz"}));
}

// Cancel while the attempt is under way: the player has gone back to the connect dialog, so no character
// may be made behind their back, and Connect there works as before.
TEST_F(NewCharLoopback, CancelDuringTheAttemptMakesNoCharacter)
{
    frmNewChar& form = Open();
    form.Command1_Click();
    ASSERT_TRUE(form.IsBusy());
    form.Command2_Click();
    EXPECT_EQ(connectDialogShown, 1);
    // A loopback attempt left alone is through in milliseconds.
    EXPECT_FALSE(server.WaitForMessages(1, test::PumpQt, std::chrono::seconds(1)));
    EXPECT_EQ(server.Received(), std::vector<std::string>{});
    EXPECT_FALSE(connection.Connected);
    // Nothing of the attempt reached the windows; their pointers were set back when it was given up.
    EXPECT_EQ(ui.events, std::vector<std::string>{"ResetConnectPointers"});
}

TEST_F(NewCharLoopback, ARefusedConnectionLetsConnectWorkAgain)
{
    // A port with no listener, so the connection is refused.
    settings.ServerPort = test::ClosedLoopbackPort();
    frmNewChar& form = Open();
    form.Command1_Click();
    // The refusal ends in a message box. Until one appears, the Qt events are pumped.
    ASSERT_TRUE(test::PumpUntil([&] { return !ui.messageBoxes.empty(); }));
    EXPECT_EQ(ui.events, (std::vector<std::string>{"ResetConnectPointers"}));
    window->ResetPointer(); // what the window system's side of ResetConnectPointers does
    EXPECT_FALSE(form.IsBusy());

    // A second attempt that reaches the real server shows the busy state really was cleared.
    settings.ServerPort = server.Port();
    form.Command1_Click();
    ASSERT_TRUE(server.WaitForMessages(2, test::PumpQt));
}

// The preview: a game folder whose bodies walk in two frames painted in the hair and body ramps.
struct NewCharPreview : NewCharFixture {
    test::GameFolder game;
    // Starts from the game folder and supplies the world and graphics the preview window needs.
    std::unique_ptr<test::Engine> engine;

    // Alpha 0xFF. A black pixel with nothing drawn on it reads as exactly this value.
    static constexpr std::uint32_t Opaque = 0xFF000000u;
    // Ramp index k - 1 is painted for part k; shade 5 of each.
    static std::uint32_t Shade(int ramp) { return Opaque | test::RampColour(ramp, 5); }

    void SetUp() override
    {
        NewCharFixture::SetUp();
        // An 80 x 80 sheet: x 0 to 39 is ramp 1 at shade 5, and x 40 to 79 is ramp 3 at shade 5.
        Surface sheet = test::SolidSurface(80, 80, test::RampColour(1, 5)); // left: hair ramp
        for (int y = 0; y < 80; ++y)
            for (int x = 40; x < 80; ++x)
                sheet.Row(y)[x] = test::RampColour(3, 5); // right: body ramp
        game.Sheet(2, sheet);
        // Grh 2 is the left 40 x 80 half of sheet 2, and grh 3 is the right half.
        game.grh.Still(2, 2, 0, 0, 40, 80).Still(3, 2, 40, 0, 40, 80);
        // Animation 10 plays grh 2 then 3, and animation 12 plays grh 3 then 2.
        game.grh.Anim(10, {2, 3}, 1).Anim(12, {3, 2}, 1);
        game.Write(12);
        // BODY1 walks with animation 10 and BODY2 with animation 12.
        game.Body("[BODY1]\r\nWalk3=10\r\n[BODY2]\r\nWalk3=12\r\n");
        engine = std::make_unique<test::Engine>(game);
        ASSERT_TRUE(engine->start.Ok) << engine->start.Message;

        NewCharContext windowContext;
        windowContext.protocol = &context;
        windowContext.world = engine->world.get();
        windowContext.graphics = engine->graphics.get();
        windowContext.showConnectDialog = [this] { ++connectDialogShown; };
        // Replaces the window built by NewCharFixture::SetUp with one that can draw.
        window = std::make_unique<NewCharWindow>(windowContext);
    }

    // The colour in the middle of the drawn frame (a 40 x 80 frame centred at (0, 50) lands at (5, 20)).
    static std::uint32_t Middle(const frmNewChar& form) { return form.PreviewImage().pixel(25, 60); }
};

TEST_F(NewCharPreview, WalksInTheChosenColours)
{
    frmNewChar& form = Open();
    // The preview starts on BODY1's Walk3, animation 10.
    EXPECT_EQ(form.PreviewGrh().GrhIndex, 10) << "Walk3 of BODY1";

    std::set<std::uint32_t> seen;
    // Four ticks are enough for the middle pixel to show both frames of the two-frame walk.
    for (int tick = 0; tick < 4; ++tick) {
        form.frmTimer_Timer();
        seen.insert(Middle(form));
    }
    EXPECT_EQ(seen, (std::set<std::uint32_t>{Shade(1), Shade(3)})) << "both frames, in the body's own colours";
    // (2, 2) lies outside the frame, so it stays opaque black.
    EXPECT_EQ(form.PreviewImage().pixel(2, 2), Opaque) << "outside the frame the picture stays black";

    QTest::mouseClick(Button(form, "Command4"), Qt::LeftButton);  // hair 3: ramp 3
    QTest::mouseClick(Button(form, "Command41"), Qt::LeftButton); // body 11: ramp 11
    seen.clear();
    for (int tick = 0; tick < 4; ++tick) {
        form.frmTimer_Timer();
        seen.insert(Middle(form));
    }
    // With code "00030011", the halves painted in ramps 1 and 3 are drawn in ramps 2 and 10.
    EXPECT_EQ(seen, (std::set<std::uint32_t>{Shade(2), Shade(10)}));
    EXPECT_EQ(form.PreviewGrh().ColourCode, ColourCodeText("00030011"));
    // The Picture1 widget carries the same image the preview reports.
    EXPECT_EQ(form.Picture1->pixmap().toImage().pixel(25, 60), Middle(form)) << "the picture area shows it";
}

TEST_F(NewCharPreview, ARaceChangeShowsTheNewBodyFromItsFirstFrame)
{
    frmNewChar& form = Open();
    form.frmTimer_Timer();
    // One tick moves animation 10 to its second frame.
    ASSERT_EQ(form.PreviewGrh().FrameCounter, 2);
    form.Chrlist->setCurrentRow(1);
    // Row 1 is BODY2, whose walk is animation 12, restarted at frame 1.
    EXPECT_EQ(form.PreviewGrh().GrhIndex, 12);
    EXPECT_EQ(form.PreviewGrh().FrameCounter, 1);
    // Nothing is drawn until the next tick, so the middle stays black.
    EXPECT_EQ(Middle(form), Opaque) << "the picture is cleared at once";
    form.frmTimer_Timer();
    // Frame 2 of animation 12 is grh 2, the left half painted in ramp 1.
    EXPECT_EQ(Middle(form), Shade(1)) << "frame 2 of BODY2's walk";
}

TEST_F(NewCharPreview, TheTimerDrawsEvery50Milliseconds)
{
    // Calls Show without Open, so the timer keeps running.
    window->Show();
    frmNewChar& form = *window->Form();
    const auto* timer = form.findChild<QTimer*>(QStringLiteral("frmTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_TRUE(timer->isActive());
    // Left to the timer alone, the preview is drawn.
    ASSERT_TRUE(test::PumpUntil([&] { return Middle(form) != Opaque; }));
}

} // namespace
} // namespace veyra
