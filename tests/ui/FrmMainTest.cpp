/*
 * Google Test cases that drive the main game window through Qt's test events, with the
 * connection's socket replaced by a recorder so that each command the window sends can be read
 * back in order. The MainWindow fixture builds one FrmMain per test around that connection and a
 * frame-rate callback, and its helpers type into the chat line and press Enter as a player would.
 * The tests cover the fixed layout, panel switching, menus and their shortcuts, chat colours and
 * scrolling, input filtering, the Enter rules, dialog re-raising and the close veto.
 * MainWindowComforts adds a temporary write folder and an active window for chat logging,
 * screenshots, key bindings and window placement.
 */
#include "ui/FrmMain.h"
#include "ui/KeyBindings.h"

#include "QtPump.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace veyra {
namespace {

// Shared setup: the recorder stands in for the socket, and fps is read through a callback each
// time the window asks, so "\fps" is expected to answer with 37.
struct MainWindow : ::testing::Test {
    test::SentRecorder socket;
    Connection connection;
    int fps = 37;
    std::unique_ptr<FrmMain> window;

    void SetUp() override
    {
        // The socket must be attached before the window is built, since the window is given the
        // connection at construction.
        connection.Socket = &socket;
        // The lambda captures this, so a test can change fps after construction and the window
        // sees the new value.
        window = std::make_unique<FrmMain>(FrmMainContext{&connection, [this] { return fps; }});
    }

    // Types into the chat line as the player would and presses Enter.
    void Type(const QString& text)
    {
        // Key clicks go to the focused widget, so focus is set first or the typed text could be
        // lost.
        window->sndtxt->setFocus();
        QTest::keyClicks(window->sndtxt, text);
    }
    void Enter()
    {
        // Press and release are sent separately, so handlers on either event see a full keystroke.
        QTest::keyPress(window->sndtxt, Qt::Key_Return);
        QTest::keyRelease(window->sndtxt, Qt::Key_Return);
    }
};

TEST_F(MainWindow, RegionsAndControlsAreWhereTheLayoutPutsThem)
{
    EXPECT_EQ(window->windowTitle(), "Veyra");
    EXPECT_EQ(window->ClientArea->size(), QSize(793, 551));
    // Each entry names a child widget, its expected geometry and its caption.
    test::ExpectPlacements(*window, {
        {"MapLblPic", {8, 4, 225, 40}, nullptr},
        {"MapLbl", {8, 8, 209, 23}, ""},
        {"InvPic", {8, 50, 225, 340}, nullptr},
        {"EquipPic", {8, 50, 225, 340}, nullptr},
        {"PSIPic", {8, 50, 225, 340}, nullptr},
        {"StatsPic", {8, 50, 225, 340}, nullptr},
        {"MainStatsPic", {8, 396, 225, 150}, nullptr},
        {"MainViewShp", {240, 4, 550, 350}, nullptr},
        {"MapView", {240, 4, 550, 350}, nullptr},
        {"MainViewLbl", {302, 168, 425, 28}, "Downloading New Map: 0%"},
        {"RecTxt", {240, 356, 551, 167}, nullptr},
        {"sndtxt", {240, 526, 551, 20}, ""},
        {"PSILst", {2, 38, 186, 108}, nullptr},
        {"Command23", {94, 170, 45, 21}, "Use"},
        {"Command26", {144, 170, 45, 21}, "View"},
        {"QuickPSI1", {12, 238, 205, 21}, nullptr},
        {"QuickPSI2", {12, 262, 205, 21}, nullptr},
        {"QuickPSI3", {12, 288, 205, 21}, nullptr},
        {"QuickPSI4", {12, 314, 205, 21}, nullptr},
    });
    // At start the download label is hidden and the inventory is the panel shown.
    EXPECT_FALSE(window->MainViewLbl->isVisibleTo(window.get()));
    EXPECT_TRUE(window->InvPic->isVisibleTo(window.get()));
    EXPECT_EQ(window->MainTimer->interval(), 250);
    EXPECT_EQ(window->HexEngineTimer->interval(), 1000);
}

TEST_F(MainWindow, EachPanelCarriesItsButtonRow)
{
    struct Row {
        QFrame* panel;
        std::array<const char*, 4> names;
        int disabled;
    };
    // Each panel holds its own copy of the I/S/E/P row, and the button for the panel itself is
    // disabled: for StatsPic, disabled=1 turns off "S" (Command11).
    const Row rows[] = {
        {window->InvPic, {"Command10", "Command8", "Command9", "Command17"}, 0},
        {window->StatsPic, {"Command12", "Command11", "Command13", "Command18"}, 1},
        {window->EquipPic, {"Command15", "Command16", "Command14", "Command7"}, 2},
        {window->PSIPic, {"Command21", "Command22", "Command20", "Command19"}, 3},
    };
    const char* captions[] = {"I", "S", "E", "P"};
    // The four buttons sit at these x positions, all at y=8 and 19x19.
    const int lefts[] = {128, 150, 174, 196};
    // The P button is the only one with no tooltip.
    const char* tips[] = {"Show your inventory.", "Show your stats.", "Show your equipment.", ""};
    for (const Row& row : rows) {
        for (int i = 0; i < 4; ++i) {
            auto* button = row.panel->findChild<QPushButton*>(row.names[i]);
            ASSERT_NE(button, nullptr) << row.names[i];
            EXPECT_EQ(button->parentWidget(), row.panel) << row.names[i];
            EXPECT_EQ(button->geometry(), QRect(lefts[i], 8, 19, 19)) << row.names[i];
            EXPECT_EQ(button->text(), captions[i]) << row.names[i];
            EXPECT_EQ(button->toolTip(), tips[i]) << row.names[i];
            // Exactly one button per row is disabled: the one whose index equals row.disabled.
            EXPECT_EQ(button->isEnabled(), i != row.disabled) << row.names[i];
        }
    }
}

TEST_F(MainWindow, PanelButtonsShowExactlyOnePanel)
{
    int equipmentRefreshes = 0;
    int statisticsOpenings = 0;
    window->onEquipmentPanelShown = [&] { ++equipmentRefreshes; };
    window->onStatisticsPanelShown = [&] { ++statisticsOpenings; };

    // Button to click, then the panel that must be the only one visible.
    const std::pair<QPushButton*, QFrame*> steps[] = {
        {window->Command8, window->StatsPic},   {window->Command13, window->EquipPic},
        {window->Command7, window->PSIPic},     {window->Command21, window->InvPic},
        {window->Command17, window->PSIPic},    {window->Command22, window->StatsPic},
        {window->Command18, window->PSIPic},    {window->Command20, window->EquipPic},
        {window->Command16, window->StatsPic},  {window->Command12, window->InvPic},
        {window->Command9, window->EquipPic},   {window->Command15, window->InvPic},
    };
    for (const auto& [button, expected] : steps) {
        ASSERT_TRUE(button->parentWidget()->isVisibleTo(window.get())) << "the clicked row belongs to the shown panel";
        button->click();
        for (QFrame* panel : {window->InvPic, window->StatsPic, window->EquipPic, window->PSIPic})
            EXPECT_EQ(panel->isVisibleTo(window.get()), panel == expected)
                << button->objectName().toStdString() << " -> " << panel->objectName().toStdString();
    }
    // Three steps end on EquipPic (Command13, Command20, Command9) and three on StatsPic
    // (Command8, Command22, Command16), so each callback must fire once per showing.
    EXPECT_EQ(equipmentRefreshes, 3);
    EXPECT_EQ(statisticsOpenings, 3);
}

TEST_F(MainWindow, MenuSendsServerCommandsAndOpensWindows)
{
    int motd = 0, sound = 0, about = 0;
    window->onMotdMenu = [&] { ++motd; };
    window->onSoundMenu = [&] { ++sound; };
    window->onAboutMenu = [&] { ++about; };
    window->show();
    window->activateWindow();
    // Shortcuts reach the menu actions only once the window is active, so the test waits for that
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    EXPECT_EQ(window->StatMnu->text(), "S&tats");
    EXPECT_EQ(window->WhoMnu->text(), "&Who's Online");
    EXPECT_EQ(window->StatMnu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(window->WhoMnu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    // Ctrl+T and Ctrl+W each send their server command, in the order pressed.
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"\\STATS", "\\WHO"}));
    EXPECT_TRUE(window->InvPic->isVisible()) << "the Stats menu does not switch panels";

    window->MOTDMnu->trigger();
    window->SoundMnu->trigger();
    window->AboutMnu->trigger();
    EXPECT_EQ(std::tuple(motd, sound, about), std::tuple(1, 1, 1));
    const QList<QAction*> bar = window->menuBar()->actions();
    // The bar has exactly three top entries, and the third is the About action itself rather than
    // a submenu.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "View");
    EXPECT_EQ(bar[1]->text(), "Options");
    EXPECT_EQ(bar[2], window->AboutMnu);
}

TEST_F(MainWindow, ChatLinesKeepTheirColourAndTheNewestIsInView)
{
    window->show();
    // The scroll bar gets a real range only once the widget is laid out on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Forty filler lines make the text taller than the view, so the scroll position below means
    // something.
    for (int i = 0; i < 40; ++i)
        AppendChatLine(window->RecTxt, "filler", 0, 0, 0, false);
    AppendChatLine(window->RecTxt, "red bold", 255, 0, 0, true);
    // Markup must appear literally, not be rendered.
    AppendChatLine(window->RecTxt, "<b>not bold</b> &amp;", 0, 128, 0, false);
    // The raw bytes here must come out as the characters given for this line in the expected
    // table.
    AppendChatLine(window->RecTxt, "caf\xE9 \x80", 0, 0, 255, true);

    const QTextDocument* document = window->RecTxt->document();
    // 43 lines, each added after a line break, give 44 blocks, the first of them empty.
    ASSERT_EQ(document->blockCount(), 44);
    EXPECT_EQ(document->firstBlock().text(), "") << "every line is preceded by a line break";
    struct Expected {
        const char* text;
        QColor colour;
        bool bold;
    };
    const Expected expected[] = {
        {"red bold", QColor(255, 0, 0), true},
        {"<b>not bold</b> &amp;", QColor(0, 128, 0), false},
        {"caf\u00e9 \u20ac", QColor(0, 0, 255), true},
    };
    // Block 0 is the leading empty block and blocks 1 to 40 are filler, so block 41 is "red bold".
    QTextBlock block = document->findBlockByNumber(41);
    for (const Expected& e : expected) {
        EXPECT_EQ(block.text().toStdString(), e.text);
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(format.foreground().color(), e.colour) << e.text;
        EXPECT_EQ(format.fontWeight() == QFont::Bold, e.bold) << e.text;
        block = block.next();
    }
    const QScrollBar* bar = window->RecTxt->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // After appending, the view is scrolled to the bottom so the newest line shows.
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(MainWindow, ChatInputLineFiltersWhatIsTyped)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Type("a~b");
    EXPECT_EQ(window->sndtxt->text(), "ab");
    QTest::keyClick(window->sndtxt, Qt::Key_Backspace);
    EXPECT_EQ(window->sndtxt->text(), "a");
    // These characters are sent as raw key events, bypassing keycodes; of the three, only "}" is
    // expected to be accepted.
    for (const QString& typed : {QString::fromUtf8("\u00e9"), QStringLiteral("}"), QStringLiteral("\x7f")}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(window->sndtxt, &press);
    }
    EXPECT_EQ(window->sndtxt->text(), "a}");
    EXPECT_EQ(window->ChatInputText(), "a}");

    // Pasted text obeys the same rule.
    window->sndtxt->clear();
    // insert() bypasses key handling, so this checks that the filter also covers pasted text: "~",
    // tab and the control byte are dropped.
    window->sndtxt->insert(QStringLiteral("x~y\tz\x01"));
    EXPECT_EQ(window->sndtxt->text(), "xyz");
    EXPECT_EQ(window->ChatInputText(), "xyz");
}

TEST_F(MainWindow, EnterSendsTalkCommandsOrAnswersFpsLocally)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const std::pair<QString, const char*> lines[] = {
        {"hello", ";hello"},   {"\\who", "\\who"},   {"'hi", "'hi"},     {"-hi", "-hi"},
        {"/hi", "/hi"},        {":hi", ":hi"},       {"\\fps ", "\\fps "}, {"", nullptr},
        {"\\fps", nullptr},    {"\\FpS", nullptr},
    };
    std::vector<std::string> expected;
    for (const auto& [line, sent] : lines) {
        Type(line);
        Enter();
        EXPECT_EQ(window->sndtxt->text(), "") << line.toStdString();
        EXPECT_EQ(window->ChatInputText(), "") << line.toStdString();
        if (sent != nullptr)
            expected.emplace_back(sent);
    }
    EXPECT_EQ(socket.sent, expected);

    const QTextDocument* document = window->RecTxt->document();
    // The two local FPS answers plus the leading empty block make 3 blocks.
    ASSERT_EQ(document->blockCount(), 3);
    const QTextBlock last = document->lastBlock();
    EXPECT_EQ(last.text(), "Current FPS: 37");
    EXPECT_EQ(last.begin().fragment().charFormat().foreground().color(), QColor(180, 180, 0));
    EXPECT_EQ(last.begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // A line of 299 characters with its ";" is too long for the wire and is lost; the line still clears.
    socket.sent.clear();
    // 298 characters plus ";" make 299 bytes, which are sent; 299 characters plus ";" make 300,
    // which are dropped.
    Type(QString(298, QLatin1Char('a')));
    Enter();
    Type(QString(299, QLatin1Char('b')));
    Enter();
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.sent[0].size(), 299u);
    EXPECT_EQ(window->sndtxt->text(), "");
}

TEST_F(MainWindow, MapNameIsShownAsPlainText)
{
    window->SetMapName("<i>Town</i>, North");
    EXPECT_EQ(window->MapLbl->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->MapLbl->text(), "<i>Town</i>, North");
}

TEST_F(MainWindow, OpenDialogsAreBroughtBackWhenTheMainWindowIsActivated)
{
    QWidget motd;
    QWidget merchant;
    QWidget about;
    motd.setWindowTitle("motd");
    merchant.setWindowTitle("merchant");
    window->SetFrontDialog(FrontDialog::frmMOTD, [&] { return &motd; });
    window->SetFrontDialog(FrontDialog::frmMerchant, [&] { return &merchant; });
    window->SetFrontDialog(FrontDialog::frmAbout, [&]() -> QWidget* { return &about; }); // never shown
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    motd.show();
    merchant.show();

    window->activateWindow();
    ASSERT_TRUE(test::PumpUntil([&] { return QApplication::activeWindow() == &merchant; }, 3000))
        << "the merchant window comes last in the order and ends with the focus";

    merchant.hide();
    window->activateWindow();
    EXPECT_TRUE(test::PumpUntil([&] { return QApplication::activeWindow() == &motd; }, 3000));
    EXPECT_FALSE(about.isVisible());
}

TEST_F(MainWindow, CloseRequestDecidesWhetherTheWindowCloses)
{
    bool allow = false;
    int requests = 0;
    window->onCloseRequest = [&] {
        ++requests;
        return allow;
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->close();
    EXPECT_TRUE(window->isVisible());
    allow = true;
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(requests, 2);
}

} // namespace
} // namespace veyra

namespace veyra {
namespace {

// A second fixture whose folder receives the logs and screenshots; the trailing "/" is added
// because writeFolder is given as a prefix.
struct MainWindowComforts : MainWindow {
    QTemporaryDir folder;
    void SetUp() override
    {
        MainWindow::SetUp();
        ASSERT_TRUE(folder.isValid());
        // writeFolder is set before the window is shown, so anything written during the test lands
        // in the temporary folder.
        window->writeFolder = folder.path().toStdString() + "/";
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QString LastLine() const { return window->RecTxt->document()->lastBlock().text(); }
};

TEST_F(MainWindowComforts, TimestampsAndTheChatLogAreOffUntilTurnedOn)
{
    // With extras off, the line has no stamp and no Logs folder is created.
    window->AddChatLine("plain line", 200, 200, 200, false);
    EXPECT_EQ(LastLine(), "plain line");
    EXPECT_FALSE(QDir(folder.filePath("Logs")).exists());

    // Both ChatExtras flags are turned on here; only the first, timestamps, is named in this test,
    // and the log file appears only after this.
    window->chatExtras = ChatExtras{true, true};
    // The date is taken before writing, because the log file name uses the day.
    const QDateTime before = QDateTime::currentDateTime();
    window->AddChatLine("Ann: caf\xE9", 200, 200, 200, false);
    window->AddChatLine("Bo: two\r\nlines", 200, 200, 200, false);
    window->chatExtras.timestamps = false;
    window->AddChatLine("no stamp, still logged", 200, 200, 200, false);
    EXPECT_EQ(LastLine(), "no stamp, still logged");
    const QRegularExpression stamped(QStringLiteral("^\\[\\d\\d:\\d\\d\\] Ann: caf\u00e9$"));
    // Block 0 is empty and block 1 is "plain line", so block 2 is the stamped "Ann" line in
    // "[HH:MM] " form.
    EXPECT_TRUE(stamped.match(window->RecTxt->document()->findBlockByNumber(2).text()).hasMatch())
        << window->RecTxt->document()->findBlockByNumber(2).text().toStdString();

    QFile log(folder.filePath(QStringLiteral("Logs/chat-") + before.toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral(".txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    // Three lines, each ending in a newline, split into four parts, the last one empty.
    ASSERT_EQ(lines.size(), 4); // three lines, each ended
    const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)$"));
    // The CR LF inside Bo's line is expected to become a single space in the log, keeping one log
    // line per chat line.
    const char* texts[] = {"Ann: caf\u00e9", "Bo: two lines", "no stamp, still logged"};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch match = dated.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1).toStdString(), texts[i]);
    }
    EXPECT_EQ(lines[3], QString());
    // The log must not be readable by group or others.
    EXPECT_EQ(log.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

TEST_F(MainWindowComforts, F12SavesThePictureOfTheWindowWithoutOverwriting)
{
    QTest::keyClick(window->sndtxt, Qt::Key_F12);
    const QDir shots(folder.filePath(QStringLiteral("Screenshots")));
    const QStringList first = shots.entryList(QDir::Files);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Veyra-\\d{8}-\\d{6}\\.png$")).match(first[0]).hasMatch())
        << first[0].toStdString();
    const QImage picture(shots.filePath(first[0]));
    // The picture is in device pixels, so a window of 793 logical pixels at a ratio of 2 gives an
    // image 1586 wide.
    EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatio());
    EXPECT_EQ(LastLine().toStdString(), "Screenshot saved: Screenshots/" + first[0].toStdString());

    // A name already taken in that second gets a number; nothing is overwritten.
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-04 05:06:07"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(ScreenshotName(shots.path(), at), "Veyra-20260304-050607.png");
    QFile(shots.filePath(QStringLiteral("Veyra-20260304-050607.png"))).open(QIODevice::WriteOnly);
    QFile(shots.filePath(QStringLiteral("Veyra-20260304-050607-2.png"))).open(QIODevice::WriteOnly);
    // With the bare name and "-2" both taken, the next free number, "-3", is chosen.
    EXPECT_EQ(ScreenshotName(shots.path(), at), "Veyra-20260304-050607-3.png");
    QTest::keyClick(window->sndtxt, Qt::Key_F12);
    // The first shot, the two placeholder files and the new shot make four, so none was
    // overwritten.
    EXPECT_EQ(shots.entryList(QDir::Files).size(), 4);
}

TEST_F(MainWindowComforts, MenuKeysFollowTheBindings)
{
    KeyBindings keys;
    // Rebinding Stats to F5 makes Ctrl+T do nothing, while Who keeps Ctrl+W.
    keys.SetKey(KeyAction::Stats, QKeyCombination(Qt::Key_F5));
    keys.SetKey(KeyAction::Screenshot, QKeyCombination(Qt::CTRL | Qt::Key_F12));
    window->SetKeyBindings(keys);
    QTest::keyClick(window->sndtxt, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(window->sndtxt, Qt::Key_F5);
    QTest::keyClick(window->sndtxt, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"\\STATS", "\\WHO"}));
    QTest::keyClick(window->sndtxt, Qt::Key_F12);
    // With Screenshot moved to Ctrl+F12, plain F12 saves nothing and the folder is never created.
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("Screenshots"))).exists());
    QTest::keyClick(window->sndtxt, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Screenshots"))).entryList(QDir::Files).size(), 1);
}

TEST_F(MainWindowComforts, TheWindowComesBackOnlyToAPlaceOnAScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint onScreen = screen.topLeft() + QPoint(30, 40);
    EXPECT_TRUE(window->RestorePlace(onScreen));
    EXPECT_EQ(window->pos(), onScreen);
    // LastPlace catches up after the move is processed, so the test polls instead of checking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->LastPlace() == onScreen; }, 2000));
    EXPECT_FALSE(window->RestorePlace(screen.bottomRight() + QPoint(100, 100)));
    EXPECT_FALSE(window->RestorePlace(QPoint(-5000, -5000)));
    // Rejected places leave the window where the last accepted place put it.
    EXPECT_EQ(window->pos(), onScreen);
}

} // namespace
} // namespace veyra
