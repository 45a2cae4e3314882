// Not a test: pictures of the windows for comparing them with the layout and with earlier pictures.
//
//   ui_screenshots [MS]        shows the connect dialog and the main window side by side for MS
//                              milliseconds (4000), for a screenshot of the screen
//   ui_screenshots --all DIR   writes a picture of every window, and of the main window with each of
//                              its panels, into DIR, each filled with the same made-up contents every
//                              time, so that two sets can be compared pixel by pixel
#include "audio/Audio.h"
#include "shell/Settings.h"
#include "ui/FrmMain.h"
#include "ui/FrmObj.h"
#include "ui/PlayerPanels.h"
#include "ui/frmAbout.h"
#include "ui/frmArena.h"
#include "ui/frmCon.h"
#include "ui/frmMOTD.h"
#include "ui/frmMerchant.h"
#include "ui/frmNewChar.h"
#include "ui/frmOptions.h"
#include "ui/frmSound.h"
#include "ui/frmSplash.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace veyra;

// Shows the window and waits until it is exposed, asks for activation but goes on even if it never
// comes, waits 200 ms more, then grabs the widget's own pixels into folder/name.png. It returns
// false only when exposure times out or the PNG cannot be written, and prints the path on success.
bool Save(QWidget& window, const QString& folder, const char* name)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // Windows that fill themselves when activated (the merchant's sell list) show that state.
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window); // without a window manager it may stay inactive
    // The fixed pause lets queued layout and paint events run first; without it the picture can
    // catch a window that is only partly drawn.
    QTest::qWait(200);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    // QWidget::grab renders the widget itself rather than the screen, so the picture holds no
    // window frame and nothing that overlaps it.
    if (!window.grab().save(path))
        return false;
    std::printf("wrote %s\n", path.toLocal8Bit().constData());
    return true;
}

// Builds one inventory entry from its fields; the calls below pass Equipped as 0 or 1.
InventorySlot Slot(std::int16_t obj, const char* name, std::int16_t amount, std::int32_t value, std::uint8_t type,
                   std::uint8_t equipped)
{
    InventorySlot slot;
    slot.ObjIndex = obj;
    slot.Name = name;
    slot.Amount = amount;
    slot.Value = value;
    slot.ObjType = type;
    slot.Equipped = equipped;
    return slot;
}

// Builds each window in a fixed order with fixed contents, saves it and deletes it before the
// next. Every Save result is folded into ok with &=, so one failed picture does not stop the rest
// but makes the exit code 1.
int WriteAll(const QString& folder)
{
    // The result of mkpath is not checked; a folder that cannot be made shows up as failed saves
    // instead.
    QDir().mkpath(folder);
    // A caret that blinks would make two pictures of the same window differ.
    QApplication::setCursorFlashTime(0);
    bool ok = true;

    // These settings and this protocol context are shared by the connect, new character, arena,
    // sound and options windows, so their pictures all use the same login name and port.
    Settings settings;
    settings.LoginName = "Zed";
    settings.LoginPassword = "secret";
    settings.ServerPort = 7777;
    ProtocolContext protocol;
    protocol.settings = &settings;

    {
        // Each window lives in its own block and is deleted after its picture, so it is gone
        // before the next window is grabbed.
        frmSplash splash(0, 9, 3);
        ok &= Save(splash, folder, "splash");
    }
    {
        auto* con = new frmCon(ConnectDialogContext{&protocol, nullptr, "/dev/null", {}});
        ok &= Save(*con, folder, "connect");
        // Showing Label1 and ServerIPtxt before the second save turns the same dialog into a
        // second file, "connect-host", with the host field visible.
        con->Label1->show();
        con->ServerIPtxt->show();
        ok &= Save(*con, folder, "connect-host");
        delete con;
    }
    {
        auto* newChar = new frmNewChar(NewCharContext{&protocol, nullptr, nullptr, {}});
        newChar->DescTxt->setPlainText(QStringLiteral("A scout from the eastern ridge."));
        ok &= Save(*newChar, folder, "newchar");
        delete newChar;
    }

    // The inventory is indexed from 1 here, which matches the display loop below that runs from 1
    // to MAX_INVENTORY_SLOTS; slots from 8 on keep their default contents.
    Player player;
    UserInventory& inventory = player.Inventory;
    inventory[1] = Slot(11, "Laser Rifle", 1, 250, OBJTYPE_WEAPON, 1);
    inventory[2] = Slot(12, "Stun Baton", 1, 40, OBJTYPE_WEAPON, 0);
    inventory[3] = Slot(21, "Flak Vest", 1, 120, OBJTYPE_ARMOUR, 1);
    inventory[4] = Slot(31, "Deflector", 1, 90, OBJTYPE_SHIELD, 0);
    inventory[5] = Slot(41, "Visor", 1, 60, OBJTYPE_HELM, 1);
    inventory[6] = Slot(51, "Ration Pack", 12, 5, 0, 0);
    inventory[7] = Slot(52, "Medkit", 3, 30, 0, 0);
    PlayerStats& s = player.Stats;
    // The vital values give bars at different fills: HP 90 of 120 is 75%, energy 20 of 80 is 25%,
    // and stamina 100 of 100 is full.
    s.UserMaxHP = 120;
    s.UserHP = 90;
    s.UserMaxEnergy = 80;
    s.UserEnergy = 20;
    s.UserMaxStamina = 100;
    s.UserStamina = 100;
    s.UserCredits = 12345;
    s.UserMainLevel = 7;
    s.UserMainExp = "1520/2400";
    s.UserFightingLevel = 5;
    s.UserFightingExp = "300/800";
    s.UserTechLevel = 3;
    s.UserTechExp = "90/400";
    s.UserPsionicsLevel = 1;
    s.UserPsionicsExp = "0/100";
    s.UserMaxHit = 18;
    s.UserMinHit = 6;
    s.UserDef = 12;
    s.UserStr = 14;
    s.UserDex = 11;
    s.UserFit = 13;
    s.UserMet = 9;
    s.UserLuc = 10;
    s.UserInt = 15;

    Connection connection;
    FrmMain main(FrmMainContext{&connection, [] { return 60; }});
    // A fixed position keeps the window's placement the same from run to run.
    main.move(0, 0);
    PlayerUiContext context;
    context.connection = &connection;
    context.player = &player;
    PlayerPanels panels(main, context, {});
    main.SetMapName("Greenhollow");
    AppendChatLine(main.RecTxt, "Welcome to Veyra!", 0, 200, 255, true);
    AppendChatLine(main.RecTxt, "Mira: Hello, Greenhollow!", 200, 200, 200, false);
    AppendChatLine(main.RecTxt, "You feel stronger.", 255, 0, 0, true);
    main.sndtxt->setText(QStringLiteral("Hi all"));
    // Every slot from 1 to MAX_INVENTORY_SLOTS is redrawn, empty ones included; slot 6, the Ration
    // Pack, is the only one given 1 as the second argument.
    for (int slot = 1; slot <= MAX_INVENTORY_SLOTS; ++slot)
        panels.inventory->UpdateInventorySlotDisplay(slot, slot == 6 ? 1 : 0);
    panels.inventory->SetQuickUseChoices({7, 6, 0, 0});
    panels.vitals->UpdateVitalBars();
    // The same main window is grabbed after each Show*Panel call, so the four files differ only in
    // the panel shown.
    ok &= Save(main, folder, "main-inventory");
    main.ShowStatisticsPanel();
    ok &= Save(main, folder, "main-statistics");
    main.ShowEquipmentPanel();
    ok &= Save(main, folder, "main-equipment");
    main.ShowPsionicsPanel();
    ok &= Save(main, folder, "main-psionics");
    main.ShowInventoryPanel();
    // The download label is shown over the inventory view only for this picture. It is hidden
    // again afterwards, so the dialogs below are made while the main window is back in its panel
    // view.
    main.MainViewLbl->setText(QStringLiteral("Downloading New Map: 42%"));
    main.MainViewLbl->show();
    ok &= Save(main, folder, "main-download");
    main.MainViewLbl->hide();

    {
        auto* drop = new FrmObj(DropDialogContext{&connection, &inventory, panels.inventory->Objlst, &main});
        ok &= Save(*drop, folder, "drop-amount");
        delete drop;
    }
    {
        // The goods table is indexed from 0, while SetBuyEntry takes positions from 1. For
        // example, at i = 0 goods[0] becomes Ration Pack with ObjIndex 51 and price 5, and it is
        // entered as buy entry 1.
        MerchantGoodsTable goods;
        const char* names[] = {"Ration Pack", "Medkit", "Flak Vest", "Stun Baton"};
        const std::int32_t prices[] = {5, 30, 120, 40};
        auto* merchant = new frmMerchant(MerchantContext{&connection, &goods, &inventory, &main});
        for (int i = 0; i < 4; ++i) {
            goods[static_cast<std::size_t>(i)].ObjIndex = static_cast<std::int16_t>(51 + i);
            goods[static_cast<std::size_t>(i)].Name = names[i];
            goods[static_cast<std::size_t>(i)].Value = prices[i];
            goods[static_cast<std::size_t>(i)].Amount = 99;
            merchant->SetBuyEntry(i + 1, names[i]);
        }
        // An explicit title keeps the picture the same regardless of the title the window would
        // otherwise get.
        merchant->setWindowTitle(QStringLiteral("Buy/Sell from Hollis"));
        ok &= Save(*merchant, folder, "merchant");
        delete merchant;
    }
    {
        auto* arena = new frmArena(protocol);
        for (const char* name : {"Mira", "Tovak", "Oren"})
            arena->AddName(name);
        ok &= Save(*arena, folder, "arena");
        delete arena;
    }
    {
        auto* motd = new frmMOTD("\r\nWelcome to Veyra!\r\nThe market opens at dawn.\r\nDuels in the Ashfall ring.");
        ok &= Save(*motd, folder, "motd");
        delete motd;
    }
    {
        auto* about = new frmAbout;
        ok &= Save(*about, folder, "about");
        delete about;
    }
    {
        Audio audio;
        auto* sound = new frmSound(audio, settings, "/dev/null");
        ok &= Save(*sound, folder, "sound");
        // Closing would save the settings; the picture is all that is wanted.
        delete sound;
    }
    {
        // A copy is changed so that the shared settings stay as they are; the picture then shows
        // these two chosen values.
        Settings chosen = settings;
        chosen.comforts.ChatTimestamps = true;
        chosen.comforts.EffectsVolume = 80;
        auto* options = new frmOptions(chosen, "/dev/null", {});
        // Selecting row 5, the sixth row, gives the picture a highlighted row in the key table.
        options->KeyTable->selectRow(5);
        ok &= Save(*options, folder, "options");
        delete options;
    }
    return ok ? 0 : 1;
}

} // namespace

// Exactly two arguments with "--all" first write the picture files. Anything else shows the two
// windows for a while and then quits. For example, "--all" without a folder falls through to the
// second mode, where atoi("--all") gives 0 ms and the application quits almost at once.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--all"))
        return WriteAll(QString::fromLocal8Bit(argv[2]));

    veyra::Settings settings;
    settings.LoginName = "Zed";
    settings.LoginPassword = "secret";
    settings.ServerPort = 7777;
    veyra::ProtocolContext context;
    context.settings = &settings;

    // Deletes itself when closed, as it does in the client.
    auto* con = new veyra::frmCon(veyra::ConnectDialogContext{&context, nullptr, "/dev/null", {}});
    // Fixed positions 300 px apart horizontally, so each screenshot has the same arrangement.
    con->move(10, 10);
    con->show();
    con->Label1->show();
    con->ServerIPtxt->show();

    veyra::FrmMain main(veyra::FrmMainContext{});
    main.move(310, 10);
    // The map name and a chat line contain markup characters, so the screenshot shows how such
    // text is displayed.
    main.SetMapName("Port Veyra <North>");
    veyra::AppendChatLine(main.RecTxt, "Welcome to Veyra!", 0, 200, 255, true);
    veyra::AppendChatLine(main.RecTxt, "Zed: <b>hello</b> there", 0, 0, 0, false);
    veyra::AppendChatLine(main.RecTxt, "You feel stronger.", 255, 0, 0, true);
    veyra::AppendChatLine(main.RecTxt, "Current FPS: 60", 180, 180, 0, true);
    main.show();

    // A non-numeric first argument makes atoi return 0, and the timer then quits on the first pass
    // of the event loop.
    const int ms = argc > 1 ? std::atoi(argv[1]) : 4000;
    QTimer::singleShot(ms, &app, &QApplication::quit);
    return app.exec();
}
