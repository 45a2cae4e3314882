/*
 * Provides the options dialog: key bindings, interface scale, chat flags, effects volume and quiet
 * in the background, all read from and written to settings.comforts. Key changes work on keys_, a
 * copy built from the stored key texts; captures and presets change only that copy, and ShowKeys
 * redraws the table and note and disables OK while two actions share a key. Accept writes every
 * control back into comforts, saves them to settingsPath_, calls onApplied_ and closes; Cancel
 * only closes, leaving the settings untouched. KeyCaptureBox is a focusable box that reports each
 * pressed key combination, Tab and a lone Alt included, through onKey.
 */
#include "ui/frmOptions.h"

#include "ui/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTableWidget>

namespace veyra {
namespace {

using namespace kit;

constexpr Window OptionsWindowLayout{.name = "frmOptions", .title = "Options", .size = {600, 482}, .font = {9}};

// One row per KeyAction and two columns; ShowKeys fills the cells.
QWidget* MakeKeyTable(QWidget* parent)
{
    auto* table = new QTableWidget(static_cast<int>(KeyActionCount), 2, parent);
    table->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("Key")});
    table->verticalHeader()->hide();
    // Rows as tall as a line of text, so that most actions show without scrolling.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 150);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; new keys come from KeyBox.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// The factory for the Custom "KeyBox" control.
QWidget* MakeKeyBox(QWidget* parent) { return new KeyCaptureBox(parent); }

// Controls naming a parent are placed inside that group box, with rects relative to it.
constexpr Control OptionsControls[] = {
    {.name = "KeysFrame", .kind = Kind::GroupBox, .rect = {8, 6, 300, 438}, .caption = "Keys"},
    {.name = "KeyTable", .kind = Kind::Custom, .rect = {8, 20, 284, 292}, .parent = "KeysFrame", .make = MakeKeyTable},
    {.name = "KeyPrompt", .kind = Kind::Label, .rect = {8, 318, 284, 17},
     .caption = "Choose an action, then press its new key here:", .parent = "KeysFrame"},
    {.name = "KeyBox", .kind = Kind::Custom, .rect = {8, 338, 284, 24},
     .toolTip = "Press the key, with Ctrl, Alt or Shift if you like", .parent = "KeysFrame", .make = MakeKeyBox},
    {.name = "KeyNote", .kind = Kind::Label, .rect = {8, 366, 284, 36}, .style = "color: #B00000;",
     .settings = TopLeft, .parent = "KeysFrame"},
    {.name = "FullKeyboardCmd", .kind = Kind::Button, .rect = {8, 406, 138, 24}, .caption = "Full keyboard",
     .toolTip = "Home, Page Up, Page Down, End, Delete and Insert walk", .parent = "KeysFrame"},
    {.name = "LaptopCmd", .kind = Kind::Button, .rect = {154, 406, 138, 24}, .caption = "Laptop",
     .toolTip = "The arrows walk: Up, Down, Ctrl or Shift with Left and Right", .parent = "KeysFrame"},

    {.name = "ViewFrame", .kind = Kind::GroupBox, .rect = {316, 6, 276, 78}, .caption = "Interface"},
    {.name = "ScalePrompt", .kind = Kind::Label, .rect = {10, 22, 60, 22}, .caption = "Scale:", .parent = "ViewFrame"},
    {.name = "ScaleBox", .kind = Kind::DropDown, .rect = {74, 20, 150, 24}, .parent = "ViewFrame"},
    {.name = "ScaleNote", .kind = Kind::Label, .rect = {10, 50, 256, 20}, .caption = "A new scale shows at the next start.",
     .parent = "ViewFrame"},

    {.name = "ChatFrame", .kind = Kind::GroupBox, .rect = {316, 90, 276, 72}, .caption = "Chat"},
    {.name = "TimestampsChk", .kind = Kind::CheckBox, .rect = {10, 22, 256, 20}, .caption = "Time before each new line",
     .parent = "ChatFrame"},
    {.name = "ChatLogChk", .kind = Kind::CheckBox, .rect = {10, 44, 256, 20}, .caption = "Keep a log in Logs/chat-DATE.txt",
     .parent = "ChatFrame"},

    {.name = "SoundFrame", .kind = Kind::GroupBox, .rect = {316, 168, 276, 78}, .caption = "Sound"},
    {.name = "EffectsPrompt", .kind = Kind::Label, .rect = {10, 22, 50, 20}, .caption = "Effects", .parent = "SoundFrame"},
    {.name = "EffectsBar", .kind = Kind::ScrollBar, .rect = {64, 24, 156, 17}, .parent = "SoundFrame"},
    {.name = "EffectsLbl", .kind = Kind::Label, .rect = {224, 22, 46, 20}, .settings = Right, .parent = "SoundFrame"},
    {.name = "QuietChk", .kind = Kind::CheckBox, .rect = {10, 48, 256, 20}, .caption = "Quiet while the game is in the background",
     .parent = "SoundFrame"},

    {.name = "MouseFrame", .kind = Kind::GroupBox, .rect = {316, 252, 276, 96}, .caption = "Mouse and window"},
    {.name = "MouseNote", .kind = Kind::Label, .rect = {10, 22, 256, 66},
     .caption = "Hold the right mouse button over the map to walk toward the pointer. The main window opens where "
                "it was left.",
     .settings = TopLeft, .parent = "MouseFrame"},

    {.name = "OkCmd", .kind = Kind::Button, .rect = {416, 450, 84, 26}, .caption = "OK", .settings = Default},
    {.name = "CancelCmd", .kind = Kind::Button, .rect = {508, 450, 84, 26}, .caption = "Cancel"},
};

QString ScaleText(int scale)
{
    // Zero is "Automatic"; any other value shows as a percentage, 150 giving "150 %".
    return scale == 0 ? QStringLiteral("Automatic") : QStringLiteral("%1 %").arg(scale);
}

} // namespace

KeyCaptureBox::KeyCaptureBox(QWidget* parent) : QWidget(parent)
{
    // Takes the focus by click or Tab, which it needs to receive key presses.
    setFocusPolicy(Qt::StrongFocus);
    // With the input method off, keys arrive as plain key events with no composition.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool KeyCaptureBox::event(QEvent* event)
{
    // Without this, Tab would move the focus on instead of reaching keyPressEvent.
    if (event->type() == QEvent::KeyPress) {
        // Handled before QWidget::event, which would otherwise spend Tab and Backtab on moving the
        // focus.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override sends keys such as Ctrl combinations here as key presses instead
        // of to application shortcuts.
        event->accept(); // every key is one to bind here, not a shortcut of some menu
        return true;
    }
    return QWidget::event(event);
}

void KeyCaptureBox::keyPressEvent(QKeyEvent* event)
{
    const auto key = static_cast<Qt::Key>(event->key());
    // True only while Alt itself is the last key pressed; any other press clears it, so Alt+X does
    // not also report Alt on release.
    altAlone_ = key == Qt::Key_Alt;
    // Lone modifiers, unknown keys and auto-repeats are never reported; a lone Alt is reported on
    // release instead.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
        key == Qt::Key_AltGr || key == Qt::Key_unknown || event->isAutoRepeat())
        return;
    // Keeps only Shift, Ctrl, Alt and Meta, dropping flags such as the keypad one: Ctrl+Shift+F5
    // gives (Ctrl|Shift, F5).
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (onKey)
        onKey(QKeyCombination(modifiers, key));
}

void KeyCaptureBox::keyReleaseEvent(QKeyEvent* event)
{
    // Alt pressed and released with nothing in between is bound as plain Alt.
    if (event->key() == Qt::Key_Alt && altAlone_ && onKey)
        onKey(QKeyCombination(Qt::Key_Alt));
    altAlone_ = false;
}

void KeyCaptureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    // Drawn as a line edit panel, with a prompt that depends on whether the box has the focus.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     hasFocus() ? QStringLiteral("Press a key...") : QStringLiteral("Click here to press a key"));
}

frmOptions::frmOptions(Settings& settings, std::string settingsPath, std::function<void()> onApplied, QWidget* parent)
    : QWidget(parent, Qt::Dialog), settings_(settings), settingsPath_(std::move(settingsPath)),
      onApplied_(std::move(onApplied)), keys_(KeyBindings::FromTexts(settings.comforts.Keys))
{
    // The dialog is deleted after it closes, whether through OK or Cancel.
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, OptionsWindowLayout);
    const Controls controls = Build(*this, OptionsControls);
    KeyTable = controls.Get<QTableWidget>("KeyTable");
    KeyBox = controls.Get<KeyCaptureBox>("KeyBox");
    KeyNote = controls.Get<QLabel>("KeyNote");
    FullKeyboardCmd = controls.Get<QPushButton>("FullKeyboardCmd");
    LaptopCmd = controls.Get<QPushButton>("LaptopCmd");
    ScaleBox = controls.Get<QComboBox>("ScaleBox");
    TimestampsChk = controls.Get<QCheckBox>("TimestampsChk");
    ChatLogChk = controls.Get<QCheckBox>("ChatLogChk");
    EffectsBar = controls.Get<QScrollBar>("EffectsBar");
    EffectsLbl = controls.Get<QLabel>("EffectsLbl");
    QuietChk = controls.Get<QCheckBox>("QuietChk");
    OkCmd = controls.Get<QPushButton>("OkCmd");
    CancelCmd = controls.Get<QPushButton>("CancelCmd");

    const Comforts& comforts = settings_.comforts;
    // Each item holds its scale as data; a stored scale missing from the list leaves the first
    // item current.
    for (const int scale : InterfaceScales) {
        ScaleBox->addItem(ScaleText(scale), scale);
        if (scale == comforts.Scale)
            ScaleBox->setCurrentIndex(ScaleBox->count() - 1);
    }
    TimestampsChk->setChecked(comforts.ChatTimestamps);
    ChatLogChk->setChecked(comforts.ChatLog);
    EffectsBar->setRange(0, 100);
    EffectsBar->setPageStep(10);
    // Set before the valueChanged connection, so loading does not count as a move.
    EffectsBar->setValue(comforts.EffectsVolume);
    // Shows the stored value: a stored 150 puts the bar at 100 while the label still reads "150
    // %".
    EffectsLbl->setText(QStringLiteral("%1 %").arg(comforts.EffectsVolume));
    connect(EffectsBar, &QScrollBar::valueChanged, this, [this](int value) {
        EffectsLbl->setText(QStringLiteral("%1 %").arg(value));
        // Only a moved bar is stored in Accept, so an untouched volume keeps its stored value even
        // outside 0 to 100.
        effectsMoved_ = true;
    });
    QuietChk->setChecked(comforts.QuietWhenAway);

    ShowKeys();
    // Rows exist only after ShowKeys, so the first action can be selected as the target of the
    // first key.
    KeyTable->selectRow(0);
    KeyBox->onKey = [this](QKeyCombination key) { SetKeyOfSelected(key); };
    connect(FullKeyboardCmd, &QPushButton::clicked, this, [this] { UsePreset(KeyPreset::FullKeyboard); });
    connect(LaptopCmd, &QPushButton::clicked, this, [this] { UsePreset(KeyPreset::Laptop); });
    connect(OkCmd, &QPushButton::clicked, this, [this] { Accept(); });
    // Cancel closes without writing anything to settings.
    connect(CancelCmd, &QPushButton::clicked, this, &QWidget::close);
    CentreOver(*this, parent);
}

void frmOptions::ShowKeys()
{
    // Each conflict is a pair of actions sharing one key, listed as (later, earlier).
    const auto conflicts = keys_.Conflicts();
    for (std::size_t i = 0; i < KeyActionCount; ++i) {
        const auto action = static_cast<KeyAction>(i);
        QString text = KeyText(keys_.Key(action));
        bool conflicting = false;
        // Each pair involving this action adds the other action's label: if A and B share F1, A's
        // cell reads "F1  (also B)", and an action in several pairs gets several suffixes.
        for (const auto& [later, earlier] : conflicts)
            if (later == action || earlier == action) {
                conflicting = true;
                text += QStringLiteral("  (also %1)").arg(KeyActionLabel(later == action ? earlier : later));
            }
        auto* name = new QTableWidgetItem(KeyActionLabel(action));
        auto* key = new QTableWidgetItem(text);
        if (conflicting)
            key->setForeground(QColor(0xB0, 0, 0));
        // setItem replaces the previous items of the row; the table owns the new ones.
        KeyTable->setItem(static_cast<int>(i), 0, name);
        KeyTable->setItem(static_cast<int>(i), 1, key);
    }
    // The refusal note shows unless there is a conflict; then only the first conflict is
    // described.
    QString note = refusal_;
    if (!conflicts.empty()) {
        const auto& [later, earlier] = conflicts.front();
        // %1 is the shared key, %2 the earlier action and %3 the later one.
        note = QStringLiteral("%1 is bound to both %2 and %3: give one of them another key.")
                   .arg(KeyText(keys_.Key(later)), KeyActionLabel(earlier), KeyActionLabel(later));
    }
    KeyNote->setText(note);
    // Bindings that clash are never stored: one of the two actions would be out of reach.
    OkCmd->setEnabled(conflicts.empty());
}

void frmOptions::SetKeyOfSelected(QKeyCombination key)
{
    // Rows follow KeyAction order, so the row number is the action to rebind.
    const int row = KeyTable->currentRow();
    if (row < 0)
        return;
    // An empty reason accepts the key; otherwise the binding stays as it was and the reason shows
    // under the table.
    refusal_ = RefusalReason(key);
    if (refusal_.isEmpty())
        keys_.SetKey(static_cast<KeyAction>(row), key);
    ShowKeys();
}

void frmOptions::UsePreset(KeyPreset preset)
{
    // Replaces every binding at once, including any that were just changed.
    keys_ = KeyBindings::Preset(preset);
    refusal_.clear();
    ShowKeys();
}

void frmOptions::Accept()
{
    // Repeats the OK button's condition, so clashing bindings are never stored even if this is
    // called directly.
    if (!keys_.Conflicts().empty())
        return;
    Comforts& comforts = settings_.comforts;
    comforts.Keys = keys_.Texts();
    // The scale comes from the item's data, not its text.
    comforts.Scale = ScaleBox->currentData().toInt();
    comforts.ChatTimestamps = TimestampsChk->isChecked();
    comforts.ChatLog = ChatLogChk->isChecked();
    if (effectsMoved_)
        comforts.EffectsVolume = EffectsBar->value();
    comforts.QuietWhenAway = QuietChk->isChecked();
    SaveComforts(comforts, settingsPath_);
    // Called after saving, so the rest of the client sees the new comforts.
    if (onApplied_)
        onApplied_();
    close();
}

} // namespace veyra
