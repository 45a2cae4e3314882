/*
 * Builds the main game window: a map-name banner, four side panels that share one place and are
 * switched by rows of buttons, the map view with its outline and download label, the chat history
 * and chat input line, and the View, Options and About menus. The controls come from the
 * MainControls table through kit::Build and are then fetched by name into members, so table names
 * and constructor lookups must agree. Typed chat is filtered in textChanged, kept as wire text in
 * chatInputText_, and sent by SendChatInput when Enter is released. Lines received from the server
 * go through AddChatLine, which can log to a daily file and add a time stamp. Menu items either
 * send commands or call optional callbacks, and dialogs registered with SetFrontDialog are raised
 * whenever the window is activated.
 */
#include "ui/FrmMain.h"

#include "net/Commands.h"
#include "ui/KeyBindings.h"
#include "ui/MapView.h"
#include "ui/WindowKit.h"
#include "ui/WireText.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace veyra {
namespace {

// Adds one line at the end of the file in a single write: a log only ever grows, so it is appended to
// rather than rewritten, and a line is never left half written beside another. Readable by its owner only.
bool AppendLine(const QString& path, const QByteArray& line)
{
    // With O_APPEND every write lands at the file's current end. Mode 0600 applies only when the
    // file is created.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, line.constData(), static_cast<std::size_t>(line.size()));
    ::close(fd);
    // A failed or short write (-1 or fewer bytes) does not equal the size, so it returns false.
    return written == line.size();
}

// The white outline of the map view, drawn over the view's edge; clicks pass through it.
class OutlineShape : public QWidget {
public:
    explicit OutlineShape(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a system background only the rectangle is drawn, and the map view shows through
        // the widget.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::white);
        // Shrinking by one keeps the right and bottom edges inside the widget: a 550 x 350 widget
        // gets a frame from (0,0) to (549,349).
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

using namespace kit;

// Factories for the Kind::Custom entries of MainControls.
QWidget* MakeMapView(QWidget* parent) { return new MapView(parent); }
QWidget* MakeChatInput(QWidget* parent) { return new ChatInputBox(parent); }
QWidget* MakeOutline(QWidget* parent) { return new OutlineShape(parent); }

constexpr Window MainWindowLayout{.name = "FrmMain", .title = "Veyra", .font = {8.25, true, true}};

// The panels' pictures are artwork the client does not ship yet: a dark face with a teal edge.
constexpr const char* PanelLook = "QFrame#%1 { background: #0b1820; border: 1px solid #006868; }";
// Disabled buttons get dark text, so each row marks the panel that is open.
constexpr const char* PanelButtonLook = "QPushButton { background: #008080; color: black; border: 1px solid #00a0a0; "
                                        "padding: 0; } QPushButton:disabled { color: #004848; }";
constexpr const char* ChatLook = "QPlainTextEdit { background: black; color: white; border: 1px solid #808080; }";

// Button `which` (0 "I", 1 "S", 2 "E", 3 "P") of a panel's row; the one that would show the panel
// itself is disabled.
constexpr Control PanelButton(const char* name, const char* panel, int which, bool itself)
{
    // The three arrays are indexed by which, 0 to 3: which 2 gives "E" at left 174. The "P" button
    // has no tool tip.
    constexpr const char* captions[] = {"I", "S", "E", "P"};
    constexpr int lefts[] = {128, 150, 174, 196};
    constexpr const char* tips[] = {"Show your inventory.", "Show your stats.", "Show your equipment.", nullptr};
    // Every button is 19 by 19 pixels, 8 pixels from the top of its panel.
    return {.name = name, .kind = Kind::Button, .rect = {lefts[which], 8, 19, 19}, .caption = captions[which],
            .toolTip = tips[which], .font = {12}, .style = PanelButtonLook,
            .settings = NoFocus | (itself ? Disabled : 0u), .parent = panel};
}

// Each panel holds its own row of four buttons, so switching panels also switches rows, and each
// row disables the button of its own panel.
constexpr Control MainControls[] = {
    // Banner with the map's name.
    {.name = "MapLblPic", .kind = Kind::Panel, .rect = {8, 4, 225, 40}, .style = PanelLook},
    {.name = "MapLbl", .kind = Kind::Label, .rect = {8, 8, 209, 23}, .caption = "", .font = {12, true},
     .style = look::BlackBox, .settings = Centre, .parent = "MapLblPic"},
    // The four side panels share one place; the inventory panel shows at start.
    {.name = "InvPic", .kind = Kind::Panel, .rect = {8, 50, 225, 340}, .style = PanelLook},
    {.name = "EquipPic", .kind = Kind::Panel, .rect = {8, 50, 225, 340}, .style = PanelLook, .settings = Hidden},
    {.name = "PSIPic", .kind = Kind::Panel, .rect = {8, 50, 225, 340}, .style = PanelLook, .settings = Hidden},
    {.name = "StatsPic", .kind = Kind::Panel, .rect = {8, 50, 225, 340}, .style = PanelLook, .settings = Hidden},
    PanelButton("Command10", "InvPic", 0, true),
    PanelButton("Command8", "InvPic", 1, false),
    PanelButton("Command9", "InvPic", 2, false),
    PanelButton("Command17", "InvPic", 3, false),
    PanelButton("Command12", "StatsPic", 0, false),
    PanelButton("Command11", "StatsPic", 1, true),
    PanelButton("Command13", "StatsPic", 2, false),
    PanelButton("Command18", "StatsPic", 3, false),
    PanelButton("Command15", "EquipPic", 0, false),
    PanelButton("Command16", "EquipPic", 1, false),
    PanelButton("Command14", "EquipPic", 2, true),
    PanelButton("Command7", "EquipPic", 3, false),
    PanelButton("Command21", "PSIPic", 0, false),
    PanelButton("Command22", "PSIPic", 1, false),
    PanelButton("Command20", "PSIPic", 2, false),
    PanelButton("Command19", "PSIPic", 3, true),
    // The psionics panel: shown and hidden only; nothing fills or reads it.
    {.name = "PSILbl", .kind = Kind::Label, .rect = {2, 4, 117, 24}, .caption = "Psionics", .font = {14.25, true},
     .style = look::WhiteText, .parent = "PSIPic"},
    {.name = "PSILst", .kind = Kind::List, .rect = {2, 38, 186, 108}, .style = look::BlackBox, .parent = "PSIPic"},
    {.name = "Command23", .kind = Kind::Button, .rect = {94, 170, 45, 21}, .caption = "Use", .parent = "PSIPic"},
    {.name = "Command26", .kind = Kind::Button, .rect = {144, 170, 45, 21}, .caption = "View", .parent = "PSIPic"},
    {.name = "QuickPSI1", .kind = Kind::DropDown, .rect = {12, 238, 205, 21}, .style = look::BlackBox, .parent = "PSIPic"},
    {.name = "QuickPSI2", .kind = Kind::DropDown, .rect = {12, 262, 205, 21}, .style = look::BlackBox, .parent = "PSIPic"},
    {.name = "QuickPSI3", .kind = Kind::DropDown, .rect = {12, 288, 205, 21}, .style = look::BlackBox, .parent = "PSIPic"},
    {.name = "QuickPSI4", .kind = Kind::DropDown, .rect = {12, 314, 205, 21}, .style = look::BlackBox, .parent = "PSIPic"},
    {.name = "MainStatsPic", .kind = Kind::Panel, .rect = {8, 396, 225, 150}, .style = PanelLook},
    // The map view, its outline on top, and the download progress over both.
    {.name = "MapView", .kind = Kind::Custom, .rect = {240, 4, 550, 350}, .make = MakeMapView},
    {.name = "MainViewShp", .kind = Kind::Custom, .rect = {240, 4, 550, 350}, .make = MakeOutline},
    {.name = "MainViewLbl", .kind = Kind::Label, .rect = {302, 168, 425, 28}, .caption = "Downloading New Map: 0%",
     .font = {20.25, true}, .style = look::WhiteText, .settings = Centre | MouseThrough | Hidden},
    // Servers colour their lines for the dark window (light grey talk, white notices).
    {.name = "RecTxt", .kind = Kind::TextArea, .rect = {240, 356, 551, 167}, .font = {9.75, true},
     .style = "QTextEdit { background: black; border: 1px solid #808080; }", .settings = ReadOnly | AlwaysScroll},
    {.name = "sndtxt", .kind = Kind::Custom, .rect = {240, 526, 551, 20}, .font = {9.75, true}, .style = ChatLook,
     .settings = AlwaysScroll, .make = MakeChatInput},
};

// Shortcuts such as Ctrl+V carry a control character that the chat filter would otherwise swallow;
// letting them through keeps paste working, and pasted text is cleaned in textChanged.
bool IsEditingShortcut(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Copy) ||
           key->matches(QKeySequence::Cut) || key->matches(QKeySequence::SelectAll) ||
           key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
}

} // namespace

// Carriage returns become line breaks, so "\r\n" shows as one break. The cursor and scroll bar
// then move to the end, so the newest line is in view.
void AppendChatLine(QTextEdit* box, const std::string& text, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue, bool bold)
{
    QTextCharFormat format;
    format.setForeground(QColor(red, green, blue));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);

    QString line = FromWire(text);
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    // The break goes before the text, so the document never ends with an empty line.
    cursor.insertText(QStringLiteral("\n") + line, format);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

// The name is taken to the second. If that file exists, -2, -3 and so on are tried, so a second
// shot in the same second gets "-2" before ".png".
QString ScreenshotName(const QString& folder, const QDateTime& at)
{
    const QString stem = QStringLiteral("Veyra-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QStringLiteral(".png");
    for (int n = 2; QFile::exists(QDir(folder).filePath(name)); ++n)
        name = stem + QStringLiteral("-%1.png").arg(n);
    return name;
}

void FrmMain::AddChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool bold)
{
    // One time value serves the log's file name, the log line and the on-screen stamp, so all
    // three agree.
    const QDateTime now = QDateTime::currentDateTime();
    if (chatExtras.log) {
        const QString folder = QString::fromStdString(writeFolder) + QStringLiteral("Logs");
        const QString path = folder + QStringLiteral("/chat-") + now.toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral(".txt");
        // Every kind of line break becomes a space, so each message takes exactly one line of the
        // log.
        QString line = FromWire(text);
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The folder is made on each line. A failure only warns; the line is still shown in the
        // chat box.
        if (!QDir().mkpath(folder) ||
            !AppendLine(path, (now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + QLatin1Char('\n')).toUtf8()))
            qWarning("The chat log %s cannot be written", qPrintable(path));
    }
    // The short stamp goes only on screen; the log line already carries the full date and time.
    const std::string stamp =
        chatExtras.timestamps ? now.toString(QStringLiteral("[HH:mm] ")).toStdString() : std::string();
    AppendChatLine(RecTxt, stamp + text, red, green, blue, bold);
}

QString FrmMain::TakeScreenshot()
{
    const QString folder = QString::fromStdString(writeFolder) + QStringLiteral("Screenshots");
    const QString name = ScreenshotName(folder, QDateTime::currentDateTime());
    const QString path = QDir(folder).filePath(name);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves no partial PNG.
    QSaveFile file(path);
    // Each step runs only when the one before it succeeded; grab captures the window as it is
    // drawn.
    const bool saved = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && grab().save(&file, "PNG") &&
                       file.commit();
    AddChatLine(saved ? "Screenshot saved: Screenshots/" + name.toStdString()
                      : std::string("The screenshot could not be saved in Screenshots/"),
                180, 180, 0, true);
    // An empty string tells the caller that nothing was saved.
    return saved ? path : QString();
}

void FrmMain::SetKeyBindings(const KeyBindings& keys)
{
    // These replace the defaults that MakeMenu set: Ctrl+T, Ctrl+W and F12.
    StatMnu->setShortcut(QKeySequence(keys.Key(KeyAction::Stats)));
    WhoMnu->setShortcut(QKeySequence(keys.Key(KeyAction::Who)));
    ScreenshotMnu->setShortcut(QKeySequence(keys.Key(KeyAction::Screenshot)));
}

// The test point is 40 pixels right and 10 down from the frame's corner. For topLeft (-100, 0) it
// is (-60, 10), which lies outside a screen starting at 0, so the window stays where it is and
// false is returned.
bool FrmMain::RestorePlace(QPoint topLeft)
{
    // The title bar must be reachable: a place on a screen that is gone is forgotten.
    const QPoint grip = topLeft + QPoint(40, 10);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(grip)) {
            move(topLeft);
            return true;
        }
    return false;
}

void FrmMain::showEvent(QShowEvent* event)
{
    // The flag records that the window has been shown at least once; nothing here resets it.
    shown_ = true;
    QMainWindow::showEvent(event);
}

bool IsAllowedChatChar(int code)
{
    // Allows backspace (8) and codes 32 to 125. So '~' (126), DEL and every non-ASCII character
    // are refused.
    return code == 8 || (code >= 32 && code <= 125);
}

ChatInputBox::ChatInputBox(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves the focus rather than inserting a tab, as in a one-line box.
    setTabChangesFocus(true);
    // The text sits at the top of the 20-pixel box as in a one-line box; more lines scroll.
    document()->setDocumentMargin(1);
}

void ChatInputBox::setText(const QString& text)
{
    setPlainText(text);
    // The cursor goes to the end after the text is replaced, as a one-line edit leaves it.
    moveCursor(QTextCursor::End);
}

void ChatInputBox::setCursorPosition(int position)
{
    QTextCursor cursor = textCursor();
    // The position is clamped to the text: 10 in a four-character text lands at 4.
    cursor.setPosition(std::clamp(position, 0, static_cast<int>(toPlainText().size())));
    setTextCursor(cursor);
}

FrmMain::FrmMain(const FrmMainContext& context, QWidget* parent) : QMainWindow(parent), context_(context)
{
    SetUpWindow(*this, MainWindowLayout);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // The fixed size holds every control of MainControls; together with the fixed size constraint
    // set later, it fixes the window's size.
    ClientArea->setFixedSize(793, 551);
    MakeBlack(*ClientArea);
    setCentralWidget(ClientArea);

    // Build creates the table's controls, and the lines below fetch each one by the name it has in
    // the table.
    const Controls controls = Build(*ClientArea, MainControls);
    MapLblPic = controls.Get<QFrame>("MapLblPic");
    MapLbl = controls.Get<QLabel>("MapLbl");
    InvPic = controls.Get<QFrame>("InvPic");
    EquipPic = controls.Get<QFrame>("EquipPic");
    PSIPic = controls.Get<QFrame>("PSIPic");
    StatsPic = controls.Get<QFrame>("StatsPic");
    // Sixteen buttons, four per panel. Each is connected to the show method of the panel its
    // caption names.
    const struct {
        QPushButton** member;
        const char* name;
        void (FrmMain::*show)();
    } panelButtons[] = {
        {&Command10, "Command10", &FrmMain::ShowInventoryPanel}, {&Command8, "Command8", &FrmMain::ShowStatisticsPanel},
        {&Command9, "Command9", &FrmMain::ShowEquipmentPanel},   {&Command17, "Command17", &FrmMain::ShowPsionicsPanel},
        {&Command12, "Command12", &FrmMain::ShowInventoryPanel}, {&Command11, "Command11", &FrmMain::ShowStatisticsPanel},
        {&Command13, "Command13", &FrmMain::ShowEquipmentPanel}, {&Command18, "Command18", &FrmMain::ShowPsionicsPanel},
        {&Command15, "Command15", &FrmMain::ShowInventoryPanel}, {&Command16, "Command16", &FrmMain::ShowStatisticsPanel},
        {&Command14, "Command14", &FrmMain::ShowEquipmentPanel}, {&Command7, "Command7", &FrmMain::ShowPsionicsPanel},
        {&Command21, "Command21", &FrmMain::ShowInventoryPanel}, {&Command22, "Command22", &FrmMain::ShowStatisticsPanel},
        {&Command20, "Command20", &FrmMain::ShowEquipmentPanel}, {&Command19, "Command19", &FrmMain::ShowPsionicsPanel},
    };
    for (const auto& [member, name, show] : panelButtons) {
        *member = controls.Get<QPushButton>(name);
        connect(*member, &QPushButton::clicked, this, show);
    }
    PSILbl = controls.Get<QLabel>("PSILbl");
    PSILst = controls.Get<QListWidget>("PSILst");
    Command23 = controls.Get<QPushButton>("Command23");
    Command26 = controls.Get<QPushButton>("Command26");
    QuickPSI = {controls.Get<QComboBox>("QuickPSI1"), controls.Get<QComboBox>("QuickPSI2"),
                controls.Get<QComboBox>("QuickPSI3"), controls.Get<QComboBox>("QuickPSI4")};
    MainStatsPic = controls.Get<QFrame>("MainStatsPic");
    MainView = controls.Get<MapView>("MapView");
    MainViewShp = controls.Get<QWidget>("MainViewShp");
    MainViewLbl = controls.Get<QLabel>("MainViewLbl");

    RecTxt = controls.Get<QTextEdit>("RecTxt");
    // The chat history takes the keyboard only when clicked, so the input line keeps it otherwise.
    RecTxt->setFocusPolicy(Qt::ClickFocus);
    // Past ChatBoxMaxLines the document drops its oldest blocks, which bounds the history's
    // memory.
    RecTxt->document()->setMaximumBlockCount(ChatBoxMaxLines);

    sndtxt = controls.Get<ChatInputBox>("sndtxt");
    // The filter catches Enter and refuses characters before the box sees them.
    sndtxt->installEventFilter(this);
    connect(sndtxt, &QPlainTextEdit::textChanged, this, [this] {
        // Pasted text obeys the same rule as typed characters; a line break is no chat character either.
        const QString text = sndtxt->text();
        QString clean;
        // Backspace is allowed as a key but is not a character, so it is also removed from pasted
        // text.
        for (const QChar ch : text)
            if (ch.unicode() != 8 && IsAllowedChatChar(ch.unicode()))
                clean.append(ch);
        if (clean != text) {
            // The cursor moves back by the number of characters removed: "ab\ncd" with the cursor
            // at 5 becomes "abcd" with the cursor at 4. std::max keeps it from going below 0.
            const int cursor = sndtxt->cursorPosition() - static_cast<int>(text.size() - clean.size());
            // setText fires textChanged again. That second pass finds clean text and stores it, so
            // this pass returns without storing.
            sndtxt->setText(clean);
            sndtxt->setCursorPosition(std::max(0, cursor));
            return;
        }
        // Stored in wire form, ready for ChatLineCommand.
        chatInputText_ = ToWire(text);
    });
    // Tab moves from the input line to the history.
    setTabOrder(sndtxt, RecTxt);
    sndtxt->setFocus();

    MainTimer = new QTimer(this);
    MainTimer->setObjectName(QStringLiteral("MainTimer"));
    // MainTimer ticks every 250 ms and HexEngineTimer every 1000 ms. Both are started here, but
    // neither is connected to anything here.
    MainTimer->setInterval(250);
    MainTimer->start();
    HexEngineTimer = new QTimer(this);
    HexEngineTimer->setObjectName(QStringLiteral("HexEngineTimer"));
    HexEngineTimer->setInterval(1000);
    HexEngineTimer->start();

    MakeMenu();
    // With a fixed size constraint the window follows its central widget's size and cannot be
    // resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmMain::MakeMenu()
{
    menuBar()->setFont(Font({9}));
    ViewMnu = menuBar()->addMenu(QStringLiteral("View"));
    ViewMnu->setObjectName(QStringLiteral("ViewMnu"));
    StatMnu = ViewMnu->addAction(QStringLiteral("S&tats"));
    StatMnu->setObjectName(QStringLiteral("StatMnu"));
    StatMnu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // Send drops the command when there is no connection.
    connect(StatMnu, &QAction::triggered, this, [this] { Send(StatsCommand()); });
    ViewMnu->addSeparator();
    WhoMnu = ViewMnu->addAction(QStringLiteral("&Who's Online"));
    WhoMnu->setObjectName(QStringLiteral("WhoMnu"));
    WhoMnu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(WhoMnu, &QAction::triggered, this, [this] { Send(WhoCommand()); });
    MOTDMnu = ViewMnu->addAction(QStringLiteral("MOTD"));
    MOTDMnu->setObjectName(QStringLiteral("MOTDMnu"));
    connect(MOTDMnu, &QAction::triggered, this, [this] {
        // Each callback is optional; an unset one makes its menu item do nothing.
        if (onMotdMenu)
            onMotdMenu();
    });
    ScreenshotMnu = ViewMnu->addAction(QStringLiteral("Screenshot"));
    ScreenshotMnu->setObjectName(QStringLiteral("ScreenshotMnu"));
    ScreenshotMnu->setShortcut(QKeySequence(Qt::Key_F12));
    connect(ScreenshotMnu, &QAction::triggered, this, [this] { TakeScreenshot(); });

    OptionsMnu = menuBar()->addMenu(QStringLiteral("Options"));
    OptionsMnu->setObjectName(QStringLiteral("OptionsMnu"));
    SoundMnu = OptionsMnu->addAction(QStringLiteral("Sound"));
    SoundMnu->setObjectName(QStringLiteral("SoundMnu"));
    connect(SoundMnu, &QAction::triggered, this, [this] {
        if (onSoundMenu)
            onSoundMenu();
    });
    OptionsDlgMnu = OptionsMnu->addAction(QStringLiteral("Options..."));
    OptionsDlgMnu->setObjectName(QStringLiteral("OptionsDlgMnu"));
    connect(OptionsDlgMnu, &QAction::triggered, this, [this] {
        if (onOptionsMenu)
            onOptionsMenu();
    });

    AboutMnu = menuBar()->addAction(QStringLiteral("About"));
    AboutMnu->setObjectName(QStringLiteral("AboutMnu"));
    connect(AboutMnu, &QAction::triggered, this, [this] {
        if (onAboutMenu)
            onAboutMenu();
    });
}

// Exactly one of the four is visible. A frame that is not one of them hides all four.
void FrmMain::SetPanelVisibility(const QFrame* shown)
{
    for (QFrame* panel : {InvPic, StatsPic, EquipPic, PSIPic})
        panel->setVisible(panel == shown);
}

void FrmMain::ShowInventoryPanel()
{
    SetPanelVisibility(InvPic);
}

void FrmMain::ShowEquipmentPanel()
{
    SetPanelVisibility(EquipPic);
    // The callback runs after the panel is shown, so its handler can refresh what the player now
    // sees.
    if (onEquipmentPanelShown)
        onEquipmentPanelShown();
}

void FrmMain::ShowPsionicsPanel()
{
    SetPanelVisibility(PSIPic);
}

void FrmMain::ShowStatisticsPanel()
{
    SetPanelVisibility(StatsPic);
    if (onStatisticsPanelShown)
        onStatisticsPanelShown();
}

void FrmMain::SetFrontDialog(FrontDialog which, std::function<QWidget*()> window)
{
    // One getter per FrontDialog value; setting the same value again replaces the earlier getter.
    frontDialogs_[static_cast<std::size_t>(which)] = std::move(window);
}

void FrmMain::KeepDialogsInFront()
{
    // The getters are called on every activation, so a dialog created or destroyed later is
    // handled. Null or hidden dialogs are skipped.
    for (const auto& getter : frontDialogs_) {
        QWidget* dialog = getter ? getter() : nullptr;
        if (dialog == nullptr || !dialog->isVisible())
            continue;
        dialog->raise();
        dialog->activateWindow();
    }
}

void FrmMain::SetMapName(const std::string& name)
{
    MapLbl->setText(FromWire(name));
}

void FrmMain::Send(const std::string& message)
{
    // Without a connection the message is dropped.
    if (context_.connection != nullptr)
        SendData(*context_.connection, message);
}

void FrmMain::SendChatInput()
{
    // The FPS command is answered locally and never sent. Without a framesPerSecond callback it
    // reports 0.
    if (IsLocalFpsCommand(chatInputText_)) {
        const int fps = context_.framesPerSecond ? context_.framesPerSecond() : 0;
        AddChatLine("Current FPS: " + std::to_string(fps), 180, 180, 0, true);
    } else if (!chatInputText_.empty()) {
        Send(ChatLineCommand(chatInputText_));
    }
    // The input is cleared in every case, including an empty line.
    chatInputText_.clear();
    sndtxt->clear();
}

bool FrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        KeepDialogsInFront();
    return QMainWindow::event(event);
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sndtxt) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A press only sets the flag; sending waits for the release. A held key's repeats
            // therefore send one line, and a release whose press went to another widget sends
            // nothing.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                enterPressedInChat_ = true;
                return true;
            }
            // A key with text whose first character is not allowed is swallowed. Keys without
            // text, such as the arrows, pass.
            if (!key->text().isEmpty() && !IsEditingShortcut(key) && !IsAllowedChatChar(key->text().front().unicode()))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
                // std::exchange reads the flag and clears it, so one press sends at most once.
                if (std::exchange(enterPressedInChat_, false))
                    SendChatInput();
                // The release is consumed whether or not anything was sent.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A release after the chat line lost the keyboard goes elsewhere.
            enterPressedInChat_ = false;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMain::closeEvent(QCloseEvent* event)
{
    // onCloseRequest can veto the close; when it is unset, the window closes.
    if (onCloseRequest && !onCloseRequest()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace veyra
