#pragma once
// The inventory panel of the main window: the inventory list, its buttons, the object preview and the
// four quick-use lists. Built into the panel's picture area; the server's slot updates, the keys of the
// main window and the drop-amount dialog go through it.
#include "ui/FrmObj.h"
#include "ui/PlayerUi.h"

#include <QImage>
#include <QObject>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace veyra {

// The 50 x 50 preview area: shows the picture the main loop last drew into it.
class ObjectPreviewArea : public QWidget {
    Q_OBJECT
public:
    explicit ObjectPreviewArea(QWidget* parent = nullptr);
    QImage& Image() { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

class InventoryPanel : public QObject {
    Q_OBJECT
public:
    // invPic: the panel's picture area (225 x 340); mainWindow: where the drop-amount dialog opens.
    InventoryPanel(const PlayerUiContext& context, QWidget* invPic, QWidget* mainWindow);

    // A slot's record has just been written: its label goes to the inventory list and the four quick-use
    // lists (and to the merchant's sell list through WriteSellEntry); selectIt above 0 selects it in the
    // inventory list as a click would.
    void UpdateInventorySlotDisplay(int slot, int selectIt);
    // The quick-use choices the server keeps: slot numbers (0 for none) for QuickUse1 to QuickUse4. Made by
    // the program: nothing is sent back.
    void SetQuickUseChoices(const std::array<int, 4>& choices);

    // Selected position of the inventory list (0-based), -1 when none.
    int SelectedPosition() const;
    // The slot F1 to F4 use: the selected entry of QuickUse<n> (n = 1..4) plus 1, 0 when none.
    int QuickUseSlot(int n) const;

    // Drawn once per frame by the main loop: the preview's Grh at the area's top-left, animating.
    void DrawObjectPreview();

    // Handlers of the controls, public so that the main window's keys and tests can run them.
    void Objlst_Click();
    void Objlst_DblClick();
    void Objlst_RightRelease();
    void Command1_Click(); // Drop (also Ctrl+D)
    void Command2_Click(); // Get (also Ctrl+G)
    void Command3_Click(); // Use
    void Command4_Click(); // move up
    void Command5_Click(); // move down
    void Command6_Click(); // View
    void QuickUse_Click();

    DropDialog& Drop() { return dropDialog_; }

    // Set by the main window: writes a slot's label into the merchant's sell list when that window shows.
    std::function<void(int slot, const std::string& label)> WriteSellEntry;

    QLabel* InvLb = nullptr;
    QListWidget* Objlst = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    ObjectPreviewArea* ObjPic = nullptr;
    std::array<QComboBox*, 4> QuickUse{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const InventorySlot* SelectedSlot() const;

    PlayerUiContext context_;
    QImage previewDrawn_; // the object preview's picture of this frame, before it replaces the shown one
    DropDialog dropDialog_;
};

} // namespace veyra
