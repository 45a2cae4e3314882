/*
 * Builds the inventory panel's controls into the picture area from a table and wires each one to a
 * handler that turns the list's selection into a server command through context_.Send. List rows
 * are 0-based and slots 1-based, so every command adds 1 to the position.
 * UpdateInventorySlotDisplay writes a slot's label into the list, the four quick-use combos and
 * the optional sell list. SetQuickUseChoices sets the combos without sending anything back.
 * DrawObjectPreview runs each frame: it renders into a spare image and swaps that into the
 * ObjectPreviewArea only when the picture differs.
 */
#include "ui/InventoryPanel.h"

#include "net/Commands.h"
#include "ui/WindowKit.h"
#include "ui/WireText.h"
#include "world/Graphics.h"
#include "world/World.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace veyra {
namespace {

using namespace kit;

constexpr Typeface Small{8.25, true};

// Factory for the table's Custom entry, which the kit calls to make the preview widget.
QWidget* MakePreviewArea(QWidget* parent) { return new ObjectPreviewArea(parent); }

constexpr Control InventoryControls[] = {
    {.name = "InvLb", .kind = Kind::Label, .rect = {2, 4, 117, 19}, .caption = "Inventory", .font = {14.25, true},
     .style = look::WhiteText},
    {.name = "Objlst", .kind = Kind::List, .rect = {2, 38, 186, 108},
     .toolTip = "Double click to use / Right click to view.",
     .font = Small, .style = look::BlackList},
    // Five-character captions on 17-pixel buttons: two lines that read as an arrow.
    {.name = "Command4", .kind = Kind::Button, .rect = {199, 50, 17, 41}, .caption = " /\\ |",
     .toolTip = "Move item up.",
     .font = Small, .settings = NoFocus | TwoLines},
    {.name = "Command5", .kind = Kind::Button, .rect = {200, 102, 17, 41}, .caption = " | \\/",
     .toolTip = "Move item down.",
     .font = Small, .settings = NoFocus | TwoLines},
    {.name = "ObjPic", .kind = Kind::Custom, .rect = {18, 168, 50, 50}, .make = MakePreviewArea},
    {.name = "Command3", .kind = Kind::Button, .rect = {94, 170, 45, 21}, .caption = "Use",
     .toolTip = "Use/Equip current item.",
     .font = Small, .settings = NoFocus},
    {.name = "Command6", .kind = Kind::Button, .rect = {144, 170, 45, 21}, .caption = "View",
     .toolTip = "Get info on current item.", .font = Small, .settings = NoFocus},
    {.name = "Command1", .kind = Kind::Button, .rect = {94, 194, 45, 21}, .caption = "Drop",
     .toolTip = "Drop current item.",
     .font = Small, .settings = NoFocus},
    {.name = "Command2", .kind = Kind::Button, .rect = {144, 192, 45, 21}, .caption = "Get",
     .toolTip = "Get item from ground.",
     .font = Small, .settings = NoFocus},
    {.name = "QuickUse1", .kind = Kind::DropDown, .rect = {12, 238, 205, 21}, .toolTip = "Press F1 to use.",
     .font = Small,
     .style = look::BlackDropDown},
    {.name = "QuickUse2", .kind = Kind::DropDown, .rect = {12, 262, 205, 21}, .toolTip = "Press F2 to use.",
     .font = Small,
     .style = look::BlackDropDown},
    {.name = "QuickUse3", .kind = Kind::DropDown, .rect = {12, 288, 205, 21}, .toolTip = "Press F3 to use.",
     .font = Small,
     .style = look::BlackDropDown},
    {.name = "QuickUse4", .kind = Kind::DropDown, .rect = {12, 314, 205, 21}, .toolTip = "Press F4 to use.",
     .font = Small,
     .style = look::BlackDropDown},
};

} // namespace

// The image starts black, so a paint before the first frame shows black rather than uninitialised
// pixels.
ObjectPreviewArea::ObjectPreviewArea(QWidget* parent) : QWidget(parent), image_(50, 50, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("ObjPic"));
    // paintEvent fills the whole rect, so Qt need not clear behind the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_.fill(Qt::black);
}

void ObjectPreviewArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, image_);
}

// Parenting the panel to invPic destroys it together with the controls it points at.
InventoryPanel::InventoryPanel(const PlayerUiContext& context, QWidget* invPic, QWidget* mainWindow)
    : QObject(invPic), context_(context)
{
    const Controls controls = Build(*invPic, InventoryControls);
    InvLb = controls.Get<QLabel>("InvLb");
    Objlst = controls.Get<QListWidget>("Objlst");
    Command4 = controls.Get<QPushButton>("Command4");
    Command5 = controls.Get<QPushButton>("Command5");
    ObjPic = controls.Get<ObjectPreviewArea>("ObjPic");
    Command3 = controls.Get<QPushButton>("Command3");
    Command6 = controls.Get<QPushButton>("Command6");
    Command1 = controls.Get<QPushButton>("Command1");
    Command2 = controls.Get<QPushButton>("Command2");
    constexpr std::array<const char*, 4> quickNames{"QuickUse1", "QuickUse2", "QuickUse3", "QuickUse4"};
    for (std::size_t n = 0; n < QuickUse.size(); ++n) {
        QComboBox* combo = controls.Get<QComboBox>(quickNames[n]);
        // Every slot fits in the opened popup without scrolling.
        combo->setMaxVisibleItems(MAX_INVENTORY_SLOTS);
        panel::IgnoreWheelWhileClosed(combo);
        QuickUse[n] = combo;
        // Only the player's own choices reach the server; the program's (from "SQO") must not echo.
        connect(combo, &QComboBox::activated, this, [this] { QuickUse_Click(); });
    }

    // The lists hold their 20 entries from the start, so a slot can be written in any order.
    for (int slot = 1; slot <= MAX_INVENTORY_SLOTS; ++slot) {
        // Each list and combo gets one empty entry per slot, so that later item(slot - 1) and
        // setItemText(slot - 1) always find their row.
        Objlst->addItem(QString());
        for (QComboBox* combo : QuickUse)
            combo->addItem(QString());
    }
    // No quick-use choice is shown until the server's choices arrive through SetQuickUseChoices.
    for (QComboBox* combo : QuickUse)
        combo->setCurrentIndex(-1);

    // currentRowChanged covers keyboard moves. itemClicked covers a click on the row that is
    // already current, which would not change the row; a click that changes the row runs
    // Objlst_Click twice.
    connect(Objlst, &QListWidget::currentRowChanged, this, [this] { Objlst_Click(); });
    connect(Objlst, &QListWidget::itemClicked, this, [this] { Objlst_Click(); });
    connect(Objlst, &QListWidget::itemDoubleClicked, this, [this] { Objlst_DblClick(); });
    // Mouse events reach the list's viewport, not the list itself, so the filter goes there.
    Objlst->viewport()->installEventFilter(this);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });

    // With no player the dialog gets a null inventory, and its buttons then send nothing.
    dropDialog_.SetContext({context.connection, context.player != nullptr ? &context.player->Inventory : nullptr,
                            Objlst, mainWindow});
}

int InventoryPanel::SelectedPosition() const
{
    const int row = Objlst->currentRow();
    // Same rule as the dialog's SelectedSlot: a current row counts only while something is
    // selected.
    return row >= 0 && !Objlst->selectedItems().isEmpty() ? row : -1;
}

const InventorySlot* InventoryPanel::SelectedSlot() const
{
    return context_.player != nullptr ? context_.player->Inventory.AtPosition(SelectedPosition()) : nullptr;
}

// Example: QuickUse2 showing index 4 gives slot 5. No choice (index -1) and n outside 1..4 both
// give 0.
int InventoryPanel::QuickUseSlot(int n) const
{
    if (n < 1 || n > 4)
        return 0;
    return QuickUse[static_cast<std::size_t>(n - 1)]->currentIndex() + 1;
}

void InventoryPanel::UpdateInventorySlotDisplay(int slot, int selectIt)
{
    if (!UserInventory::Contains(slot) || context_.player == nullptr)
        return;
    // The label is built once. The lists get its FromWire form, and the sell list gets the raw
    // text.
    const std::string label = SlotLabel(context_.player->Inventory[slot]);
    const QString text = FromWire(label);
    Objlst->item(slot - 1)->setText(text);
    for (QComboBox* combo : QuickUse)
        combo->setItemText(slot - 1, text);
    if (WriteSellEntry)
        WriteSellEntry(slot, label);
    if (selectIt > 0) {
        {
            // The blocker keeps currentRowChanged from firing, so Objlst_Click runs exactly once
            // below, also when the row was already current and no signal would come.
            const QSignalBlocker quiet(Objlst);
            Objlst->setCurrentRow(slot - 1);
        }
        Objlst_Click();
    }
}

void InventoryPanel::SetQuickUseChoices(const std::array<int, 4>& choices)
{
    // A choice of 0 becomes index -1, which clears the combo. setCurrentIndex does not emit
    // activated, so no QuickUse command is sent.
    for (std::size_t n = 0; n < QuickUse.size(); ++n)
        QuickUse[n]->setCurrentIndex(choices[n] - 1);
}

// Sets the player's preview Grh from the slot; the next DrawObjectPreview draws it. A non-null
// slot implies a non-null player.
void InventoryPanel::Objlst_Click()
{
    const InventorySlot* slot = SelectedSlot();
    if (slot == nullptr || context_.world == nullptr)
        return;
    PreviewSlot(context_.player->ObjectPreviewGrh, *slot, context_.world->Grh);
}

void InventoryPanel::Objlst_DblClick()
{
    if (const int p = SelectedPosition(); p >= 0)
        context_.Send(UseCommand(p + 1));
}

void InventoryPanel::Objlst_RightRelease()
{
    // View sends the object's ObjIndex, not the slot number.
    if (const InventorySlot* slot = SelectedSlot())
        context_.Send(ViewObjectCommand(slot->ObjIndex));
}

void InventoryPanel::Command1_Click()
{
    if (context_.player == nullptr)
        return;
    const int p = SelectedPosition();
    // DropDecision chooses among nothing, dropping one, and asking. The asking dialog reads the
    // selection again when its button is pressed.
    switch (DropDecision(context_.player->Inventory, p)) {
    case DropStep::Nothing:
        break;
    case DropStep::DropOne:
        context_.Send(DropCommand(p + 1, 1));
        break;
    case DropStep::AskAmount:
        dropDialog_.Show();
        break;
    }
}

void InventoryPanel::Command2_Click()
{
    // Picking up needs no selection.
    context_.Send(GetCommand());
}

void InventoryPanel::Command3_Click()
{
    if (const int p = SelectedPosition(); p >= 0)
        context_.Send(UseCommand(p + 1));
}

void InventoryPanel::Command4_Click()
{
    // CanMoveItem decides whether the selected position may move; the command carries position +
    // 1.
    if (context_.player != nullptr && CanMoveItem(context_.player->Inventory, SelectedPosition()))
        context_.Send(MoveItemUpCommand(SelectedPosition() + 1));
}

void InventoryPanel::Command5_Click()
{
    if (context_.player != nullptr && CanMoveItem(context_.player->Inventory, SelectedPosition()))
        context_.Send(MoveItemDownCommand(SelectedPosition() + 1));
}

void InventoryPanel::Command6_Click()
{
    Objlst_RightRelease();
}

void InventoryPanel::QuickUse_Click()
{
    // All four choices go in one command whichever combo changed, so the server gets the full set
    // each time.
    context_.Send(QuickUseCommand(QuickUseSlot(1), QuickUseSlot(2), QuickUseSlot(3), QuickUseSlot(4)));
}

void InventoryPanel::DrawObjectPreview()
{
    if (context_.player == nullptr)
        return;
    QImage& shown = ObjPic->Image();
    // The spare image follows the shown one's size, so the comparison and the swap below work on
    // equal shapes.
    if (previewDrawn_.size() != shown.size())
        previewDrawn_ = QImage(shown.size(), QImage::Format_RGB32);
    previewDrawn_.fill(Qt::black);
    GrhAnim& preview = context_.player->ObjectPreviewGrh;
    if (preview.GrhIndex > 0 && context_.graphics != nullptr && context_.world != nullptr) {
        // The stride is counted in pixels: RGB32 uses 4 bytes per pixel, so a 50-pixel row of 200
        // bytes gives 50.
        const PixelBuffer buffer{reinterpret_cast<std::uint32_t*>(previewDrawn_.bits()), previewDrawn_.width(),
                                 previewDrawn_.height(), static_cast<int>(previewDrawn_.bytesPerLine() / 4)};
        DrawGrhToDC(*context_.graphics, context_.world->Grh, buffer, preview, 0, 0, false, true);
    }
    // Drawn every frame so that its animation moves on, but repainted only when the picture changed: most
    // frames show the same picture (or none), and each repaint is one more piece of the window to send.
    if (previewDrawn_ == shown)
        return;
    // The shown image takes the new picture, and the old one becomes next frame's spare, so no
    // image is allocated while the size holds.
    shown.swap(previewDrawn_);
    ObjPic->update();
}

// Every right-button press, double click and release on the list's viewport is swallowed, so the
// list never moves its selection on them. Only the release acts, and other events pass on
// unchanged.
bool InventoryPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseButtonRelease;
    if (watched == Objlst->viewport() && mouse && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // A right click views the selected entry; it does not select the entry under the mouse.
        if (type == QEvent::MouseButtonRelease)
            Objlst_RightRelease();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace veyra
