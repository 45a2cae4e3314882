/*
 * Builds the drop-amount window from a layout table and sends one drop command for the inventory
 * list's selected slot: DROP or Enter sends the typed amount, and DROP ALL sends the slot's whole
 * amount. Either button closes the window, even when nothing was sent. closeEvent marks the form
 * unloaded so DropDialog::Form stops returning it, and WA_DeleteOnClose lets the QPointer in
 * DropDialog become null once Qt deletes it.
 */
#include "ui/FrmObj.h"

#include "net/Commands.h"

#include "ui/WindowKit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace veyra {
namespace {

using namespace kit;

constexpr Window DropWindowLayout{.name = "FrmObj", .title = "How many?", .size = {158, 107}};

// Enter belongs to DROP wherever the focus is, also on the DROP ALL button: the buttons are no default.
constexpr Control DropControls[] = {
    {.name = "Numtxt", .kind = Kind::TextBox, .rect = {60, 14, 45, 27}, .caption = "1", .font = {13.5},
     .style = "QLineEdit { background: black; color: white; }", .settings = Right},
    {.name = "Command1", .kind = Kind::Button, .rect = {12, 52, 137, 21}, .caption = "DROP",
     .toolTip = "Drop Amount Given"},
    {.name = "Command2", .kind = Kind::Button, .rect = {12, 80, 137, 20}, .caption = "DROP ALL",
     .toolTip = "Drops All Selected Objects"},
};

} // namespace

FrmObj::FrmObj(const DropDialogContext& context, QWidget* parent) : QWidget(parent, Qt::Dialog), context_(context)
{
    // Qt deletes the form after it closes, so each opening through DropDialog::Show gets a fresh
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, DropWindowLayout);
    // A dark grey window face; setAutoFillBackground is what makes the palette's Window colour get
    // painted.
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    setPalette(face);
    setAutoFillBackground(true);
    const Controls controls = Build(*this, DropControls);
    Numtxt = controls.Get<QLineEdit>("Numtxt");
    Command1 = controls.Get<QPushButton>("Command1");
    Command2 = controls.Get<QPushButton>("Command2");
    // Every character is let through: the amount is read from the start of the text, and text without a
    // number there is an amount of 0.
    Numtxt->selectAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    // Focus given to the window goes on to the text box.
    setFocusProxy(Numtxt);
}

// List rows are 0-based and slots 1-based: row 0 is slot 1. A current row can exist with nothing
// selected, so both are checked.
int FrmObj::SelectedSlot() const
{
    const QListWidget* list = context_.objlst;
    if (list == nullptr || list->currentRow() < 0 || list->selectedItems().isEmpty())
        return 0;
    const int slot = list->currentRow() + 1;
    return UserInventory::Contains(slot) ? slot : 0;
}

void FrmObj::Send(const std::string& message)
{
    if (context_.connection != nullptr)
        SendData(*context_.connection, message);
}

// The typed text and the slot's Amount both go to DropAmountToSend, which gives the amount sent.
void FrmObj::Command1_Click()
{
    if (const int slot = SelectedSlot(); slot > 0 && context_.inventory != nullptr) {
        const std::string typed = Numtxt->text().toLatin1().toStdString();
        Send(DropCommand(slot, DropAmountToSend(typed, (*context_.inventory)[slot].Amount)));
    }
    close();
}

void FrmObj::Command2_Click()
{
    if (const int slot = SelectedSlot(); slot > 0 && context_.inventory != nullptr)
        Send(DropCommand(slot, static_cast<int>((*context_.inventory)[slot].Amount)));
    close();
}

void FrmObj::keyPressEvent(QKeyEvent* event)
{
    // The text box and the buttons leave Enter to the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Command1_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmObj::closeEvent(QCloseEvent* event)
{
    // This is set before the base handler runs, so Form() returns nullptr at once, while the
    // object may still await deletion.
    unloaded_ = true;
    QWidget::closeEvent(event);
}

void DropDialog::Show()
{
    // An open form is reused rather than made again; it is still moved, raised and focused.
    if (Form() == nullptr)
        form_ = new FrmObj(context_, context_.mainWindow);
    FrmObj* form = form_.data();
    if (context_.mainWindow != nullptr)
        form->move(context_.mainWindow->frameGeometry().topLeft() + QPoint(10, 100));
    form->show();
    form->raise();
    form->activateWindow();
    form->Numtxt->setFocus();
}

} // namespace veyra
