#include "ui/FrmObj.h"

#include "net/Commands.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace veyra {
namespace {

QFont WindowFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                        const QString& toolTip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setToolTip(toolTip);
    // Enter belongs to DROP wherever the focus is, also on the DROP ALL button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

FrmObj::FrmObj(const DropDialogContext& context, QWidget* parent) : QWidget(parent, Qt::Dialog), context_(context)
{
    setObjectName(QStringLiteral("FrmObj"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("How many?"));
    setFixedSize(158, 107);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("FrmObj { background: #303030; }"));

    Numtxt = new QLineEdit(QStringLiteral("1"), this);
    Numtxt->setObjectName(QStringLiteral("Numtxt"));
    Numtxt->setGeometry(60, 14, 45, 27);
    Numtxt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Numtxt->setFont(WindowFont(13.5, false));
    Numtxt->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: white; }"));
    // Every character is let through: the amount is read from the start of the text, and text without a
    // number there is an amount of 0.
    Numtxt->selectAll();

    Command1 = MakeButton(this, "Command1", QStringLiteral("DROP"), QRect(12, 52, 137, 21),
                          QStringLiteral("Drop Amount Given"));
    Command2 = MakeButton(this, "Command2", QStringLiteral("DROP ALL"), QRect(12, 80, 137, 20),
                          QStringLiteral("Drops All Selected Objects"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    setFocusProxy(Numtxt);
}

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
    unloaded_ = true;
    QWidget::closeEvent(event);
}

void DropDialog::Show()
{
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
