/*
 * Builds the player's panels over the main window's picture areas, gathers them and the window's
 * widgets into one context for the keyboard and mouse input, then hooks the equipment and
 * statistics panels and the drop dialog into the window; the destructor takes those hooks away
 * again.
 */
#include "ui/PlayerPanels.h"

#include "ui/FrmMain.h"
#include "ui/MapView.h"

#include <QFrame>
#include <QLineEdit>

namespace veyra {

PlayerPanels::PlayerPanels(FrmMain& main, const PlayerUiContext& context,
                           std::function<void(int keyCode, bool down)> setMoveKey,
                           std::function<void(std::optional<QPoint> pointer)> setPointerWalk)
    : main_(&main)
{
    inventory = new InventoryPanel(context, main.InvPic, &main);
    equipment = new EquipmentPanel(context, main.EquipPic);
    stats = new StatsPanel(context, main.StatsPic);
    vitals = new VitalsBox(context, main.MainStatsPic);

    // The input context is filled after the panels are built, because it carries the inventory
    // panel.
    MainInputContext inputContext;
    inputContext.player = context;
    inputContext.mainWindow = &main;
    inputContext.clientArea = main.ClientArea;
    inputContext.mapView = main.MainView;
    inputContext.sndtxt = main.sndtxt;
    inputContext.inventory = inventory;
    inputContext.setMoveKey = std::move(setMoveKey);
    inputContext.setPointerWalk = std::move(setPointerWalk);
    input = std::make_unique<MainWindowInput>(inputContext);

    main.onEquipmentPanelShown = [this] { equipment->RefreshEquipmentLists(); };
    main.onStatisticsPanelShown = [this] { stats->Opened(); };
    // The drop dialog's form is looked up each time the window asks for it.
    main.SetFrontDialog(FrontDialog::FrmObj, [this]() -> QWidget* { return inventory->Drop().Form(); });
}

PlayerPanels::~PlayerPanels()
{
    // The hooks point back here; the window may outlive this object.
    if (main_.isNull())
        return;
    main_->onEquipmentPanelShown = nullptr;
    main_->onStatisticsPanelShown = nullptr;
    main_->SetFrontDialog(FrontDialog::FrmObj, nullptr);
}

} // namespace veyra
