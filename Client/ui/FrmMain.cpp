#include "ui/FrmMain.h"

#include "net/Commands.h"
#include "ui/MapView.h"
#include "ui/WireText.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace veyra {
namespace {

// The window sizes are measured in Arial and MS Sans Serif; Liberation Sans has the same metrics, so every
// caption fits its control.
QFont Font(double pointSize, bool bold, bool italic = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QLabel* PlainLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setFont(font);
    return label;
}

// The white outline of the map view, drawn over the view's edge; clicks pass through it.
class OutlineShape : public QWidget {
public:
    explicit OutlineShape(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::white);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

bool IsEditingShortcut(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Copy) ||
           key->matches(QKeySequence::Cut) || key->matches(QKeySequence::SelectAll) ||
           key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
}

} // namespace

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
    cursor.insertText(QStringLiteral("\n") + line, format);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

bool IsAllowedChatChar(int code)
{
    return code == 8 || (code >= 32 && code <= 125);
}

FrmMain::FrmMain(const FrmMainContext& context, QWidget* parent) : QMainWindow(parent), context_(context)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Veyra"));
    setFont(Font(8.25, true, true));

    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFixedSize(793, 551);
    ClientArea->setAutoFillBackground(true);
    QPalette palette = ClientArea->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    ClientArea->setPalette(palette);
    setCentralWidget(ClientArea);

    // Banner with the map's name.
    MapLblPic = MakePanel("MapLblPic", QRect(8, 4, 225, 40));
    MapLbl = PlainLabel(MapLblPic, "MapLbl", QString(), QRect(8, 8, 209, 23), Font(12, true));
    MapLbl->setAlignment(Qt::AlignCenter);
    MapLbl->setStyleSheet(QStringLiteral("background: black; color: white;"));

    // The four side panels share one place; the inventory panel shows at start.
    InvPic = MakePanel("InvPic", QRect(8, 50, 225, 340));
    EquipPic = MakePanel("EquipPic", QRect(8, 50, 225, 340));
    PSIPic = MakePanel("PSIPic", QRect(8, 50, 225, 340));
    StatsPic = MakePanel("StatsPic", QRect(8, 50, 225, 340));
    MakePanelButtons(InvPic, {&Command10, &Command8, &Command9, &Command17},
                     {"Command10", "Command8", "Command9", "Command17"}, 0);
    MakePanelButtons(StatsPic, {&Command12, &Command11, &Command13, &Command18},
                     {"Command12", "Command11", "Command13", "Command18"}, 1);
    MakePanelButtons(EquipPic, {&Command15, &Command16, &Command14, &Command7},
                     {"Command15", "Command16", "Command14", "Command7"}, 2);
    MakePanelButtons(PSIPic, {&Command21, &Command22, &Command20, &Command19},
                     {"Command21", "Command22", "Command20", "Command19"}, 3);
    MakePsionicsPanel();
    EquipPic->hide();
    PSIPic->hide();
    StatsPic->hide();

    MainStatsPic = MakePanel("MainStatsPic", QRect(8, 396, 225, 150));

    // The map view, its outline on top, and the download progress over both.
    MainView = new MapView(ClientArea);
    MainView->setObjectName(QStringLiteral("MapView"));
    MainView->setGeometry(240, 4, 550, 350);
    MainViewShp = new OutlineShape(ClientArea);
    MainViewShp->setObjectName(QStringLiteral("MainViewShp"));
    MainViewShp->setGeometry(240, 4, 550, 350);
    MainViewLbl = PlainLabel(ClientArea, "MainViewLbl", QStringLiteral("Downloading New Map: 0%"),
                             QRect(302, 168, 425, 28), Font(20.25, true));
    MainViewLbl->setAlignment(Qt::AlignCenter);
    MainViewLbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    MainViewLbl->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    MainViewLbl->hide();

    RecTxt = new QTextEdit(ClientArea);
    RecTxt->setObjectName(QStringLiteral("RecTxt"));
    RecTxt->setGeometry(240, 356, 551, 167);
    RecTxt->setFont(Font(9.75, true));
    // Servers colour their lines for the dark window (light grey talk, white notices).
    RecTxt->setStyleSheet(QStringLiteral("QTextEdit { background: black; border: 1px solid #808080; }"));
    RecTxt->setReadOnly(true);
    RecTxt->setAcceptRichText(false);
    RecTxt->setFocusPolicy(Qt::ClickFocus);
    RecTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RecTxt->document()->setMaximumBlockCount(ChatBoxMaxLines);

    sndtxt = new QLineEdit(ClientArea);
    sndtxt->setObjectName(QStringLiteral("sndtxt"));
    sndtxt->setGeometry(240, 526, 551, 20);
    sndtxt->setFont(Font(9.75, true));
    sndtxt->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: white; border: 1px solid #808080; }"));
    sndtxt->installEventFilter(this);
    connect(sndtxt, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Pasted text obeys the same rule as typed characters.
        QString clean;
        for (const QChar ch : text)
            if (ch.unicode() != 8 && IsAllowedChatChar(ch.unicode()))
                clean.append(ch);
        if (clean != text) {
            const int cursor = sndtxt->cursorPosition() - static_cast<int>(text.size() - clean.size());
            sndtxt->setText(clean);
            sndtxt->setCursorPosition(std::max(0, cursor));
            return;
        }
        chatInputText_ = ToWire(text);
    });
    setTabOrder(sndtxt, RecTxt);
    sndtxt->setFocus();

    MainTimer = new QTimer(this);
    MainTimer->setObjectName(QStringLiteral("MainTimer"));
    MainTimer->setInterval(250);
    MainTimer->start();
    HexEngineTimer = new QTimer(this);
    HexEngineTimer->setObjectName(QStringLiteral("HexEngineTimer"));
    HexEngineTimer->setInterval(1000);
    HexEngineTimer->start();

    MakeMenu();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QFrame* FrmMain::MakePanel(const char* name, const QRect& geometry)
{
    // The panels' pictures are artwork the client does not ship yet: a dark face with a teal edge.
    auto* panel = new QFrame(ClientArea);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #0b1820; border: 1px solid #006868; }")
                             .arg(QString::fromLatin1(name)));
    return panel;
}

void FrmMain::MakePanelButtons(QFrame* panel, std::array<QPushButton**, 4> buttons, std::array<const char*, 4> names,
                               int disabled)
{
    static constexpr std::array<const char*, 4> Captions = {"I", "S", "E", "P"};
    static constexpr std::array<int, 4> Lefts = {128, 150, 174, 196};
    static constexpr std::array<const char*, 4> Tips = {"Show your inventory.", "Show your stats.",
                                                        "Show your equipment.", nullptr};
    const std::array<void (FrmMain::*)(), 4> actions = {&FrmMain::ShowInventoryPanel, &FrmMain::ShowStatisticsPanel,
                                                        &FrmMain::ShowEquipmentPanel, &FrmMain::ShowPsionicsPanel};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(Captions[i]), panel);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setGeometry(Lefts[i], 8, 19, 19);
        button->setFont(Font(12, false));
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("QPushButton { background: #008080; color: black; border: 1px solid "
                                             "#00a0a0; padding: 0; } QPushButton:disabled { color: #004848; }"));
        if (Tips[i] != nullptr)
            button->setToolTip(QString::fromLatin1(Tips[i]));
        button->setEnabled(i != disabled);
        connect(button, &QPushButton::clicked, this, actions[i]);
        *buttons[i] = button;
    }
}

void FrmMain::MakePsionicsPanel()
{
    PSILbl = PlainLabel(PSIPic, "PSILbl", QStringLiteral("Psionics"), QRect(2, 4, 117, 24), Font(14.25, true));
    PSILbl->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    PSILst = new QListWidget(PSIPic);
    PSILst->setObjectName(QStringLiteral("PSILst"));
    PSILst->setGeometry(2, 38, 186, 108);
    PSILst->setStyleSheet(QStringLiteral("background: black; color: white;"));
    Command23 = new QPushButton(QStringLiteral("Use"), PSIPic);
    Command23->setObjectName(QStringLiteral("Command23"));
    Command23->setGeometry(94, 170, 45, 21);
    Command26 = new QPushButton(QStringLiteral("View"), PSIPic);
    Command26->setObjectName(QStringLiteral("Command26"));
    Command26->setGeometry(144, 170, 45, 21);
    static constexpr std::array<int, 4> Tops = {238, 262, 288, 314};
    for (int i = 0; i < 4; ++i) {
        auto* list = new QComboBox(PSIPic);
        list->setObjectName(QStringLiteral("QuickPSI%1").arg(i + 1));
        list->setGeometry(12, Tops[static_cast<std::size_t>(i)], 205, 21);
        list->setStyleSheet(QStringLiteral("background: black; color: white;"));
        QuickPSI[static_cast<std::size_t>(i)] = list;
    }
}

void FrmMain::MakeMenu()
{
    menuBar()->setFont(Font(9, false));
    ViewMnu = menuBar()->addMenu(QStringLiteral("View"));
    ViewMnu->setObjectName(QStringLiteral("ViewMnu"));
    StatMnu = ViewMnu->addAction(QStringLiteral("S&tats"));
    StatMnu->setObjectName(QStringLiteral("StatMnu"));
    StatMnu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(StatMnu, &QAction::triggered, this, [this] { Send(StatsCommand()); });
    ViewMnu->addSeparator();
    WhoMnu = ViewMnu->addAction(QStringLiteral("&Who's Online"));
    WhoMnu->setObjectName(QStringLiteral("WhoMnu"));
    WhoMnu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(WhoMnu, &QAction::triggered, this, [this] { Send(WhoCommand()); });
    MOTDMnu = ViewMnu->addAction(QStringLiteral("MOTD"));
    MOTDMnu->setObjectName(QStringLiteral("MOTDMnu"));
    connect(MOTDMnu, &QAction::triggered, this, [this] {
        if (onMotdMenu)
            onMotdMenu();
    });

    OptionsMnu = menuBar()->addMenu(QStringLiteral("Options"));
    OptionsMnu->setObjectName(QStringLiteral("OptionsMnu"));
    SoundMnu = OptionsMnu->addAction(QStringLiteral("Sound"));
    SoundMnu->setObjectName(QStringLiteral("SoundMnu"));
    connect(SoundMnu, &QAction::triggered, this, [this] {
        if (onSoundMenu)
            onSoundMenu();
    });

    AboutMnu = menuBar()->addAction(QStringLiteral("About"));
    AboutMnu->setObjectName(QStringLiteral("AboutMnu"));
    connect(AboutMnu, &QAction::triggered, this, [this] {
        if (onAboutMenu)
            onAboutMenu();
    });
}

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
    frontDialogs_[static_cast<std::size_t>(which)] = std::move(window);
}

void FrmMain::KeepDialogsInFront()
{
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
    if (context_.connection != nullptr)
        SendData(*context_.connection, message);
}

void FrmMain::SendChatInput()
{
    if (IsLocalFpsCommand(chatInputText_)) {
        const int fps = context_.framesPerSecond ? context_.framesPerSecond() : 0;
        AppendChatLine(RecTxt, "Current FPS: " + std::to_string(fps), 180, 180, 0, true);
    } else if (!chatInputText_.empty()) {
        Send(ChatLineCommand(chatInputText_));
    }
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
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return true;
            if (!key->text().isEmpty() && !IsEditingShortcut(key) && !IsAllowedChatChar(key->text().front().unicode()))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
                SendChatInput();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMain::closeEvent(QCloseEvent* event)
{
    if (onCloseRequest && !onCloseRequest()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace veyra
