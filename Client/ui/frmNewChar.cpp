/*
 * Builds the character creation window: a race list, 44 colour buttons described by ColourButtons,
 * a description box and a walking preview. Clicks edit two values, the body number taken from the
 * chosen list entry and an eight-digit appearance code that each colour button changes one field
 * of. A 50 ms timer redraws the preview from the body's walk Grh and that code. Connect copies
 * body, code and description into the protocol's NewCharacter choice and requests a connection;
 * busy_ ignores further clicks until ResetPointer or close. Closing aborts a pending attempt and,
 * unless connected or the client is ending, brings back the connect dialog.
 */
#include "ui/frmNewChar.h"

#include "net/Handshake.h"
#include "ui/WindowKit.h"
#include "ui/WireText.h"
#include "world/Body.h"
#include "world/Graphics.h"
#include "world/GrhTable.h"
#include "world/World.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

namespace veyra {

// Each entry gives name, left, top, width, field, value and face colour. Every row repeats the
// same eleven values in the same column order, so a column means one colour in all four rows; the
// third column, for example, sets value 6 and shows 0x00C0C0. The rows are 36 pixels apart and the
// constructor makes each button 30 tall.
const std::array<ColourButtonSpec, 44> ColourButtons{{
    // "Hair" row: field 2
    ColourButtonSpec{"Command3", 216, 16, 23, 2, 1, 0xC00000},
    ColourButtonSpec{"Command4", 244, 16, 22, 2, 3, 0x0000C0},
    ColourButtonSpec{"Command39", 272, 16, 22, 2, 6, 0x00C0C0},
    ColourButtonSpec{"Command5", 300, 16, 22, 2, 2, 0x00C000},
    ColourButtonSpec{"Command6", 328, 16, 22, 2, 7, 0xC000C0},
    ColourButtonSpec{"Command14", 356, 16, 22, 2, 8, 0xC0C000},
    ColourButtonSpec{"Command40", 384, 16, 22, 2, 11, 0xFF8000},
    ColourButtonSpec{"Command27", 412, 16, 22, 2, 9, 0x804000},
    ColourButtonSpec{"Command28", 440, 16, 22, 2, 10, 0xFFE0C0},
    ColourButtonSpec{"Command7", 466, 16, 22, 2, 4, 0x808080},
    ColourButtonSpec{"Command29", 494, 16, 22, 2, 5, 0x404040},
    // "Body" row: field 4
    ColourButtonSpec{"Command8", 216, 52, 22, 4, 1, 0xC00000},
    ColourButtonSpec{"Command9", 244, 52, 22, 4, 3, 0x0000C0},
    ColourButtonSpec{"Command42", 272, 52, 22, 4, 6, 0x00C0C0},
    ColourButtonSpec{"Command10", 300, 52, 22, 4, 2, 0x00C000},
    ColourButtonSpec{"Command11", 328, 52, 22, 4, 7, 0xC000C0},
    ColourButtonSpec{"Command13", 356, 52, 22, 4, 8, 0xC0C000},
    ColourButtonSpec{"Command41", 384, 52, 22, 4, 11, 0xFF8000},
    ColourButtonSpec{"Command36", 412, 52, 22, 4, 9, 0x804000},
    ColourButtonSpec{"Command33", 440, 52, 22, 4, 10, 0xFFE0C0},
    ColourButtonSpec{"Command12", 466, 52, 22, 4, 4, 0x808080},
    ColourButtonSpec{"Command30", 494, 52, 22, 4, 5, 0x404040},
    // "Clothes 1" row: field 1
    ColourButtonSpec{"Command15", 216, 88, 22, 1, 1, 0xC00000},
    ColourButtonSpec{"Command17", 244, 88, 22, 1, 3, 0x0000C0},
    ColourButtonSpec{"Command43", 272, 88, 22, 1, 6, 0x00C0C0},
    ColourButtonSpec{"Command19", 300, 88, 22, 1, 2, 0x00C000},
    ColourButtonSpec{"Command21", 328, 88, 22, 1, 7, 0xC000C0},
    ColourButtonSpec{"Command26", 356, 88, 22, 1, 8, 0xC0C000},
    ColourButtonSpec{"Command45", 384, 88, 22, 1, 11, 0xFF8000},
    ColourButtonSpec{"Command37", 412, 88, 22, 1, 9, 0x804000},
    ColourButtonSpec{"Command34", 440, 88, 22, 1, 10, 0xFFE0C0},
    ColourButtonSpec{"Command23", 466, 88, 22, 1, 4, 0x808080},
    ColourButtonSpec{"Command31", 494, 88, 22, 1, 5, 0x404040},
    // "Clothes 2" row: field 3
    ColourButtonSpec{"Command16", 216, 124, 22, 3, 1, 0xC00000},
    ColourButtonSpec{"Command18", 244, 124, 22, 3, 3, 0x0000C0},
    ColourButtonSpec{"Command44", 272, 124, 22, 3, 6, 0x00C0C0},
    ColourButtonSpec{"Command20", 300, 124, 22, 3, 2, 0x00C000},
    ColourButtonSpec{"Command22", 328, 124, 22, 3, 7, 0xC000C0},
    ColourButtonSpec{"Command25", 356, 124, 22, 3, 8, 0xC0C000},
    ColourButtonSpec{"Command46", 384, 124, 22, 3, 11, 0xFF8000},
    ColourButtonSpec{"Command38", 412, 124, 22, 3, 9, 0x804000},
    ColourButtonSpec{"Command35", 440, 124, 22, 3, 10, 0xFFE0C0},
    ColourButtonSpec{"Command24", 466, 124, 23, 3, 4, 0x808080},
    ColourButtonSpec{"Command32", 494, 124, 22, 3, 5, 0x404040},
}};

// "Trrl" is padded with six blanks and "Terran" with one, so that the slashes line up.
const std::array<RaceEntry, 4> RaceEntries{{
    {"Terran / Male", 1},
    {"Terran / Female", 2},
    {"Trrl      / Male", 3},
    {"Trrl      / Female", 4},
}};

// The untouched "00000000" becomes the empty string; any other code is returned unchanged.
std::string AppearanceCodeToSend(const std::string& windowCode)
{
    return windowCode == UntouchedAppearanceCode ? std::string() : windowCode;
}

namespace {

// Both the preview image and Picture1's rect use this size, so the pixmap fills the label exactly.
constexpr int PreviewWidth = 56;
constexpr int PreviewHeight = 146;

using namespace kit;

// The window has a fixed size of 594 by 366; the controls below are placed in that area.
constexpr Window NewCharWindowLayout{.name = "frmNewChar", .title = "Create New Character", .size = {594, 366}};

// The typeface shared by the four row captions and the "Description" caption.
constexpr Typeface Caption{9, true};

// The 44 colour buttons come from ColourButtons, which also holds what each one chooses.
constexpr Control NewCharControls[] = {
    {.name = "Chrlist", .kind = Kind::List, .rect = {8, 40, 105, 108}, .toolTip = "Pick a Race and Gender",
     .font = {8.25, true}, .style = look::FramedList},
    {.name = "Label1", .kind = Kind::Label, .rect = {6, 24, 113, 12}, .caption = "Race   / Gender", .font = {7.5, true},
     .style = look::WhiteText},
    {.name = "Label2", .kind = Kind::Label, .rect = {124, 32, 88, 16}, .caption = "Hair", .font = Caption,
     .style = look::WhiteText},
    {.name = "Label3", .kind = Kind::Label, .rect = {124, 68, 88, 16}, .caption = "Body", .font = Caption,
     .style = look::WhiteText},
    {.name = "Label4", .kind = Kind::Label, .rect = {124, 104, 88, 16}, .caption = "Clothes 1", .font = Caption,
     .style = look::WhiteText},
    {.name = "Label5", .kind = Kind::Label, .rect = {124, 136, 88, 16}, .caption = "Clothes 2", .font = Caption,
     .style = look::WhiteText},
    {.name = "Picture1", .kind = Kind::Label, .rect = {528, 14, PreviewWidth, PreviewHeight},
     .style = "background: black;"},
    {.name = "Label6", .kind = Kind::Label, .rect = {100, 172, 119, 17}, .caption = "Description", .font = Caption,
     .style = look::WhiteText},
    {.name = "DescTxt", .kind = Kind::PlainArea, .rect = {12, 192, 297, 149}, .font = {9},
     .style = "QPlainTextEdit { background: black; color: white; border: 1px solid #606060; }"},
    {.name = "Command1", .kind = Kind::Button, .rect = {320, 322, 137, 41}, .caption = "Connect",
     .toolTip = "Connect to Veyra Server", .font = {12, true}},
    {.name = "Command2", .kind = Kind::Button, .rect = {460, 322, 129, 41}, .caption = "Cancel",
     .toolTip = "Close the Veyra Client", .font = {12, true}},
};

// Printable, and with a one-byte form on the wire.
bool IsTypeableDescriptionChar(QChar c)
{
    const char16_t code = c.unicode();
    // Rejects C0 controls (which includes line breaks and tab), DEL and the C1 control range.
    if (code < 32 || code == 127 || (code >= 0x80 && code <= 0x9F))
        return false;
    // A wire form of "?" is treated as "no one-byte form", so a literal question mark has to be
    // accepted before that test.
    return code == u'?' || ToWire(QString(c)) != "?";
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
frmNewChar::frmNewChar(const NewCharContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context), previewImage_(PreviewWidth, PreviewHeight, QImage::Format_RGB32)
{
    // The widget is deleted after it closes; NewCharWindow holds it through a QPointer, which then
    // turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, NewCharWindowLayout);
    const Controls controls = Build(*this, NewCharControls);
    Chrlist = controls.Get<QListWidget>("Chrlist");
    Label1 = controls.Get<QLabel>("Label1");
    Label2 = controls.Get<QLabel>("Label2");
    Label3 = controls.Get<QLabel>("Label3");
    Label4 = controls.Get<QLabel>("Label4");
    Label5 = controls.Get<QLabel>("Label5");
    Picture1 = controls.Get<QLabel>("Picture1");
    Label6 = controls.Get<QLabel>("Label6");
    DescTxt = controls.Get<QPlainTextEdit>("DescTxt");
    Command1 = controls.Get<QPushButton>("Command1");
    Command2 = controls.Get<QPushButton>("Command2");
    // Each item keeps its body number in Qt::UserRole, which Chrlist_Click reads back.
    for (const RaceEntry& race : RaceEntries) {
        auto* item = new QListWidgetItem(QString::fromLatin1(race.Text), Chrlist);
        item->setData(Qt::UserRole, race.Body);
    }

    // The colour buttons come after the race list in the tab order, before the description.
    QWidget* previous = Chrlist;
    for (std::size_t i = 0; i < ColourButtons.size(); ++i) {
        const ColourButtonSpec& spec = ColourButtons[i];
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(spec.Name));
        // The height is fixed at 30; only left, top and width come from the table.
        button->setGeometry(spec.Left, spec.Top, spec.Width, 30);
        // A colour button never becomes the default button, so Enter elsewhere does not press a
        // colour.
        button->setAutoDefault(false);
        // The face is padded to six hex digits: 0x0000C0 gives "#0000c0", where unpadded it would
        // be "#c0".
        button->setStyleSheet(QStringLiteral("QPushButton { background: #%1; border: 1px solid #202020; }"
                                             "QPushButton:pressed { border: 2px solid white; }")
                                  .arg(spec.Face, 6, 16, QLatin1Char('0')));
        // Field and value are copied into the lambda, so each click passes its own pair to
        // ColourButton_Click.
        connect(button, &QPushButton::clicked, this, [this, field = spec.Field, value = spec.Value] {
            ColourButton_Click(field, value);
        });
        // Index i matches ColourButtons, so ColourButtonWidgets[i] is the button of
        // ColourButtons[i].
        ColourButtonWidgets[i] = button;
        // Chains each button after the previous widget, from the race list through all 44 buttons.
        setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, DescTxt);

    // Tab moves the focus on instead of inserting a tab, which CleanDescription would strip
    // anyway.
    DescTxt->setTabChangesFocus(true);
    // The filter swallows Enter and refuses typing past MaxDescriptionLength; see eventFilter.
    DescTxt->installEventFilter(this);
    // Also catches pasted or dropped text, which the key filter never sees.
    connect(DescTxt, &QPlainTextEdit::textChanged, this, [this] { CleanDescription(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    // Load: body 1, the first entry selected (its click handling runs), the untouched code.
    bodyNumber_ = 1;
    // Connected before setCurrentRow(0), so selecting the first entry runs Chrlist_Click and sets
    // the body and walk Grh.
    connect(Chrlist, &QListWidget::currentRowChanged, this, [this] { Chrlist_Click(); });
    Chrlist->setCurrentRow(0);
    appearanceCode_ = UntouchedAppearanceCode;
    ClearPreview();

    frmTimer = new QTimer(this);
    frmTimer->setObjectName(QStringLiteral("frmTimer"));
    // The preview redraw rate: one frame every 50 ms.
    frmTimer->setInterval(50);
    connect(frmTimer, &QTimer::timeout, this, [this] { frmTimer_Timer(); });
    frmTimer->start();
}

void frmNewChar::Chrlist_Click()
{
    const QListWidgetItem* item = Chrlist->currentItem();
    // Null when no row is current; the previous body number then stays.
    if (item == nullptr)
        return;
    // The UserRole value is a RaceEntry body number, 1 to 4.
    bodyNumber_ = static_cast<std::uint8_t>(item->data(Qt::UserRole).toInt());
    // Without a world the walk index stays 0.
    std::int16_t walk = 0;
    if (context_.world != nullptr)
        walk = context_.world->Bodies.GrhFor(bodyNumber_, "Walk3");
    // The preview starts the new body's walk from its first frame: another body's walk may have fewer
    // frames than the one shown so far.
    if (context_.world != nullptr)
        InitGrhAnim(preview_, context_.world->Grh, walk, preview_.ColourCode, 1);
    else
        preview_.GrhIndex = walk;
    // Blanks the picture until the next timer tick draws the new body.
    ClearPreview();
}

void frmNewChar::ColourButton_Click(int field, int value)
{
    // Replaces one field of the code; the Command4 button, for example, passes field 2 and value
    // 3.
    appearanceCode_ = SetColourCodePart(appearanceCode_, field, static_cast<std::int16_t>(value));
}

void frmNewChar::frmTimer_Timer()
{
    if (context_.world == nullptr)
        return;
    const GrhTable& table = context_.world->Grh;
    // Rebuilt from the window's string on every tick, so a colour click shows at the next tick.
    const ColourCodeText code(appearanceCode_);
    // Re-initialising only on a change keeps the walk running between ticks instead of restarting
    // it every 50 ms.
    if (code != preview_.ColourCode)
        InitGrhAnim(preview_, table, preview_.GrhIndex, code, 1);
    // The animation state above is kept current even when drawing is not yet possible.
    if (context_.graphics == nullptr || !context_.graphics->Started)
        return;
    // Frames of one walk differ in size: each tick starts from the black background, so no part of the
    // previous frame stays behind.
    previewImage_.fill(Qt::black);
    PixelBuffer target;
    // The target points straight into the QImage's pixels; Format_RGB32 stores 32 bits per pixel,
    // matching the uint32_t view.
    target.Pixels = reinterpret_cast<std::uint32_t*>(previewImage_.bits());
    target.Width = previewImage_.width();
    target.Height = previewImage_.height();
    // Stride counts pixels, not bytes: a 56-pixel row of 224 bytes gives 56.
    target.Stride = static_cast<int>(previewImage_.bytesPerLine() / 4);
    DrawGrhToDC(*context_.graphics, table, target, preview_, 0, 50, true, true);
    // The drawn image is converted into a new pixmap for the label on each tick.
    Picture1->setPixmap(QPixmap::fromImage(previewImage_));
}

void frmNewChar::Command1_Click()
{
    // An attempt is already under way; the click is ignored.
    if (busy_)
        return;
    ProtocolContext* protocol = context_.protocol;
    // Both checks are needed: a row can be current while no item is selected, for example after a
    // Ctrl-click deselects it.
    if (Chrlist->currentRow() < 0 || Chrlist->selectedItems().isEmpty()) {
        if (protocol != nullptr && protocol->ui != nullptr)
            protocol->ui->ShowMessageBox(NoCharacterSelectedMessage);
        return;
    }
    // Without every part of the protocol context nothing happens and busy_ stays false, so Connect
    // keeps working.
    if (protocol == nullptr || protocol->protocol == nullptr || protocol->connection == nullptr
        || protocol->settings == nullptr)
        return;
    NewCharacterChoice& choice = protocol->protocol->NewCharacter;
    choice.BodyNumber = bodyNumber_;
    // The window keeps its eight digits, so that a colour chosen after a failed attempt still edits
    // a whole code; only the value sent becomes empty.
    choice.AppearanceCode = AppearanceCodeToSend(appearanceCode_);
    // CleanDescription has kept only characters with a one-byte form, so this conversion loses
    // nothing.
    choice.Description = ToWire(DescTxt->toPlainText());
    // From here until ResetPointer or close, Connect clicks are ignored and the wait cursor shows.
    busy_ = true;
    setCursor(Qt::WaitCursor);
    RequestConnect(*protocol, true);
}

void frmNewChar::Command2_Click() { close(); }

void frmNewChar::ResetPointer()
{
    // Clears the busy state that Command1_Click set; closeEvent calls this too.
    busy_ = false;
    unsetCursor();
}

void frmNewChar::ClearPreview()
{
    previewImage_.fill(Qt::black);
    Picture1->setPixmap(QPixmap::fromImage(previewImage_));
}

void frmNewChar::CleanDescription()
{
    // setPlainText below emits textChanged again; the guard stops that nested call.
    if (cleaning_)
        return;
    const QString text = DescTxt->toPlainText();
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (IsTypeableDescriptionChar(c))
            clean.append(c);
    // Truncation follows filtering, so removed characters do not count toward the limit.
    clean.truncate(MaxDescriptionLength);
    // Leaving unchanged text alone avoids resetting the box, and with it the cursor and undo
    // history, on every keystroke.
    if (clean == text)
        return;
    cleaning_ = true;
    // The old cursor position is clamped to the new length: with "ab\ncd" and the cursor at 5, the
    // clean "abcd" puts it at 4.
    const int position = std::min<int>(DescTxt->textCursor().position(), static_cast<int>(clean.size()));
    DescTxt->setPlainText(clean);
    QTextCursor cursor = DescTxt->textCursor();
    cursor.setPosition(position);
    DescTxt->setTextCursor(cursor);
    cleaning_ = false;
}

bool frmNewChar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DescTxt && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Return and Enter are swallowed on both press and release, so no line break ever enters
        // the box.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
        // A full box takes no further character; editing keys and replacing a selection still work.
        const QString typed = key->text();
        // Keys with no text, such as arrows or Backspace, are not inserts and always pass.
        const bool inserts = !typed.isEmpty() && IsTypeableDescriptionChar(typed.front());
        // With a selection, typing replaces it and the text does not grow, so the key is let
        // through.
        if (inserts && !DescTxt->textCursor().hasSelection()
            && DescTxt->toPlainText().size() >= MaxDescriptionLength)
            return true;
    }
    if (watched == DescTxt && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    // Every other event takes Qt's normal path.
    return QWidget::eventFilter(watched, event);
}

void frmNewChar::paintEvent(QPaintEvent*)
{
    // The background: black, a faint violet glow at the top and a frame around the preview.
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The glow covers the top 170 pixels, which holds the race list, the colour rows and the
    // preview.
    QLinearGradient glow(0, 0, 0, 170);
    glow.setColorAt(0.0, QColor(0x30, 0x1C, 0x48));
    glow.setColorAt(1.0, QColor(0, 0, 0));
    p.fillRect(QRect(0, 0, width(), 170), glow);
    p.setPen(QPen(QColor(0x90, 0x78, 0xC0), 1));
    // The frame sits just outside Picture1, which paints over its own area, so the line stays
    // visible.
    p.drawRect(Picture1->geometry().adjusted(-2, -2, 1, 1));
    // A separator between the colour rows and the "Description" caption at 172.
    p.drawLine(8, 164, width() - 8, 164);
}

void frmNewChar::closeEvent(QCloseEvent* event)
{
    // Marks the form as gone at once, so NewCharWindow::Form and Show treat it as closed before
    // its deletion.
    unloaded_ = true;
    // No more preview draws onto a closing window.
    frmTimer->stop();
    QWidget::closeEvent(event);
    // Closed before the connection was made: back to the connect dialog, unless the client is ending.
    const ProtocolContext* protocol = context_.protocol;
    const bool connected = protocol != nullptr && protocol->connection != nullptr && protocol->connection->Connected;
    // An attempt still under way would make the character the player has just given up.
    if (busy_ && !connected && protocol != nullptr && protocol->connection != nullptr &&
        protocol->connection->Socket != nullptr) {
        protocol->connection->Socket->Abort();
        // No attempt is under way any more, also none the connect dialog began and this window's own
        // replaced: its Connect works again.
        if (protocol->ui != nullptr)
            protocol->ui->ResetConnectPointers();
    }
    // Always clears busy_ and the cursor, whether or not an attempt was aborted.
    ResetPointer();
    // When the running flag is not available, the client counts as running.
    const bool running = protocol == nullptr || protocol->clientRunning == nullptr || *protocol->clientRunning;
    if (!connected && running && context_.showConnectDialog)
        context_.showConnectDialog();
}

void NewCharWindow::Show()
{
    // A new form is made both when the old one was deleted and when it is closed but not yet
    // deleted; each new form starts from body 1 and the untouched code.
    if (form_.isNull() || form_->IsUnloaded())
        form_ = new frmNewChar(context_);
    // Showing, raising and activating bring an existing window to the front as well.
    form_->show();
    form_->raise();
    form_->activateWindow();
}

void NewCharWindow::Unload()
{
    // close() runs closeEvent, which may bring back the connect dialog.
    if (!form_.isNull())
        form_->close();
    // Drops the reference even if the form still awaits deletion.
    form_ = nullptr;
}

void NewCharWindow::ResetPointer()
{
    // Form() is null once the window is closed, so this does nothing then.
    if (frmNewChar* form = Form())
        form->ResetPointer();
}

} // namespace veyra
