// The player's panels and input inside the real main window.
#include "PanelHarness.h"

#include "net/Commands.h"
#include "net/Dispatcher.h"
#include "ui/FrmMain.h"
#include "ui/KeyBindings.h"
#include "ui/MapView.h"
#include "ui/PlayerPanels.h"
#include "ui/WidgetUi.h"
#include "ui/frmArena.h"
#include "ui/frmMerchant.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace veyra::test {
namespace {

using Sent = std::vector<std::string>;

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : main(FrmMainContext{&connection, {}})
    {
        connection.Socket = &socket;
        connection.Connected = true;
        panels = std::make_unique<PlayerPanels>(main, PlayerUiContext{&connection, &player, world.get(), nullptr},
                                                [this](int key, bool down) { SetMoveKeyHeld(moveKeys, key, down); },
                                                [this](std::optional<QPoint> pointer) {
                                                    moveKeys.PointerHeld = pointer.has_value();
                                                    moveKeys.PointerX = pointer.value_or(QPoint()).x();
                                                    moveKeys.PointerY = pointer.value_or(QPoint()).y();
                                                });
        // The server's side, wired as the client wires it.
        protocolContext.connection = &connection;
        protocolContext.protocol = &protocol;
        protocolContext.ui = &ui;
        protocolContext.world = world.get();
        protocolContext.player = &player;
        ui.main = &main;
        ui.player = panels.get();
        ui.merchant = &merchant;
        ui.arena = &arena;
        panels->inventory->WriteSellEntry = [this](int slot, const std::string& label) {
            merchant.UpdateSellEntry(slot, label);
        };
    }
    ~MainWindowTest() override
    {
        merchant.Unload();
        arena.Unload();
    }
    void Dispatch(std::string_view message) { DispatchServerMessage(protocolContext, message); }
    void SetUp() override
    {
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    void TearDown() override
    {
        if (FrmObj* form = panels->inventory->Drop().Form())
            form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Sent TakeSent()
    {
        QCoreApplication::processEvents();
        return std::exchange(socket.sent, {});
    }

    RecordingSocket socket;
    Connection connection;
    Player player;
    std::unique_ptr<World> world = std::make_unique<World>();
    MoveKeyState moveKeys;
    FrmMain main;
    std::unique_ptr<PlayerPanels> panels;
    ProtocolState protocol;
    ProtocolContext protocolContext;
    WidgetUi ui;
    MerchantWindow merchant{connection, player.Inventory, &main};
    ArenaWindow arena{protocolContext, &main};
};

TEST_F(MainWindowTest, ServerMessagesFillTheInventoryAndQuickUseLists)
{
    Dispatch("SIS4,1234,Rifle,5,250,1,0,201,,1");
    InventoryPanel& inv = *panels->inventory;
    EXPECT_EQ(inv.Objlst->item(3)->text(), QStringLiteral("(5) Rifle"));
    for (QComboBox* quick : inv.QuickUse)
        EXPECT_EQ(quick->itemText(3), QStringLiteral("(5) Rifle"));
    EXPECT_EQ(inv.SelectedPosition(), 3);
    EXPECT_EQ(player.ObjectPreviewGrh.GrhIndex, 201);
    Dispatch("SIS4,1234,Rifle,0,250,1,0,201,,0");
    EXPECT_EQ(inv.Objlst->item(3)->text(), QStringLiteral("Rifle"));

    QTest::mouseClick(inv.Command6, Qt::LeftButton);
    EXPECT_EQ(TakeSent(), (Sent{"VOB1234"}));

    // The server's choices select without a word back.
    Dispatch("SIS7,88,Stim,3,10,0,0,209,,0");
    Dispatch("SQO3,0,0,7");
    EXPECT_EQ(inv.QuickUse[0]->currentIndex(), 2);
    EXPECT_EQ(inv.QuickUse[1]->currentIndex(), -1);
    EXPECT_EQ(inv.QuickUse[2]->currentIndex(), -1);
    EXPECT_EQ(inv.QuickUse[3]->currentIndex(), 6);
    EXPECT_TRUE(TakeSent().empty());
    QTest::keyClick(inv.Objlst, Qt::Key_F4);
    EXPECT_EQ(TakeSent(), (Sent{"USE7"}));
}

TEST_F(MainWindowTest, ServerMessagesRebuildEquipmentAndDrawTheVitals)
{
    Dispatch("SIS2,20,Pistol,1,5,1,0,200,,0");
    Dispatch("SIS7,21,Laser,1,5,1,1,200,,0");
    Dispatch("SIS4,22,Deflector,1,5,3,1,203,,0");
    Dispatch("REB");
    EXPECT_EQ(panels->equipment->WeaponCom->itemText(0), QStringLiteral("Laser"));
    EXPECT_EQ(panels->equipment->WeaponCom->itemData(1).toInt(), 2);
    EXPECT_EQ(panels->equipment->ShieldCom->itemData(0).toInt(), 4);
    EXPECT_TRUE(TakeSent().empty()); // the rebuild's own selections use nothing

    Dispatch("SMS120,30,80,80,50,0,999");
    EXPECT_EQ(panels->vitals->HPSh->width(), 25);
    EXPECT_EQ(panels->vitals->HpLb->toolTip(), QStringLiteral("HP: 30/120"));
    EXPECT_EQ(panels->vitals->EneSh->width(), 100);
    EXPECT_EQ(panels->vitals->CRDLb->text(), QStringLiteral("999"));

    // Attributes wait for the statistics panel's next refresh.
    main.ShowStatisticsPanel();
    Dispatch("SGS14,6,9,15,12,11,9,7,13");
    Dispatch("SLS12,3400/9000,8,120/800,4,30/200,1,5/90");
    EXPECT_EQ(panels->stats->StrLbl->text(), QStringLiteral("0"));
    panels->stats->StatsTimer_Timer();
    EXPECT_EQ(panels->stats->StrLbl->text(), QStringLiteral("15"));
    EXPECT_EQ(panels->stats->LvlLst->count(), 6);
    EXPECT_EQ(panels->stats->MExpLbl->text(), QStringLiteral("3400/9000"));
}

TEST_F(MainWindowTest, ServerOpensAndFillsTheMerchantAndArenaWindows)
{
    Dispatch("SIS1,5,Rope,3,2,0,0,205,,0");
    Dispatch("SBS1,10,77,Stim,45,209,");
    Dispatch("LMSTrader Jo, the Bold");
    frmMerchant* form = merchant.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Buy/Sell from Trader Jo, the Bold"));
    EXPECT_EQ(form->BuyLst->item(0)->text(), QStringLiteral("Stim"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // While it shows, a slot change reaches its sell list too.
    Dispatch("SIS1,5,Rope,2,2,0,1,205,,0");
    EXPECT_EQ(form->SellLst->item(0)->text(), QStringLiteral("(Eqp)(2) Rope"));

    Dispatch("SASZed");
    Dispatch("SASZed");
    Dispatch("LAS");
    ASSERT_NE(arena.Form(), nullptr);
    EXPECT_TRUE(arena.Form()->isVisible());
    EXPECT_EQ(arena.Form()->UserList->count(), 2);
}

TEST_F(MainWindowTest, PanelButtonsRefreshEquipmentAndAskForStatistics)
{
    player.Inventory[5] = InventorySlot{30, "Visor", {}, 1, 10, OBJTYPE_HELM, 1};
    QTest::mouseClick(main.Command9, Qt::LeftButton); // "E" of the inventory panel
    EXPECT_TRUE(main.EquipPic->isVisible());
    EXPECT_EQ(panels->equipment->HelmCom->itemText(0), QStringLiteral("Visor"));
    EXPECT_TRUE(TakeSent().empty());

    player.Stats.UserMainLevel = 7;
    QTest::mouseClick(main.Command16, Qt::LeftButton); // "S" of the equipment panel
    EXPECT_TRUE(main.StatsPic->isVisible());
    EXPECT_EQ(TakeSent(), (Sent{"RQS"}));
    EXPECT_EQ(panels->stats->MlvlLbl->text(), QStringLiteral("7"));
}

TEST_F(MainWindowTest, StatisticsAreAskedForOnceASecondOnlyWhileThePanelShows)
{
    QTest::qWait(1300);
    EXPECT_TRUE(TakeSent().empty());

    // The timer runs from the start, once a second; what a tick does depends on the panel.
    const QTimer* timer = panels->stats->StatsTimer;
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
    main.ShowStatisticsPanel();
    EXPECT_EQ(TakeSent(), (Sent{"RQS"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.sent.size() >= 2; }, 5000));
    EXPECT_EQ(TakeSent(), (Sent{"RQS", "RQS"}));

    main.ShowInventoryPanel();
    QTest::qWait(1300);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(MainWindowTest, KeysAndClicksReachTheirRulesInTheRealWindow)
{
    world->CurrentMap = 3;
    world->UserX = 10;
    world->UserY = 20;
    QTest::mouseClick(main.MainView, Qt::LeftButton, {}, QPoint(276, 151));
    EXPECT_EQ(TakeSent(), (Sent{"LCK10,20"}));
    // Through the outline and the download label, which let clicks pass to the view.
    main.MainViewLbl->show();
    QTest::mouseClick(main.MainView, Qt::LeftButton, {}, QPoint(310, 100));
    EXPECT_EQ(TakeSent(), (Sent{"LCK11,20"}));
    QTest::mouseClick(main.ClientArea, Qt::LeftButton, {}, QPoint(240, 100));
    EXPECT_TRUE(TakeSent().empty());

    panels->inventory->Objlst->setFocus();
    QTest::keyClicks(panels->inventory->Objlst, QStringLiteral("go"));
    EXPECT_TRUE(main.sndtxt->hasFocus());
    EXPECT_EQ(main.sndtxt->text(), QStringLiteral("go"));
    QTest::keyClick(main.sndtxt, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(main.sndtxt, Qt::Key_Alt);
    EXPECT_EQ(main.sndtxt->text(), QStringLiteral("go"));
    EXPECT_EQ(TakeSent(), (Sent{"GET", "ATT"}));

    // The poll's table, in its order Home, Page Up, Page Down, End, Delete, Insert.
    QTest::keyPress(main.sndtxt, Qt::Key_PageUp);
    QTest::keyPress(main.sndtxt, Qt::Key_Insert);
    EXPECT_EQ(moveKeys.Held, (std::array<bool, 6>{false, true, false, false, false, true}));
    QTest::keyRelease(main.sndtxt, Qt::Key_PageUp);
    EXPECT_EQ(moveKeys.Held, (std::array<bool, 6>{false, false, false, false, false, true}));
    QTest::keyRelease(main.sndtxt, Qt::Key_Insert);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(MainWindowTest, DropDialogKeepsTheKeyboardWhileOpen)
{
    player.Inventory[1] = InventorySlot{12, "Ammo", {}, 9, 1, 0, 0};
    panels->inventory->UpdateInventorySlotDisplay(1, 1);
    QTest::keyPress(main.sndtxt, Qt::Key_Home); // held while the dialog takes the keyboard
    QTest::keyClick(panels->inventory->Objlst, Qt::Key_D, Qt::ControlModifier);
    FrmObj* dialog = panels->inventory->Drop().Form();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // Its release will go to the dialog: the user must not walk on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moveKeys.Held[0]; }, 2000));

    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, 2000));
    QTest::mouseClick(dialog->Command2, Qt::LeftButton);
    EXPECT_EQ(TakeSent(), (Sent{"DRP1,9"}));
}

} // namespace
} // namespace veyra::test

namespace veyra::test {
namespace {

// The player's keys in the real window: the laptop's arrows walk and the keys they replaced do not; a
// rebound command key sends its command and the old one types nothing and sends nothing.
TEST_F(MainWindowTest, BoundKeysActAsTheGamesKeysOfTheirActions)
{
    KeyBindings keys = KeyBindings::Preset(KeyPreset::Laptop);
    keys.SetKey(KeyAction::PickUp, QKeyCombination(Qt::CTRL | Qt::Key_P));
    panels->input->SetKeyBindings(keys);

    QTest::keyPress(main.sndtxt, Qt::Key_Up);
    QTest::keyPress(main.sndtxt, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(moveKeys.Held, (std::array<bool, 6>{true, false, false, false, false, true}));
    // Ctrl let go before the arrow: the arrow's release still ends the walk, and does not turn.
    QTest::keyRelease(main.sndtxt, Qt::Key_Left, Qt::NoModifier);
    QTest::keyRelease(main.sndtxt, Qt::Key_Up);
    EXPECT_EQ(moveKeys.Held, (std::array<bool, 6>{}));
    QTest::keyPress(main.sndtxt, Qt::Key_Home);
    QTest::keyRelease(main.sndtxt, Qt::Key_Home);
    EXPECT_EQ(moveKeys.Held, (std::array<bool, 6>{}));
    EXPECT_TRUE(TakeSent().empty());

    QTest::keyClick(main.sndtxt, Qt::Key_Left);
    QTest::keyClick(main.sndtxt, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(main.sndtxt, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(TakeSent(), (Sent{TurnLeftCommand(), "GET"}));
    EXPECT_EQ(main.sndtxt->text(), QString());
}

// The player's settings may name any key for an action, but a key that edits the chat line (paste, cut,
// undo) belongs to typing: pressed while the player types, it must not also act in the world.
TEST_F(MainWindowTest, KeysThatEditTheChatLineAreNeverTheWorldsKeys)
{
    const std::pair<KeyAction, const char*> bindings[] = {
        {KeyAction::PickUp, "Ctrl+V"}, {KeyAction::Attack, "Ctrl+X"}, {KeyAction::Sit, "Ctrl+Z"}};
    std::array<std::string, KeyActionCount> texts;
    for (const auto& [action, text] : bindings)
        texts[static_cast<std::size_t>(action)] = text;
    panels->input->SetKeyBindings(KeyBindings::FromTexts(texts));
    QGuiApplication::clipboard()->setText(QStringLiteral("north gate"));

    for (const auto& [action, text] : bindings) {
        SCOPED_TRACE(text);
        main.sndtxt->setFocus();
        QTest::keyClicks(main.sndtxt, QStringLiteral("meet at "));
        const QKeyCombination key = *ParseKey(QString::fromLatin1(text));
        QTest::keyClick(main.windowHandle(), key.key(), key.keyboardModifiers());
        EXPECT_EQ(TakeSent(), Sent{}) << "the chat line's key also acted in the world";
        main.sndtxt->clear();
    }
}

// The chat box's text can be selected and copied, with the main window's keys in place.
TEST_F(MainWindowTest, SelectedChatTextIsCopiedWithCtrlC)
{
    main.AddChatLine("copy me", 200, 200, 200, false);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(main.RecTxt->viewport(), Qt::LeftButton);
    ASSERT_TRUE(main.RecTxt->hasFocus());
    QTest::keyClick(main.RecTxt, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(main.RecTxt, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), "copy me");
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(main.sndtxt->text(), QString());
}

// Holding the right button over the map view walks toward the pointer; moving it turns the walk, letting
// go ends it, and the left button still only names the cell.
TEST_F(MainWindowTest, TheHeldRightButtonPointsTheWalk)
{
    world->CurrentMap = 3;
    world->UserX = 10;
    world->UserY = 20;
    QTest::mousePress(main.MainView, Qt::RightButton, {}, QPoint(275, 40));
    EXPECT_TRUE(moveKeys.PointerHeld);
    EXPECT_EQ(PointerHeading(*world, moveKeys), HeadingNorth);
    QMouseEvent drag(QEvent::MouseMove, QPointF(275, 300), main.MainView->mapToGlobal(QPointF(275, 300)),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(main.MainView, &drag);
    EXPECT_EQ(PointerHeading(*world, moveKeys), HeadingSouth);
    QTest::mouseRelease(main.MainView, Qt::RightButton, {}, QPoint(275, 300));
    EXPECT_FALSE(moveKeys.PointerHeld);
    EXPECT_EQ(PointerHeading(*world, moveKeys), 0);
    EXPECT_TRUE(TakeSent().empty());
}

// The keys go through the window system's window here, as a real key is routed. A drop-down list or a
// menu that is open takes them: a walking key let go meanwhile must still end the walk.
TEST_F(MainWindowTest, AWalkingKeyLetGoWhileAPopupIsOpenEndsTheWalk)
{
    QWindow* window = main.windowHandle();
    ASSERT_NE(window, nullptr);
    const std::pair<const char*, std::function<void()>> popups[] = {
        {"drop-down list", [&] { panels->inventory->QuickUse[0]->showPopup(); }},
        {"menu", [&] { main.ViewMnu->popup(main.mapToGlobal(QPoint(10, 10))); }},
    };
    for (const auto& [name, open] : popups) {
        SCOPED_TRACE(name);
        main.sndtxt->setFocus();
        QTest::keyPress(window, Qt::Key_Home);
        ASSERT_TRUE(moveKeys.Held[0]);
        open();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
        QTest::keyRelease(window, Qt::Key_Home);
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTest::qWait(50);
        EXPECT_FALSE(moveKeys.Held[0]) << "the user walks on after letting the key go";
        SetMoveKeyHeld(moveKeys, Vk::Home, false);
    }
}

// The attack key's release attacks and is used up; the menu bar must not take the keyboard because of it,
// or the next Down opens a menu that then swallows the walking keys.
TEST_F(MainWindowTest, TheAttackKeyLeavesTheMenuBarAlone)
{
    QWindow* window = main.windowHandle();
    ASSERT_NE(window, nullptr);
    main.sndtxt->setFocus();
    QTest::keyPress(window, Qt::Key_Alt);
    QTest::keyRelease(window, Qt::Key_Alt);
    EXPECT_EQ(TakeSent(), (Sent{"ATT"}));
    EXPECT_FALSE(main.menuBar()->hasFocus()) << "the menu bar took the keyboard";
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Down opened a menu";
    QTest::keyPress(window, Qt::Key_Home);
    EXPECT_TRUE(moveKeys.Held[0]) << "the walking key went to the menu";
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QTest::keyRelease(window, Qt::Key_Home);
    SetMoveKeyHeld(moveKeys, Vk::Home, false);
}

// Enter closes the drop-amount dialog on its press; its release then reaches the main window, whose chat
// line has the keyboard again. A line the player was still typing must not go out because of it.
TEST_F(MainWindowTest, EnterThatDropsDoesNotSendTheHalfTypedChatLine)
{
    player.Inventory[2] = InventorySlot{40, "Ammo", {}, 5, 1, 0, 0};
    panels->inventory->UpdateInventorySlotDisplay(2, 1);
    QWindow* window = main.windowHandle();
    ASSERT_NE(window, nullptr);
    main.sndtxt->setFocus();
    QTest::keyClicks(main.sndtxt, QStringLiteral("anyone need ammo"));
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    FrmObj* dialog = panels->inventory->Drop().Form();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));

    QTest::keyPress(dialog->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(TakeSent(), (Sent{"DRP2,1"}));
    // The window manager hands the keyboard back to the main window before the key is let go.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyRelease(QGuiApplication::focusWindow(), Qt::Key_Return);
    EXPECT_EQ(TakeSent(), Sent{}) << "the chat line went out";
    EXPECT_EQ(main.sndtxt->text(), QStringLiteral("anyone need ammo"));
}

// Alt let go after it was pressed in another window (Alt+F4 on a dialog, Alt+Tab back into the game).
TEST_F(MainWindowTest, AnAltReleaseWithoutItsPressDoesNotAttack)
{
    player.Inventory[2] = InventorySlot{40, "Ammo", {}, 5, 1, 0, 0};
    panels->inventory->UpdateInventorySlotDisplay(2, 1);
    QTest::keyClick(main.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    FrmObj* dialog = panels->inventory->Drop().Form();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyPress(dialog->windowHandle(), Qt::Key_Alt);
    dialog->close();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyRelease(QGuiApplication::focusWindow(), Qt::Key_Alt);
    EXPECT_EQ(TakeSent(), Sent{});
}

} // namespace
} // namespace veyra::test
