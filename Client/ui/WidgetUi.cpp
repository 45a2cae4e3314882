/*
 * Forwards each ClientUi call from the protocol to the one window it concerns, and does nothing
 * when that window's pointer is still nullptr. Message boxes are the exception: they run modally,
 * over whichever window is active or else the visible main window. Text from the wire goes through
 * FromWire before it reaches a widget.
 */
#include "ui/WidgetUi.h"

#include "ui/FrmMain.h"
#include "ui/PlayerPanels.h"
#include "ui/WireText.h"
#include "ui/frmArena.h"
#include "ui/frmCon.h"
#include "ui/frmMOTD.h"
#include "ui/frmMerchant.h"
#include "ui/frmNewChar.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace veyra {

void ShowPlainMessageBox(QWidget* parent, const std::string& text)
{
    // On the heap: a parent closed while the box is open (the connection made meanwhile unloads the
    // dialogs) takes its children along.
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Veyra"), FromWire(text), QMessageBox::Ok, parent);
    // Qt would otherwise guess whether the text is rich text, so server text holding tags could
    // turn into markup; plain text shows every character as sent.
    box->setTextFormat(Qt::PlainText);
    box->exec();
    // If the parent was destroyed during exec(), the box went with it and the QPointer is null by
    // now, so this deletes nullptr, which does nothing.
    delete box.data();
}

void WidgetUi::ShowMessageBox(const std::string& text)
{
    // There is no active window when the client is not in front. The visible main window is then
    // used, and if neither is available the box opens without a parent.
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr && main != nullptr && main->isVisible())
        parent = main;
    ShowPlainMessageBox(parent, text);
}

void WidgetUi::AppendChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                              bool bold)
{
    if (main != nullptr)
        main->AddChatLine(text, red, green, blue, bold);
}

void WidgetUi::SetMapName(const std::string& name)
{
    if (main != nullptr)
        main->SetMapName(name);
}

void WidgetUi::SetDownloadLabelText(const std::string& text)
{
    // The label shows single-byte text decoded as Windows-1252, like every other wire text.
    if (main != nullptr)
        main->MainViewLbl->setText(FromWire(text));
}

void WidgetUi::SetDownloadLabelVisible(bool visible)
{
    if (main != nullptr)
        main->MainViewLbl->setVisible(visible);
}

// The text argument is ignored; Refresh fetches the message itself.
void WidgetUi::SetMotdText(const std::string&)
{
    // The window reads the client's message of the day itself.
    if (motd != nullptr)
        motd->Refresh();
}

void WidgetUi::UnloadConnectDialog()
{
    if (connect != nullptr)
        connect->Unload();
}

void WidgetUi::UnloadNewCharDialog()
{
    if (newChar != nullptr)
        newChar->Unload();
}

// The description is decoded with fromStdString, not FromWire. A description "X" gives the caption
// "Veyra (encrypted, X)".
void WidgetUi::ShowEncryption(const std::string& description)
{
    // The caption is the one place every player sees without changing the main window's layout.
    if (main != nullptr)
        main->setWindowTitle(QStringLiteral("Veyra (encrypted, ") + QString::fromStdString(description) +
                             QStringLiteral(")"));
}

void WidgetUi::ShowMainWindow()
{
    if (main != nullptr)
        main->show();
}

void WidgetUi::ShowMotdWindow()
{
    if (motd != nullptr)
        motd->Show();
}

// On the connect dialog this clears its busy flag and wait cursor, so the player can press Connect
// again.
void WidgetUi::ResetConnectPointers()
{
    if (connect != nullptr)
        connect->ResetPointer();
    if (newChar != nullptr)
        newChar->ResetPointer();
}

void WidgetUi::UpdateInventorySlotDisplay(int slot, int selectIt)
{
    if (player != nullptr)
        player->inventory->UpdateInventorySlotDisplay(slot, selectIt);
}

void WidgetUi::RefreshEquipmentLists()
{
    if (player != nullptr)
        player->equipment->RefreshEquipmentLists();
}

// The four choices are passed on unchanged, in order.
void WidgetUi::SetQuickUseChoices(const std::array<int, 4>& choices)
{
    if (player != nullptr)
        player->inventory->SetQuickUseChoices(choices);
}

void WidgetUi::UpdateVitalBars()
{
    if (player != nullptr)
        player->vitals->UpdateVitalBars();
}

void WidgetUi::OpenMerchant(const std::string& name)
{
    if (merchant != nullptr)
        merchant->OpenMerchant(name);
}

// Every field is forwarded as received; the merchant window does its own decoding.
void WidgetUi::SetMerchantGoods(int entry, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                                std::int32_t price, std::int16_t grh, const std::string& colourCode)
{
    if (merchant != nullptr)
        merchant->SetMerchantGoods(entry, amount, objIndex, name, price, grh, colourCode);
}

void WidgetUi::ShowArena()
{
    if (arena != nullptr)
        arena->Show();
}

void WidgetUi::AddArenaName(const std::string& name)
{
    if (arena != nullptr)
        arena->AddName(name);
}

} // namespace veyra
