/*
 * Exercises the player panels through a PanelHarness: the inventory list and its four quick-use
 * combos, the drop-amount dialog, map-view clicks, the equipment lists, the vital bars and the
 * statistics panel. Each test fills slots with SetSlot or sets player, stats and world fields
 * directly, then drives widgets with QTest key, mouse and wheel events or calls panel methods. It
 * then checks widget text, the selection and the commands returned by TakeSent. TakeSent is also
 * called only to drop what earlier steps sent, so each check sees just the traffic of the step
 * under test. SetUp must make the window active before any key test runs, and TearDown closes a
 * drop dialog left open.
 */
#include "PanelHarness.h"

#include "ui/FrmObj.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace veyra::test {
namespace {

using Sent = std::vector<std::string>;

class PanelsTest : public ::testing::Test {
protected:
    // Keyboard tests need the main window to hold focus, so the test aborts at once if the window
    // never becomes active instead of failing later on keys that went nowhere.
    void SetUp() override
    {
        h.window.show();
        h.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    }
    void TearDown() override
    {
        // Drop().Form() is null unless the drop-amount dialog is open; a dialog left open by a
        // failed test is closed here, and posted deferred deletions are delivered so it is gone
        // before the harness is torn down.
        if (FrmObj* form = h.inventory->Drop().Form())
            form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Slots are 1-based and list rows 0-based: Select(6) picks row 5, which SelectedPosition then
    // reports as 5.
    void Select(int slot) { h.inventory->Objlst->setCurrentRow(slot - 1); }

    PanelHarness h;
};

TEST_F(PanelsTest, SlotLabelsGoToTheInventoryListAndTheFourQuickUseLists)
{
    struct Case {
        int slot;
        const char* name;
        std::int16_t amount;
        std::uint8_t equipped;
        const char* label;
    };
    // A label is "(Eqp)" when equipped, then "(n) " only for a positive amount, then the name;
    // slot 20 checks the last list row.
    const Case cases[] = {
        {1, "Laser", 3, 1, "(Eqp)(3) Laser"},
        {2, "Laser", 0, 1, "(Eqp)Laser"},
        {4, "Rifle", 5, 0, "(5) Rifle"},
        {20, "Rifle", 0, 0, "Rifle"},
        // Names read as every other window reads server text: 0x80 is the euro sign, not a control code.
        {3, "Caf\xE9 \x80", 2, 0, "(2) Caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        // SetSlot takes slot, name, amount, object index, kind and equipped flag; object index 7
        // keeps every slot non-empty.
        h.SetSlot(c.slot, c.name, c.amount, 7, 0, c.equipped);
        EXPECT_EQ(h.inventory->Objlst->item(c.slot - 1)->text().toStdString(), c.label);
        // All four quick-use combos mirror the inventory list, entry for entry at the same index.
        for (QComboBox* quick : h.inventory->QuickUse)
            EXPECT_EQ(quick->itemText(c.slot - 1).toStdString(), c.label) << quick->objectName().toStdString();
    }
    EXPECT_EQ(h.inventory->Objlst->count(), MAX_INVENTORY_SLOTS);
    // Filling slots never selects a row, and nothing is sent to the server.
    EXPECT_EQ(h.inventory->SelectedPosition(), -1);
    EXPECT_TRUE(h.TakeSent().empty());
}

TEST_F(PanelsTest, SelectingASlotByTheServerActsLikeAClickAndPreviewsItsPicture)
{
    // Reset(30) makes entries up to 30 available in the Grh table; giving entry 30 two frames
    // makes it animated, which is why the preview's Started becomes 1 below.
    h.world->Grh.Reset(30);
    h.world->Grh.Find(30)->NumFrames = 2;
    h.world->Grh.Find(30)->Speed = 4;
    InventorySlot& slot = h.player.Inventory[4];
    slot.Name = "Rifle";
    slot.Amount = 5;
    slot.ObjIndex = 9;
    slot.Grh.GrhIndex = 30;
    // A second argument of 1 selects the row as a click would (slot 4 is position 3) and copies
    // the slot's picture into ObjectPreviewGrh.
    h.inventory->UpdateInventorySlotDisplay(4, 1);
    EXPECT_EQ(h.inventory->SelectedPosition(), 3);
    EXPECT_EQ(h.player.ObjectPreviewGrh.GrhIndex, 30);
    EXPECT_EQ(h.player.ObjectPreviewGrh.Started, 1);

    // The preview keeps the last object clicked, also after that slot changed.
    slot.Grh.GrhIndex = 12;
    // A second argument of 0 only redraws the row; the preview still holds Grh 30 even though the
    // slot now holds 12.
    h.inventory->UpdateInventorySlotDisplay(4, 0);
    EXPECT_EQ(h.player.ObjectPreviewGrh.GrhIndex, 30);
    EXPECT_TRUE(h.TakeSent().empty());
}

TEST_F(PanelsTest, TheObjectPreviewRepaintsOnlyWhenItsPictureChanges)
{
    // The filter only counts paint events and returns false, so the area still paints normally.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    ObjectPreviewArea& area = *h.inventory->ObjPic;
    area.installEventFilter(&counter);
    // Deliver the paints left over from showing the window before counting starts.
    QCoreApplication::processEvents();
    // Nothing to preview: black, as the area already shows.
    counter.paints = 0;
    // With nothing to preview the frame is black, the same as the area's image, so no repaint is
    // scheduled.
    h.inventory->DrawObjectPreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    area.Image().fill(Qt::red); // a picture other than this frame's
    h.inventory->DrawObjectPreview();
    QCoreApplication::processEvents();
    // One repaint once the image differed, and the drawn frame is opaque black.
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(area.Image().pixel(25, 25), 0xFF000000u);
    // Drawing the same frame again three times leaves the paint count at 1.
    for (int frame = 0; frame < 3; ++frame)
        h.inventory->DrawObjectPreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    area.removeEventFilter(&counter);
}

TEST_F(PanelsTest, KeyUpRulesSendTheirCommands)
{
    h.SetSlot(3, "Medkit", 1, 50);
    h.SetSlot(5, "Ammo", 5, 51);
    h.SetSlot(6, "Ghost", 1, 0);
    // Combo index 3 is slot 4, so F2 sends USE4; combo 3 has no choice, so F3 sends USE0.
    h.inventory->QuickUse[1]->setCurrentIndex(3);

    struct Case {
        const char* what;
        int selectedSlot; // 0: none
        std::uint8_t locked;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Sent sent;
        bool dialogOpens = false;
    };
    // A lock blocks get, drop and attack but not sitting, the arrow turns or quick use; Ctrl+D
    // drops an amount of 1 at once, asks about larger amounts and ignores an empty slot.
    const Case cases[] = {
        {"Ctrl+G", 0, 0, Qt::Key_G, Qt::ControlModifier, {"GET"}},
        {"Ctrl+Shift+G", 0, 0, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"G alone", 0, 0, Qt::Key_G, Qt::NoModifier, {}},
        {"Ctrl+D amount 1", 3, 0, Qt::Key_D, Qt::ControlModifier, {"DRP3,1"}},
        {"Ctrl+D amount 5", 5, 0, Qt::Key_D, Qt::ControlModifier, {}, true},
        {"Ctrl+D no selection", 0, 0, Qt::Key_D, Qt::ControlModifier, {}},
        {"Ctrl+D empty slot", 6, 0, Qt::Key_D, Qt::ControlModifier, {}},
        {"Alt", 0, 0, Qt::Key_Alt, Qt::NoModifier, {"ATT"}},
        {"Ctrl+S", 0, 0, Qt::Key_S, Qt::ControlModifier, {"SIT"}},
        {"Right", 0, 0, Qt::Key_Right, Qt::NoModifier, {">"}},
        {"Left", 0, 0, Qt::Key_Left, Qt::NoModifier, {"<"}},
        {"F2 with slot 4 chosen", 0, 0, Qt::Key_F2, Qt::NoModifier, {"USE4"}},
        {"F3 with nothing chosen", 0, 0, Qt::Key_F3, Qt::NoModifier, {"USE0"}},
        {"locked Ctrl+G", 0, 1, Qt::Key_G, Qt::ControlModifier, {}},
        {"locked Ctrl+D", 3, 1, Qt::Key_D, Qt::ControlModifier, {}},
        {"locked Alt", 0, 1, Qt::Key_Alt, Qt::NoModifier, {}},
        {"locked Ctrl+S", 0, 1, Qt::Key_S, Qt::ControlModifier, {"SIT"}},
        {"locked Right", 0, 1, Qt::Key_Right, Qt::NoModifier, {">"}},
        {"locked F1", 0, 1, Qt::Key_F1, Qt::NoModifier, {"USE0"}},
        {"Up arrow", 0, 0, Qt::Key_Up, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        // selectedSlot 0 gives row -1, which clears the selection.
        h.inventory->Objlst->setCurrentRow(c.selectedSlot - 1);
        h.world->UserLocked = c.locked;
        h.TakeSent();
        // keyClick sends both press and release, so rules that act on key up are reached.
        QTest::keyClick(h.inventory->Objlst, c.key, c.modifiers);
        EXPECT_EQ(h.TakeSent(), c.sent) << c.what;
        FrmObj* dialog = h.inventory->Drop().Form();
        EXPECT_EQ(dialog != nullptr, c.dialogOpens) << c.what;
        // The dialog takes focus; closing it, deleting it and reactivating the main window lets
        // the next case's keys reach the list.
        if (dialog != nullptr) {
            dialog->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            h.window.activateWindow();
        }
    }
}

TEST_F(PanelsTest, TypingAnywhereGoesToTheChatLine)
{
    h.SetSlot(1, "Rifle", 1);
    h.SetSlot(2, "Ammo", 2);
    h.inventory->Objlst->setCurrentRow(0);
    h.inventory->Objlst->setFocus();
    ASSERT_TRUE(h.inventory->Objlst->hasFocus());

    // Printable keys pressed in the list move focus to the chat line and land in its text.
    QTest::keyClicks(h.inventory->Objlst, QStringLiteral("hi"));
    EXPECT_TRUE(h.sndtxt->hasFocus());
    EXPECT_EQ(h.sndtxt->text(), QStringLiteral("hi"));
    EXPECT_EQ(h.inventory->SelectedPosition(), 0); // "h" did not search the list
    EXPECT_TRUE(h.TakeSent().empty());
}

TEST_F(PanelsTest, MovementKeysNeverReachTheListsAndFillTheKeyTable)
{
    h.SetSlot(1, "Rifle", 1);
    h.SetSlot(2, "Ammo", 2);
    h.inventory->Objlst->setCurrentRow(0);
    h.inventory->Objlst->setFocus();

    // End is a movement key: pressing it marks it held in moveKeys and moves focus to the chat
    // line without moving the list.
    QTest::keyPress(h.inventory->Objlst, Qt::Key_End);
    EXPECT_TRUE(h.moveKeys[Vk::End]);
    EXPECT_TRUE(h.sndtxt->hasFocus());
    EXPECT_EQ(h.inventory->SelectedPosition(), 0); // End would have jumped to the last entry

    // A held key repeats press and release; only the real release lets it go.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier, QString(), true);
    // The autorepeat flag (last argument true) marks this release as a repeat; it is sent straight
    // to the chat line, where the key now lands.
    QCoreApplication::sendEvent(h.sndtxt, &repeatRelease);
    EXPECT_TRUE(h.moveKeys[Vk::End]);
    QTest::keyRelease(h.sndtxt, Qt::Key_End);
    EXPECT_FALSE(h.moveKeys[Vk::End]);

    // The other movement keys are swallowed too: the selection stays on row 0.
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Delete, Qt::Key_Insert})
        QTest::keyClick(h.inventory->Objlst, key);
    EXPECT_EQ(h.inventory->SelectedPosition(), 0);
    h.sndtxt->setText(QStringLiteral("abc"));
    // With the cursor at 1, a Delete that reached the line edit would remove the "b".
    h.sndtxt->setCursorPosition(1);
    QTest::keyClick(h.sndtxt, Qt::Key_Delete); // walks south-west instead of editing the line
    EXPECT_EQ(h.sndtxt->text(), QStringLiteral("abc"));
    EXPECT_TRUE(h.TakeSent().empty());
}

TEST_F(PanelsTest, LeftClicksOnTheMapViewSendTheCellUnderTheMouse)
{
    // A non-zero map is required; setting it back to 0 below makes the same click send nothing.
    h.world->CurrentMap = 1;
    h.world->UserX = 10;
    h.world->UserY = 20;
    // Window pixel (516, 155) is view pixel (276, 151): the player's own cell.
    QTest::mouseClick(h.mapView, Qt::LeftButton, {}, QPoint(276, 151));
    EXPECT_EQ(h.TakeSent(), (Sent{"LCK10,20"}));
    // View pixel (310, 100) is window pixel (550, 104), which falls one cell east of the player.
    QTest::mouseClick(h.mapView, Qt::LeftButton, {}, QPoint(310, 100));
    EXPECT_EQ(h.TakeSent(), (Sent{"LCK11,20"}));

    // The border lines and everything outside, the right button, and no map: nothing.
    QTest::mouseClick(&h.window, Qt::LeftButton, {}, QPoint(240, 100));
    QTest::mouseClick(&h.window, Qt::LeftButton, {}, QPoint(400, 4));
    QTest::mouseClick(h.mapView, Qt::RightButton, {}, QPoint(276, 151));
    h.world->CurrentMap = 0;
    QTest::mouseClick(h.mapView, Qt::LeftButton, {}, QPoint(276, 151));
    EXPECT_TRUE(h.TakeSent().empty());
}

TEST_F(PanelsTest, InventoryButtonsAndListMouse)
{
    h.SetSlot(6, "Scanner", 2, 1234);
    h.SetSlot(7, "Ghost", 0, 0);
    QListWidget* list = h.inventory->Objlst;

    // Nothing selected: only Get acts.
    for (QPushButton* button : {h.inventory->Command1, h.inventory->Command3, h.inventory->Command4,
                                h.inventory->Command5, h.inventory->Command6, h.inventory->Command2})
        QTest::mouseClick(button, Qt::LeftButton);
    // With nothing selected, a right click on the list sends nothing either, so GET from Command2
    // is the only command.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(h.TakeSent(), (Sent{"GET"}));
    EXPECT_EQ(h.inventory->SelectedPosition(), -1); // a right click does not select

    Select(6);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseClick(h.inventory->Command6, Qt::LeftButton);
    QTest::mouseClick(h.inventory->Command3, Qt::LeftButton);
    QTest::mouseClick(h.inventory->Command4, Qt::LeftButton);
    QTest::mouseClick(h.inventory->Command5, Qt::LeftButton);
    // The right click and Command6 both send VOB with the object index, not the slot; Command3
    // sends USE, and Command4 and Command5 send MIU and MID, each with the slot number.
    EXPECT_EQ(h.TakeSent(), (Sent{"VOB1234", "VOB1234", "USE6", "MIU6", "MID6"}));
    EXPECT_EQ(h.inventory->SelectedPosition(), 5);

    // Scrolled into view so that visualItemRect gives a rectangle inside the viewport to click on.
    list->scrollToItem(list->item(5));
    const QRect entry = list->visualItemRect(list->item(5));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center()); // a double click's first half
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    // The single click and the double click together send USE6 only once.
    EXPECT_EQ(h.TakeSent(), (Sent{"USE6"}));

    // An empty slot is used and viewed (the server refuses) but not moved or dropped.
    Select(7);
    for (QPushButton* button : {h.inventory->Command1, h.inventory->Command4, h.inventory->Command5,
                                h.inventory->Command3, h.inventory->Command6})
        QTest::mouseClick(button, Qt::LeftButton);
    // In button order, Command3 sends USE7 and Command6 sends VOB0; Command1, Command4 and
    // Command5 send nothing and open no dialog.
    EXPECT_EQ(h.TakeSent(), (Sent{"USE7", "VOB0"}));
    EXPECT_EQ(h.inventory->Drop().Form(), nullptr);
}

TEST_F(PanelsTest, QuickUseChoicesOfThePlayerAreSentThoseOfTheServerAreNot)
{
    for (int slot = 1; slot <= 8; ++slot)
        h.SetSlot(slot, "Thing", 1);
    QComboBox* quick2 = h.inventory->QuickUse[1];
    quick2->setFocus();
    // Set in code, before the drained sends, so that the Down key below moves from index 1 to 2.
    h.inventory->QuickUse[1]->setCurrentIndex(1);
    h.TakeSent();
    QTest::keyClick(quick2, Qt::Key_Down); // the player picks the third entry
    EXPECT_EQ(quick2->currentIndex(), 2);
    // Each QUO lists all four combos as slot numbers, index plus one, with 0 where nothing is
    // chosen: combo 2 at index 2 gives "0,3,0,0".
    EXPECT_EQ(h.TakeSent(), (Sent{"QUO0,3,0,0"}));

    // Choices from the server map slot 3 to index 2, slot 7 to index 6 and 0 to no selection, and
    // none of them is sent back.
    h.inventory->SetQuickUseChoices({3, 0, 0, 7});
    EXPECT_EQ(h.inventory->QuickUse[0]->currentIndex(), 2);
    EXPECT_EQ(h.inventory->QuickUse[1]->currentIndex(), -1);
    EXPECT_EQ(h.inventory->QuickUse[2]->currentIndex(), -1);
    EXPECT_EQ(h.inventory->QuickUse[3]->currentIndex(), 6);
    EXPECT_TRUE(h.TakeSent().empty());

    QTest::keyClick(h.inventory->Objlst, Qt::Key_F4);
    QTest::keyClick(h.inventory->Objlst, Qt::Key_F1);
    // F4 and F1 use the slots the server chose for combos 4 and 1.
    EXPECT_EQ(h.TakeSent(), (Sent{"USE7", "USE3"}));
}

TEST_F(PanelsTest, EquipmentListsFromTheInventory)
{
    h.SetSlot(2, "Pistol", 1, 20, OBJTYPE_WEAPON, 0);
    h.SetSlot(7, "Laser", 1, 21, OBJTYPE_WEAPON, 1);
    h.SetSlot(4, "Deflector", 1, 22, OBJTYPE_SHIELD, 1);
    h.equipment->RefreshEquipmentLists();

    QComboBox* weapons = h.equipment->WeaponCom;
    // The worn laser comes first, then the pistol; each entry's item data is its slot, and entry 0
    // is current.
    ASSERT_EQ(weapons->count(), 2);
    EXPECT_EQ(weapons->itemText(0), QStringLiteral("Laser"));
    EXPECT_EQ(weapons->itemData(0).toInt(), 7);
    EXPECT_EQ(weapons->itemText(1), QStringLiteral("Pistol"));
    EXPECT_EQ(weapons->itemData(1).toInt(), 2);
    EXPECT_EQ(weapons->currentIndex(), 0);
    // With no helm in the inventory, the list holds one blank entry whose slot is 0.
    ASSERT_EQ(h.equipment->HelmCom->count(), 1);
    EXPECT_EQ(h.equipment->HelmCom->itemText(0), QStringLiteral(" "));
    EXPECT_EQ(h.equipment->HelmCom->itemData(0).toInt(), 0);
    // The rebuild's own selection of entry 0 uses nothing, not even the worn shield.
    EXPECT_TRUE(h.TakeSent().empty());

    h.player.Inventory[7].Equipped = 0;
    // With no weapon worn, the blank entry leads and the weapons follow in slot order: pistol (2),
    // then laser (7).
    h.equipment->RefreshEquipmentLists();
    EXPECT_EQ(weapons->itemText(0), QStringLiteral(" "));
    EXPECT_EQ(weapons->itemData(0).toInt(), 0);
    EXPECT_EQ(weapons->count(), 3);
}

TEST_F(PanelsTest, PickingAnEquipmentEntryEquipsIt)
{
    h.SetSlot(2, "Pistol", 1, 20, OBJTYPE_WEAPON, 0);
    h.SetSlot(7, "Laser", 1, 21, OBJTYPE_WEAPON, 1);
    h.SetSlot(4, "Deflector", 1, 22, OBJTYPE_SHIELD, 1);
    // Weapon picks only act while the equipment panel shows, so it is shown first.
    h.ShowPanel(h.equipPic);
    h.equipment->RefreshEquipmentLists();

    QTest::keyClick(h.equipment->WeaponCom, Qt::Key_Down); // entry 1: the pistol in slot 2
    EXPECT_EQ(h.TakeSent(), (Sent{"USE2"}));
    // Entry 0 is the weapon already held, so choosing it again sends nothing.
    QTest::keyClick(h.equipment->WeaponCom, Qt::Key_Up); // entry 0: the laser already held
    EXPECT_TRUE(h.TakeSent().empty());

    // Shields act on entry 0 as well, so the worn shield in slot 4 is used again.
    h.equipment->EquipmentList_Click(OBJTYPE_SHIELD, 0); // entry 0 of the shield list: the worn shield
    EXPECT_EQ(h.TakeSent(), (Sent{"USE4"}));

    h.ShowPanel(h.invPic);
    // With the inventory panel showing, a weapon pick sends nothing.
    h.equipment->EquipmentList_Click(OBJTYPE_WEAPON, 1);
    EXPECT_TRUE(h.TakeSent().empty());
}

// The wheel turned while the pointer merely passes over a closed list is no pick: it must not equip,
// take off or choose anything.
TEST_F(PanelsTest, TheWheelOverAClosedListPicksNothing)
{
    h.SetSlot(2, "Pistol", 1, 20, OBJTYPE_WEAPON, 0);
    h.SetSlot(7, "Laser", 1, 21, OBJTYPE_WEAPON, 1);
    h.SetSlot(4, "Deflector", 1, 22, OBJTYPE_SHIELD, 1);
    h.SetSlot(5, "Buckler", 1, 23, OBJTYPE_SHIELD, 0);
    h.ShowPanel(h.equipPic);
    h.equipment->RefreshEquipmentLists();
    h.inventory->SetQuickUseChoices({3, 0, 0, 0});
    // Drain what the refresh and the quick-use setup may have sent, so only wheel effects are
    // checked.
    h.TakeSent();

    // Builds a wheel event at the widget's centre with a vertical angle of -120 per notch and
    // delivers it straight to that widget, with no real pointer movement.
    const auto wheel = [](QWidget* list, int notches) {
        const QPointF at = QPointF(list->rect().center());
        QWheelEvent event(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list, &event);
    };
    wheel(h.equipment->WeaponCom, 1);
    wheel(h.equipment->ShieldCom, 1);
    wheel(h.equipment->ShieldCom, -1);
    EXPECT_EQ(h.TakeSent(), Sent{});
    // The weapon list still shows the held laser at entry 0.
    EXPECT_EQ(h.equipment->WeaponCom->currentIndex(), 0);

    h.ShowPanel(h.invPic);
    wheel(h.inventory->QuickUse[0], 1);
    EXPECT_EQ(h.TakeSent(), Sent{});
    EXPECT_EQ(h.inventory->QuickUseSlot(1), 3) << "F1 still uses the slot the player chose";
}

TEST_F(PanelsTest, DropAmountDialog)
{
    h.SetSlot(2, "Ammo", 5, 40);
    struct Case {
        const char* typed;
        bool dropAll;
        const char* sent;
    };
    // Typed amounts above the 5 held are cut to 5, text that is no number sends 0, a fraction is
    // sent as typed, and DROP ALL sends the whole amount.
    const Case cases[] = {
        {"7", false, "DRP2,5"}, {"3", false, "DRP2,3"}, {"abc", false, "DRP2,0"},
        {"2.5", false, "DRP2,2.5"}, {"", true, "DRP2,5"},
    };
    for (const Case& c : cases) {
        Select(2);
        QTest::keyClick(h.inventory->Objlst, Qt::Key_D, Qt::ControlModifier);
        FrmObj* dialog = h.inventory->Drop().Form();
        ASSERT_NE(dialog, nullptr) << c.typed;
        // Waiting for exposure lets the position and the selected text be checked on a shown
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("How many?"));
        // The dialog is placed 10 pixels right of and 100 below the main window's frame corner.
        EXPECT_EQ(dialog->pos(), h.window.frameGeometry().topLeft() + QPoint(10, 100));
        EXPECT_EQ(dialog->Numtxt->text(), QStringLiteral("1"));
        // "1" starts selected, so whatever is typed replaces it.
        EXPECT_EQ(dialog->Numtxt->selectedText(), QStringLiteral("1"));
        EXPECT_TRUE(h.TakeSent().empty());
        if (c.dropAll) {
            QTest::mouseClick(dialog->Command2, Qt::LeftButton);
        } else {
            QTest::keyClicks(dialog->Numtxt, QString::fromLatin1(c.typed)); // replaces the selected "1"
            QTest::keyClick(dialog->Numtxt, Qt::Key_Return);
        }
        EXPECT_EQ(h.TakeSent(), (Sent{c.sent})) << c.typed;
        // Sending closes the dialog and Form() returns null; the deferred deletion is then
        // delivered before the next case.
        EXPECT_EQ(h.inventory->Drop().Form(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Enter on the DROP ALL button still drops the typed amount; with the selection gone, DROP just closes.
    Select(2);
    // Command1_Click opens the same dialog the Ctrl+D key opens.
    h.inventory->Command1_Click();
    FrmObj* dialog = h.inventory->Drop().Form();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Enter);
    // The untouched default "1" is sent as the amount.
    EXPECT_EQ(h.TakeSent(), (Sent{"DRP2,1"}));
    h.inventory->Command1_Click();
    h.inventory->Objlst->setCurrentRow(-1);
    // The selection was cleared after the dialog opened, so DROP sends nothing and the dialog
    // still closes.
    QTest::mouseClick(h.inventory->Drop().Form()->Command1, Qt::LeftButton);
    EXPECT_TRUE(h.TakeSent().empty());
    EXPECT_EQ(h.inventory->Drop().Form(), nullptr);
}

// The drop-amount dialog sits on a dark face like the game's other windows, not on the desktop's grey.
TEST_F(PanelsTest, DropAmountDialogHasADarkBackground)
{
    h.SetSlot(2, "Ammo", 5, 40);
    Select(2);
    h.inventory->Command1_Click();
    FrmObj* dialog = h.inventory->Drop().Form();
    ASSERT_NE(dialog, nullptr);
    // grab renders the dialog into a pixmap; a grey level below 96 at each sampled point counts as
    // dark.
    const QImage picture = dialog->grab().toImage();
    // Below the DROP ALL button and left of the buttons: only the window's own background shows there.
    for (const QPoint at : {QPoint(3, 104), QPoint(5, 60), QPoint(154, 30)})
        EXPECT_LT(qGray(picture.pixel(at)), 96) << at.x() << "," << at.y();
}

TEST_F(PanelsTest, VitalBarsAndCredits)
{
    PlayerStats& s = h.player.Stats;
    s.UserMaxHP = 120;
    s.UserHP = 30;
    s.UserMaxEnergy = 0;
    s.UserEnergy = 5;
    s.UserMaxStamina = 50;
    s.UserStamina = 80;
    s.UserCredits = -1234567;
    h.vitals->UpdateVitalBars();
    // 30 of 120 HP is 25 percent of a 100-pixel bar, so the bar is 25 pixels wide.
    EXPECT_EQ(h.vitals->HPSh->width(), 25);
    EXPECT_EQ(h.vitals->HpLb->toolTip(), QStringLiteral("HP: 30/120"));
    // A maximum of 0 hides the energy bar, while the tooltip still shows the raw values.
    EXPECT_FALSE(h.vitals->EneSh->isVisible());
    EXPECT_EQ(h.vitals->EneLb->toolTip(), QStringLiteral("ENE: 5/0"));
    // Stamina above its maximum is capped at the full 100 pixels, and negative credits are shown
    // as they are.
    EXPECT_EQ(h.vitals->STASh->width(), 100);
    EXPECT_EQ(h.vitals->STALb->toolTip(), QStringLiteral("STA: 80/50"));
    EXPECT_EQ(h.vitals->CRDLb->text(), QStringLiteral("-1234567"));
}

TEST_F(PanelsTest, StatisticsPanelShowsStoredValues)
{
    // Until ShowCharacterStats runs, the labels keep the text they were created with.
    EXPECT_EQ(h.stats->MlvlLbl->text(), QStringLiteral("99"));
    EXPECT_EQ(h.stats->MExpLbl->text(), QStringLiteral("999/999"));
    PlayerStats& s = h.player.Stats;
    s.UserMainLevel = 12;
    s.UserMainExp = "340/900";
    s.UserFightingLevel = 4;
    s.UserStr = -3;
    s.UserDef = 17;
    h.stats->ShowCharacterStats();
    EXPECT_EQ(h.stats->MlvlLbl->text(), QStringLiteral("12"));
    EXPECT_EQ(h.stats->MExpLbl->text(), QStringLiteral("340/900"));
    // Four lines, level and EXP for fighting and for tech; the two psionics lines appear only once
    // its level is above 0.
    EXPECT_EQ(h.stats->LvlLst->count(), 4);
    EXPECT_EQ(h.stats->LvlLst->item(0)->text(), QStringLiteral("Fighting LVL: 4"));
    EXPECT_EQ(h.stats->StrLbl->text(), QStringLiteral("-3"));
    EXPECT_EQ(h.stats->DefLbl->text(), QStringLiteral("17"));
    s.UserPsionicsLevel = 1;
    h.stats->ShowCharacterStats();
    EXPECT_EQ(h.stats->LvlLst->count(), 6);
    EXPECT_EQ(h.stats->LvlLst->item(4)->text(), QStringLiteral("Psionics LVL: 1"));
    // Stored experience text is read the same way as slot names from the server.
    s.UserMainExp = "\x80" "5";
    h.stats->ShowCharacterStats();
    EXPECT_EQ(h.stats->MExpLbl->text(), QStringLiteral("\u20ac5"));
}

TEST_F(PanelsTest, StatsTimerAsksOnlyWhileThePanelShows)
{
    EXPECT_TRUE(h.stats->StatsTimer->isActive());
    // The timer runs from the start, ticking every second, whichever panel shows.
    EXPECT_EQ(h.stats->StatsTimer->interval(), 1000);

    h.player.Stats.UserInt = 9;
    // With the statistics panel hidden, a tick neither asks the server (RQS) nor refreshes the
    // labels.
    h.stats->StatsTimer_Timer();
    EXPECT_TRUE(h.TakeSent().empty());
    EXPECT_EQ(h.stats->IntLbl->text(), QString());

    h.ShowPanel(h.statsPic);
    // Opening the panel asks for fresh stats at once and shows the values already stored.
    h.stats->Opened();
    EXPECT_EQ(h.TakeSent(), (Sent{"RQS"}));
    EXPECT_EQ(h.stats->IntLbl->text(), QStringLiteral("9"));
    h.player.Stats.UserInt = 10;
    h.stats->StatsTimer_Timer();
    EXPECT_EQ(h.TakeSent(), (Sent{"RQS"}));
    EXPECT_EQ(h.stats->IntLbl->text(), QStringLiteral("10"));

    // After switching back to the inventory panel, ticks send nothing again.
    h.ShowPanel(h.invPic);
    h.stats->StatsTimer_Timer();
    EXPECT_TRUE(h.TakeSent().empty());
}

} // namespace
} // namespace veyra::test
