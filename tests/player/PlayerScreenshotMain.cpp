// Shows the main window with a filled inventory, the equipment lists or the statistics panel for a
// while, so that a screenshot can be taken under Xvfb (not run by ctest).
//   player_screenshots inventory|equipment|stats [milliseconds]
#include "ui/FrmMain.h"
#include "ui/PlayerPanels.h"
#include "world/Graphics.h"
#include "world/World.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTimer>

#include <cstring>
#include <memory>

using namespace veyra;

// Builds the main window and player panels from a hand-filled Player and runs the event loop for a
// set time; the argument selects which panel is shown.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Any first argument other than "equipment" or "stats" leaves the inventory panel shown.
    const char* panel = argc > 1 ? argv[1] : "inventory";

    auto world = std::make_unique<World>();
    auto graphics = std::make_unique<Graphics>();
    // Graphics are loaded from the game directory given by VEYRA_GAME_DIR, so Grh numbers in the
    // items below refer to its data.
    StartGraphics(*world, *graphics, std::string(VEYRA_GAME_DIR) + "/");

    Connection connection; // not connected: nothing is sent
    Player player;
    struct Item {
        int slot;
        std::int16_t objIndex;
        const char* name;
        std::int16_t amount;
        std::uint8_t kind;
        std::uint8_t equipped;
        std::int16_t grh;
    };
    // Slots 1 to 8; kind 0 marks the consumables, which appear in no equipment list.
    const Item items[] = {
        {1, 11, "Laser Pistol", 1, OBJTYPE_WEAPON, 1, 200}, {2, 12, "Pulse Rifle", 1, OBJTYPE_WEAPON, 0, 201},
        {3, 13, "Padded Vest", 1, OBJTYPE_ARMOUR, 1, 202},  {4, 14, "Force Shield", 1, OBJTYPE_SHIELD, 0, 203},
        {5, 15, "Helmet", 1, OBJTYPE_HELM, 1, 204},          {6, 16, "Ration", 12, 0, 0, 205},
        {7, 17, "Stim", 3, 0, 0, 209},                       {8, 18, "Energy Cell", 40, 0, 0, 210},
    };
    for (const Item& item : items) {
        InventorySlot& s = player.Inventory[item.slot];
        s.ObjIndex = item.objIndex;
        s.Name = item.name;
        s.Amount = item.amount;
        s.ObjType = item.kind;
        s.Equipped = item.equipped;
        s.Grh.GrhIndex = item.grh;
    }
    PlayerStats& st = player.Stats;
    // Commas chain the assignments into one statement per line.
    st.UserMaxHP = 120, st.UserHP = 30, st.UserMaxEnergy = 80, st.UserEnergy = 60, st.UserMaxStamina = 50;
    st.UserStamina = 50, st.UserCredits = 1250;
    st.UserMainLevel = 12, st.UserMainExp = "3400/9000", st.UserFightingLevel = 8, st.UserFightingExp = "120/800";
    st.UserTechLevel = 4, st.UserTechExp = "30/200", st.UserPsionicsLevel = 2, st.UserPsionicsExp = "5/90";
    st.UserMaxHit = 14, st.UserMinHit = 6, st.UserDef = 9, st.UserStr = 15, st.UserDex = 12, st.UserFit = 11;
    st.UserMet = 9, st.UserLuc = 7, st.UserInt = 13;

    FrmMain main(FrmMainContext{&connection, {}});
    PlayerPanels panels(main, PlayerUiContext{&connection, &player, world.get(), graphics.get()}, {});
    main.SetMapName("Port Veyra");
    AppendChatLine(main.RecTxt, "Welcome to Veyra!", 0, 200, 255, true);
    // Every slot is redrawn; the 1 for slot 7 selects it as a click would, so the preview shows
    // that item.
    for (int slot = 1; slot <= MAX_INVENTORY_SLOTS; ++slot)
        panels.inventory->UpdateInventorySlotDisplay(slot, slot == 7 ? 1 : 0);
    // Quick-use combos 1, 2 and 4 get slots 7, 6 and 8; combo 3 stays empty.
    panels.inventory->SetQuickUseChoices({7, 6, 0, 8});
    panels.vitals->UpdateVitalBars();
    if (std::strcmp(panel, "equipment") == 0)
        main.ShowEquipmentPanel();
    else if (std::strcmp(panel, "stats") == 0)
        main.ShowStatisticsPanel();
    main.move(10, 10);
    main.show();

    QTimer preview;
    QObject::connect(&preview, &QTimer::timeout, [&] { panels.DrawObjectPreview(); });
    // Drawing the preview about every 16 ms keeps animated pictures moving.
    preview.start(16);
    // atoi gives 0 for text that is no number, which quits at the first event loop turn.
    const int ms = argc > 2 ? std::atoi(argv[2]) : 4000;
    QTimer::singleShot(ms, &app, &QApplication::quit);
    const int rc = app.exec();
    // Graphics are released only after the event loop has returned.
    ReleaseGraphics(*graphics);
    return rc;
}
