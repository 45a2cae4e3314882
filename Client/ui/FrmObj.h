#pragma once
// The drop-amount dialog: asks how many of the selected inventory slot to drop. It reads the inventory
// list's selection when a button is pressed, not when it opened, so a change of selection meanwhile is
// honoured.
#include "net/Connection.h"
#include "world/Player.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace veyra {

// What the dialog reads and sends through; everything outlives the dialog.
struct DropDialogContext {
    Connection* connection = nullptr;
    const UserInventory* inventory = nullptr;
    QListWidget* objlst = nullptr; // the inventory list: its selected row is the slot less 1
    QWidget* mainWindow = nullptr; // the dialog opens at its top-left corner plus (10, 100)
};

class FrmObj : public QWidget {
    Q_OBJECT
public:
    explicit FrmObj(const DropDialogContext& context, QWidget* parent = nullptr);

    void Command1_Click(); // DROP
    void Command2_Click(); // DROP ALL

    bool IsUnloaded() const { return unloaded_; }

    QLineEdit* Numtxt = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The selected slot, or 0 when nothing is selected.
    int SelectedSlot() const;
    void Send(const std::string& message);

    DropDialogContext context_;
    bool unloaded_ = false;
};

// The dialog as the main window sees it: made anew for each opening and gone once closed.
class DropDialog {
public:
    DropDialog() = default;
    explicit DropDialog(const DropDialogContext& context) : context_(context) {}
    void SetContext(const DropDialogContext& context) { context_ = context; }

    void Show();
    // nullptr while the dialog is not open.
    FrmObj* Form() const { return form_.isNull() || form_->IsUnloaded() ? nullptr : form_.data(); }

private:
    DropDialogContext context_;
    QPointer<FrmObj> form_;
};

} // namespace veyra
