#include "ui/frmArena.h"

#include "net/Commands.h"
#include "ui/WireText.h"

#include <QCloseEvent>
#include <QFont>
#include <QPalette>
#include <QListWidget>
#include <QPushButton>

namespace veyra {
namespace {

// The windows were laid out for Arial and MS Sans Serif; Liberation Sans has the same metrics.
QFont WindowFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

frmArena::frmArena(ProtocolContext& context, QWidget* parent) : QWidget(parent, Qt::Window), context_(context)
{
    setObjectName(QStringLiteral("frmArena"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("The Arena"));
    setFixedSize(344, 172);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    UserList = new QListWidget(this);
    UserList->setObjectName(QStringLiteral("UserList"));
    UserList->setGeometry(8, 6, 185, 160);
    UserList->setFont(WindowFont(8.25, true));
    UserList->setSelectionMode(QAbstractItemView::SingleSelection);
    UserList->setStyleSheet(QStringLiteral("QListWidget { background: black; color: white; border: 1px solid #606060; }"));

    Command1 = new QPushButton(QStringLiteral("Challenge"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(202, 126, 137, 41);
    Command1->setFont(WindowFont(14.25, true));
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
    unloaded_ = true;
    QWidget::closeEvent(event);
}

frmArena* ArenaWindow::Load()
{
    if (form_.isNull() || form_->IsUnloaded())
        form_ = new frmArena(context_, owner_);
    return form_.data();
}

void ArenaWindow::Show()
{
    frmArena* form = Load();
    form->show();
    form->raise();
    form->activateWindow();
}

void ArenaWindow::AddName(const std::string& name) { Load()->AddName(name); }

void ArenaWindow::Unload()
{
    if (!form_.isNull())
        form_->close();
    form_ = nullptr;
}

} // namespace veyra
