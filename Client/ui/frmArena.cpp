/*
 * The arena window lists the duel candidates the server sends and sends a challenge for the
 * selected one. ArenaWindow wraps it: it creates the window on first need, creates a fresh one
 * once the old one is closed, and centres it over its owner when showing it. Closing marks the
 * form unloaded at once, because the widget itself is deleted later.
 */
#include "ui/frmArena.h"

#include "net/Commands.h"
#include "ui/WireText.h"

#include "ui/WindowKit.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>

namespace veyra {
namespace {

using namespace kit;

constexpr Window ArenaWindowLayout{.name = "frmArena", .title = "The Arena", .size = {344, 172}, .black = true};

constexpr Control ArenaControls[] = {
    {.name = "UserList", .kind = Kind::List, .rect = {8, 6, 185, 160}, .font = {8.25, true}, .style = look::FramedList},
    {.name = "Command1", .kind = Kind::Button, .rect = {202, 126, 137, 41}, .caption = "Challenge", .font = {14.25, true}},
};

} // namespace

// Qt::Window makes it a top-level window that still belongs to its parent.
frmArena::frmArena(ProtocolContext& context, QWidget* parent) : QWidget(parent, Qt::Window), context_(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, ArenaWindowLayout);
    const Controls controls = Build(*this, ArenaControls);
    UserList = controls.Get<QListWidget>("UserList");
    Command1 = controls.Get<QPushButton>("Command1");
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmArena::AddName(const std::string& name)
{
    // QListWidgetItem shows its text as it is; server text never becomes markup.
    UserList->addItem(FromWire(name));
}

void frmArena::Command1_Click()
{
    const int row = UserList->currentRow();
    // currentRow can point at a row while nothing is selected, so both checks are needed before a
    // challenge is sent.
    if (row < 0 || UserList->selectedItems().isEmpty()) {
        if (context_.ui != nullptr)
            context_.ui->ShowMessageBox(NoDuelSelectionMessage);
        return;
    }
    if (context_.connection != nullptr)
        SendData(*context_.connection, ChallengeCommand(row + 1));
    close();
}

void frmArena::closeEvent(QCloseEvent* event)
{
    // Deletion after close is deferred, so the QPointer is not yet null; this flag is what tells
    // Load and Form the window is gone.
    unloaded_ = true;
    QWidget::closeEvent(event);
}

frmArena* ArenaWindow::Load()
{
    // A closed form is replaced rather than reused, so the next opening starts with an empty list.
    if (form_.isNull() || form_->IsUnloaded())
        form_ = new frmArena(context_, owner_);
    return form_.data();
}

void ArenaWindow::Show()
{
    frmArena* form = Load();
    // Only a window not yet on screen is centred; one already open keeps its place.
    if (!form->isVisible())
        kit::CentreOver(*form, owner_);
    form->show();
    form->raise();
    form->activateWindow();
}

// Names can arrive before the show message; the window is then loaded hidden and collects them.
void ArenaWindow::AddName(const std::string& name) { Load()->AddName(name); }

void ArenaWindow::Unload()
{
    if (!form_.isNull())
        form_->close();
    // The pointer is dropped even though deletion is pending, so the next Load builds a new
    // window.
    form_ = nullptr;
}

} // namespace veyra
