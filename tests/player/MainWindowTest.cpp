// The player's panels and input inside the real main window.
#include "PanelHarness.h"

#include "ui/FrmMain.h"
#include "ui/MapView.h"
#include "ui/PlayerPanels.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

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
                                                [this](int key, bool down) { SetMoveKeyHeld(moveKeys, key, down); });
    }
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
};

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

    main.ShowStatisticsPanel();
    EXPECT_EQ(TakeSent(), (Sent{"RQS"}));
    // The timer runs from the start: its next two ticks come within two seconds and a bit.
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
