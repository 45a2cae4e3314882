#pragma once
// Everything of the player that lives in the main window, built into it in one step: the inventory,
// equipment and statistics panels, the vitals box, the drop-amount dialog and the keyboard and mouse
// input. Hooks itself into the main window's panel switches and its keep-dialogs-in-front rule.
#include "ui/EquipmentPanel.h"
#include "ui/FrmMainKeys.h"
#include "ui/InventoryPanel.h"
#include "ui/PlayerUi.h"
#include "ui/StatsPanel.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

namespace veyra {

class FrmMain;

class PlayerPanels {
public:
    // setMoveKey: the movement keys' held state for the per-frame poll (key code, down); setPointerWalk:
    // where the right button walks to, nothing once it is let go.
    PlayerPanels(FrmMain& main, const PlayerUiContext& context, std::function<void(int keyCode, bool down)> setMoveKey,
                 std::function<void(std::optional<QPoint> pointer)> setPointerWalk = {});
    ~PlayerPanels();
    PlayerPanels(const PlayerPanels&) = delete;
    PlayerPanels& operator=(const PlayerPanels&) = delete;

    // The main loop's object preview, once per drawn frame.
    void DrawObjectPreview() { inventory->DrawObjectPreview(); }

    InventoryPanel* inventory = nullptr;
    EquipmentPanel* equipment = nullptr;
    StatsPanel* stats = nullptr;
    VitalsBox* vitals = nullptr;
    std::unique_ptr<MainWindowInput> input;

private:
    QPointer<FrmMain> main_;
};

} // namespace veyra
