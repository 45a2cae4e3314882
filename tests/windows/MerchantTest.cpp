// The merchant window: ranges, amounts and prices of both halves, the requests it sends, and the goods
// table that outlives it.
#include "ui/frmMerchant.h"

#include "QtPump.h"
#include "WindowsFixtures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace veyra {
namespace {

// The limit is 99 minus the amount in the first slot that holds the object, and it never drops
// below 0. Traced through the cases: nothing held gives 99, 95 gives 4, 150 gives 0 rather than
// -51, and slots holding 90 then 10 give 9 because only the 90 counts.
TEST(MerchantRules, BuyLimitIsWhatKeepsTheHoldingAtMost99)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> held; // (slot, amount) holding object 7
        int limit;
    };
    const Case cases[] = {
        {"not held", {}, 99},
        {"95 held", {{3, 95}}, 4},
        {"99 held", {{3, 99}}, 0},
        {"the server reports more than 99", {{3, 150}}, 0},
        {"the first slot holding it counts", {{2, 90}, {5, 10}}, 9},
    };
    for (const Case& c : cases) {
        UserInventory inventory;
        // A different object in another slot shows that unrelated holdings do not lower the limit.
        inventory[1].ObjIndex = 8; // another object
        inventory[1].Amount = 50;
        for (auto [slot, amount] : c.held) {
            inventory[slot].ObjIndex = 7;
            inventory[slot].Amount = static_cast<std::int16_t>(amount);
        }
        EXPECT_EQ(BuyLimit(inventory, 7), c.limit) << c.what;
    }
}

// Each setter clamps Value into [Min, Max]. When Max falls below Min, as with 0 against 1, the
// value follows the maximum.
TEST(MerchantRules, AmountBarMovesItsValueToTheNearerEnd)
{
    AmountBar bar;
    bar.Reset();
    bar.SetMin(1);
    bar.SetMax(4);
    EXPECT_EQ(bar.Value, 1) << "a raised minimum pulls the value up";
    bar.SetValue(9);
    EXPECT_EQ(bar.Value, 4);
    bar.SetValue(-3);
    EXPECT_EQ(bar.Value, 1);
    bar.SetValue(3);
    bar.SetMax(1);
    EXPECT_EQ(bar.Value, 1) << "a lowered maximum pulls the value down";
    bar.SetMax(0);
    EXPECT_EQ(bar.Value, 0) << "a maximum below the minimum leaves nothing but the maximum";
}

// A positive amount is prefixed as "(n) ", while 0 and negative amounts show the bare name.
TEST(MerchantRules, SellListEntryShowsTheAmountOnlyFromOne)
{
    InventorySlot rope;
    rope.Name = "Rope";
    rope.Amount = 3;
    EXPECT_EQ(SellListEntry(rope), "(3) Rope");
    rope.Amount = 0;
    EXPECT_EQ(SellListEntry(rope), "Rope");
    rope.Amount = -2;
    EXPECT_EQ(SellListEntry(rope), "Rope");
}

// socket records every message the merchant sends. inventory is handed to MerchantWindow, and
// later changes to it show up in the window, so Hold can change what the window reads.
struct MerchantWindowTest : ::testing::Test {
    test::RecordingSocket socket;
    Connection connection;
    UserInventory inventory;
    QWidget mainWindow;
    std::unique_ptr<MerchantWindow> merchant;

    void SetUp() override
    {
        // The socket is attached before MerchantWindow is built from connection.
        connection.Socket = &socket;
        // A known main-window position lets the placement tests compute where the form should
        // appear.
        mainWindow.move(200, 150);
        merchant = std::make_unique<MerchantWindow>(connection, inventory, &mainWindow);
    }
    void TearDown() override
    {
        merchant->Unload();
        test::DeleteClosedWindows();
    }

    // Always passes 20 and an empty string for the last two arguments. The goods test below shows
    // that the 20 becomes Grh.GrhIndex.
    void Goods(int slot, int amount, int objIndex, const std::string& name, int value)
    {
        merchant->SetMerchantGoods(slot, static_cast<std::int16_t>(amount), static_cast<std::int16_t>(objIndex), name,
                                   value, 20, "");
    }
    void Hold(int slot, int objIndex, const std::string& name, int amount, int value)
    {
        inventory[slot].ObjIndex = static_cast<std::int16_t>(objIndex);
        inventory[slot].Name = name;
        inventory[slot].Amount = static_cast<std::int16_t>(amount);
        inventory[slot].Value = value;
    }
    // Opens the window with its timer stopped, so that each test chooses when the refresh runs.
    frmMerchant& Open()
    {
        // Form_Activate is called by hand because, as
        // SellEntriesFollowInventoryChangesOnlyWhileVisible shows, the sell list is empty until
        // activation.
        merchant->OpenMerchant("Trader");
        frmMerchant& form = *merchant->Form();
        form.Timer1->stop();
        form.Form_Activate();
        return form;
    }
    static std::string Text(const QLabel* label) { return label->text().toStdString(); }
    static std::vector<int> SelectedRows(const QListWidget* list)
    {
        std::vector<int> rows;
        for (const QListWidgetItem* item : list->selectedItems())
            rows.push_back(list->row(item));
        return rows;
    }
};

// Holding 95 gives a limit of 4, so the bar runs from 1 to 4. The amount label follows the bar at
// once, but the price changes only on a tick: 12 × 4 = 48 appears after Timer1_Timer.
TEST_F(MerchantWindowTest, Holding95TheBuyAmountRunsFrom1To4)
{
    Goods(1, 50, 7, "Medkit", 12);
    Hold(3, 7, "Medkit", 95, 6);
    frmMerchant& form = Open();
    // Buy rows are goods slots minus one, so row 0 is slot 1.
    form.BuyLst->setCurrentRow(0);
    form.Timer1_Timer();

    EXPECT_EQ(form.BuyAmSc->minimum(), 1);
    EXPECT_EQ(form.BuyAmSc->maximum(), 4);
    EXPECT_EQ(Text(form.BuyAmLb), "1");
    EXPECT_EQ(Text(form.BuyPriceLb), "12");

    for (int step = 0; step < 6; ++step)
        form.BuyAmSc->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Text(form.BuyAmLb), "4") << "the arrow stops at the limit";
    form.Timer1_Timer();
    EXPECT_EQ(Text(form.BuyPriceLb), "48");

    form.BuyCom_Click();
    // The request carries 50, the amount given to Goods, then slot 1, then the chosen amount 4.
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"BOB50,1,4"}));
}

// With 99 held the limit is 0, so the bar keeps Min 1 but Max 0. As AmountBar showed, the value
// then sits at the maximum, and a page step cannot raise it.
TEST_F(MerchantWindowTest, Holding99TheBuyBarMaximumIs0)
{
    Goods(2, 50, 7, "Medkit", 12);
    Hold(1, 7, "Medkit", 99, 6);
    frmMerchant& form = Open();
    form.BuyLst->setCurrentRow(1);
    form.Timer1_Timer();

    EXPECT_EQ(form.BuySide().Bar.Min, 1);
    EXPECT_EQ(form.BuySide().Bar.Max, 0);
    EXPECT_EQ(form.BuyAmSc->maximum(), 0);
    EXPECT_EQ(Text(form.BuyAmLb), "0");
    EXPECT_EQ(Text(form.BuyPriceLb), "0");
    form.BuyAmSc->triggerAction(QAbstractSlider::SliderPageStepAdd);
    form.BuyCom_Click();
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"BOB50,2,0"})) << "no amount that would pass 99 is offered";
}

// Row 1 is an empty entry (amount 0, object 0), so its range is 0..0 and the amount and price show
// 0. The request still begins with 35, the amount of the entry copied before it.
TEST_F(MerchantWindowTest, EmptyGoodsEntryShowsZeroAndBuySendsTheLastCopiedAmount)
{
    Goods(1, 35, 7, "Medkit", 12);
    Goods(2, 0, 0, "", 0);
    frmMerchant& form = Open();
    form.BuyLst->setCurrentRow(0);
    form.Timer1_Timer();
    form.BuyAmSc->setValue(5);
    form.BuyLst->setCurrentRow(1);
    form.Timer1_Timer();

    EXPECT_EQ(Text(form.BuyAmLb), "0");
    EXPECT_EQ(Text(form.BuyPriceLb), "0");
    EXPECT_EQ(form.BuyAmSc->minimum(), 0);
    EXPECT_EQ(form.BuyAmSc->maximum(), 0);
    form.BuyCom_Click();
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"BOB35,2,0"}));
}

// Slot 4 is sell row 3. Each amount n is priced at 15 × n, for example 5 at 75. A value of 8 is
// clamped to 7 at once, and the request is slot then amount.
TEST_F(MerchantWindowTest, SevenItemsAtFifteenArePricedFifteenTimesTheAmount)
{
    Hold(4, 30, "Battery", 7, 15);
    frmMerchant& form = Open();
    form.SellLst->setCurrentRow(3);
    form.Timer1_Timer();
    EXPECT_EQ(form.SellAmSC->minimum(), 1);
    EXPECT_EQ(form.SellAmSC->maximum(), 7);

    for (int amount = 1; amount <= 7; ++amount) {
        form.SellAmSC->setValue(amount);
        form.Timer1_Timer();
        EXPECT_EQ(Text(form.SellAmLb), std::to_string(amount));
        EXPECT_EQ(Text(form.SellPriceLb), std::to_string(15 * amount));
    }
    form.SellAmSC->setValue(8);
    EXPECT_EQ(Text(form.SellAmLb), "7");
    form.SellCom_Click();
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"SOB4,7"}));
}

// Either request drops both amount labels to 0. The next tick raises them back to 1, and a new
// value must be set before selling.
TEST_F(MerchantWindowTest, AfterBuyOrSellBothAmountsDropTo0AndComeBackAt1OnTheNextTick)
{
    Goods(1, 50, 7, "Medkit", 12);
    Hold(2, 30, "Battery", 7, 15);
    frmMerchant& form = Open();
    form.BuyLst->setCurrentRow(0);
    form.SellLst->setCurrentRow(1);
    form.Timer1_Timer();
    form.BuyAmSc->setValue(3);
    form.SellAmSC->setValue(5);

    form.BuyCom_Click();
    EXPECT_EQ(Text(form.BuyAmLb), "0");
    EXPECT_EQ(Text(form.SellAmLb), "0");
    form.Timer1_Timer();
    EXPECT_EQ(Text(form.BuyAmLb), "1");
    EXPECT_EQ(Text(form.SellAmLb), "1");

    form.SellAmSC->setValue(5);
    form.SellCom_Click();
    EXPECT_EQ(Text(form.BuyAmLb), "0");
    EXPECT_EQ(Text(form.SellAmLb), "0");
    form.Timer1_Timer();
    EXPECT_EQ(Text(form.BuyAmLb), "1");
    EXPECT_EQ(Text(form.SellAmLb), "1");
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"BOB50,1,3", "SOB2,5"}));
}

// Open places the form 10 right and 100 below the main window, at (210, 250). Activation
// repositions it from the moved window to (310, 220), resets amounts to 1 and prices to 0, and
// rewrites all sell rows from the inventory while keeping the selection.
TEST_F(MerchantWindowTest, ReactivationResetsAmountsAndPricesAndRewritesTheSellListKeepingTheChoice)
{
    Goods(1, 50, 7, "Medkit", 12);
    Hold(1, 30, "Battery", 7, 15);
    frmMerchant& form = Open();
    EXPECT_EQ(form.pos(), mainWindow.pos() + QPoint(10, 100));
    ASSERT_EQ(form.SellLst->count(), MAX_INVENTORY_SLOTS);
    EXPECT_EQ(form.SellLst->item(0)->text().toStdString(), "(7) Battery");
    form.BuyLst->setCurrentRow(0);
    form.SellLst->setCurrentRow(0);
    form.Timer1_Timer();
    form.BuyAmSc->setValue(3);
    form.SellAmSC->setValue(4);
    form.Timer1_Timer();
    ASSERT_EQ(Text(form.BuyPriceLb), "36");

    Hold(1, 30, "Battery", 2, 15);
    Hold(2, 31, "Rope", 0, 1);
    mainWindow.move(300, 120);
    // sendEvent delivers the activation synchronously, so the checks below see its effects without
    // pumping events.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&form, &activate);

    EXPECT_EQ(Text(form.BuyAmLb), "1");
    EXPECT_EQ(Text(form.SellAmLb), "1");
    EXPECT_EQ(Text(form.BuyPriceLb), "0");
    EXPECT_EQ(Text(form.SellPriceLb), "0");
    EXPECT_EQ(form.pos(), QPoint(310, 220));
    EXPECT_EQ(form.SellLst->item(0)->text().toStdString(), "(2) Battery");
    EXPECT_EQ(form.SellLst->item(1)->text().toStdString(), "Rope");
    EXPECT_EQ(form.SellLst->count(), MAX_INVENTORY_SLOTS);
    EXPECT_EQ(SelectedRows(form.SellLst), std::vector<int>{0}) << "the player's choice survives the activation";
}

// 2000000000 × 99 = 198000000000 and 1500000000 × 40 = 60000000000, both well past the 32-bit
// range, must print exactly.
TEST_F(MerchantWindowTest, PricesBeyond32BitsAreShownWhole)
{
    Goods(1, 50, 7, "Reactor", 2000000000);
    Hold(5, 9, "Relic", 40, 1500000000);
    frmMerchant& form = Open();
    form.BuyLst->setCurrentRow(0);
    form.SellLst->setCurrentRow(4);
    form.Timer1_Timer();
    form.BuyAmSc->setValue(99);
    form.SellAmSC->setValue(40);
    form.Timer1_Timer();
    EXPECT_EQ(Text(form.BuyPriceLb), "198000000000");
    EXPECT_EQ(Text(form.SellPriceLb), "60000000000");
}

// The view request names the chosen entry, not the row clicked: "(VO 1234" for the Medkit on row 0
// although Cable on row 1 was hit, and "VOB555" for the Scanner in slot 3. A double click on that
// row sends "(USE 3".
TEST_F(MerchantWindowTest, ClicksOnTheListsSendViewAndUseRequests)
{
    Goods(1, 50, 1234, "Medkit", 12);
    Goods(2, 50, 77, "Cable", 3);
    Hold(1, 30, "Battery", 7, 15);
    Hold(3, 555, "Scanner", 1, 90);
    frmMerchant& form = Open();
    form.show();

    QListWidget* buy = form.BuyLst;
    QListWidget* sell = form.SellLst;
    // Gives the centre of a row in viewport coordinates, where the mouse events are sent.
    const auto at = [](QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); };
    // A right click describes the chosen entry, wherever it lands, and chooses nothing itself.
    QTest::mouseClick(buy->viewport(), Qt::LeftButton, {}, at(buy, 0));
    QTest::mouseClick(buy->viewport(), Qt::RightButton, {}, at(buy, 1));
    QTest::mouseClick(sell->viewport(), Qt::LeftButton, {}, at(sell, 2));
    QTest::mouseClick(sell->viewport(), Qt::RightButton, {}, at(sell, 0));
    EXPECT_EQ(buy->currentRow(), 0);
    EXPECT_EQ(sell->currentRow(), 2);
    QTest::mouseDClick(sell->viewport(), Qt::LeftButton, {}, at(sell, 2));
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"(VO 1234", "VOB555", "(USE 3"}));
    form.Timer1_Timer();
    EXPECT_EQ(Text(form.BuyPriceLb), "12") << "the amounts follow the chosen goods, not the right-clicked ones";
}

// With no row chosen, neither the direct handler calls nor a right click on empty list space below
// the only entry send anything.
TEST_F(MerchantWindowTest, NothingSelectedSendsNothing)
{
    Goods(1, 50, 1234, "Medkit", 12);
    Hold(1, 30, "Battery", 7, 15);
    frmMerchant& form = Open();
    form.show();
    form.BuyCom_Click();
    form.SellCom_Click();
    form.BuyLst_RightRelease();
    form.SellLst_RightRelease();
    form.SellLst_DblClick();
    QTest::mouseClick(form.BuyLst->viewport(), Qt::RightButton, {}, QPoint(100, 75)); // below the one entry
    form.Timer1_Timer();
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(Text(form.BuyAmLb), "1");
}

// A goods entry arriving before the open message creates the form hidden, padding rows 0 and 1
// blank for slot 3. The table is indexed from 0, so slot 3 is MerchantGoods[2], and it survives
// closing the form. The buy list of the next form still starts empty.
TEST_F(MerchantWindowTest, GoodsOutliveTheWindowWhileItsBuyListStartsEmptyOnEachLoad)
{
    Goods(3, 10, 7, "Medkit", 12);
    frmMerchant* first = merchant->Form();
    ASSERT_NE(first, nullptr) << "a goods entry loads the window";
    EXPECT_FALSE(first->isVisible()) << "only the open message shows it";
    ASSERT_EQ(first->BuyLst->count(), 3) << "entries before the one written are added blank";
    EXPECT_EQ(first->BuyLst->item(0)->text(), QString());
    EXPECT_EQ(first->BuyLst->item(2)->text(), QStringLiteral("Medkit"));

    merchant->OpenMerchant("Trader");
    first->Command2_Click();
    EXPECT_EQ(merchant->Form(), nullptr);
    test::DeleteClosedWindows();

    EXPECT_EQ(merchant->MerchantGoods[2].ObjIndex, 7);
    EXPECT_EQ(merchant->MerchantGoods[2].Name, "Medkit");
    EXPECT_EQ(merchant->MerchantGoods[2].Value, 12);
    EXPECT_EQ(merchant->MerchantGoods[2].Grh.GrhIndex, 20);

    merchant->OpenMerchant("Trader");
    ASSERT_NE(merchant->Form(), nullptr);
    EXPECT_EQ(merchant->Form()->BuyLst->count(), 0);
}

// Only slots 1 to 20 are stored. Slot 20 alone produces 20 rows, 19 of them blank.
TEST_F(MerchantWindowTest, GoodsEntriesOutside1To20AreIgnored)
{
    Goods(0, 10, 7, "Zero", 12);
    Goods(21, 10, 7, "TwentyOne", 12);
    Goods(-4, 10, 7, "Negative", 12);
    EXPECT_EQ(merchant->Form(), nullptr);
    for (const MerchantGoodsEntry& entry : merchant->MerchantGoods)
        EXPECT_TRUE(entry.Name.empty());
    Goods(20, 10, 7, "Last", 12);
    ASSERT_NE(merchant->Form(), nullptr);
    EXPECT_EQ(merchant->Form()->BuyLst->count(), 20);
}

// Tags in names and in the caption are shown literally, and the title is "Buy/Sell from " plus the
// name.
TEST_F(MerchantWindowTest, CaptionAndEntriesShowServerTextAsPlainText)
{
    Goods(1, 1, 7, "<b>Bold</b>", 12);
    merchant->OpenMerchant("Jo, the <i>trader</i>");
    frmMerchant& form = *merchant->Form();
    EXPECT_EQ(form.windowTitle().toStdString(), "Buy/Sell from Jo, the <i>trader</i>");
    EXPECT_EQ(form.BuyLst->item(0)->text().toStdString(), "<b>Bold</b>");
}

// Before activation an update changes nothing. Afterwards slot 2 writes row 1, and slot 21 leaves
// the row count as it was.
TEST_F(MerchantWindowTest, SellEntriesFollowInventoryChangesOnlyWhileVisible)
{
    Goods(1, 1, 7, "Medkit", 12); // loads the window, hidden
    merchant->UpdateSellEntry(2, "(Eqp)(1) Rifle");
    EXPECT_EQ(merchant->Form()->SellLst->count(), 0);

    frmMerchant& form = Open();
    merchant->UpdateSellEntry(2, "(Eqp)(1) Rifle");
    EXPECT_EQ(form.SellLst->item(1)->text().toStdString(), "(Eqp)(1) Rifle");
    merchant->UpdateSellEntry(21, "nothing");
    EXPECT_EQ(form.SellLst->count(), MAX_INVENTORY_SLOTS);
}

// Nothing is called by hand here and the timer keeps running, so the list fill and the range of 7
// can come only from the window's own activation and ticks.
TEST_F(MerchantWindowTest, ShowingTheWindowActivatesItAndTheTimerRefreshes)
{
    Goods(1, 50, 7, "Medkit", 12);
    Hold(1, 30, "Battery", 7, 15);
    merchant->OpenMerchant("Trader");
    frmMerchant& form = *merchant->Form();
    ASSERT_TRUE(test::PumpUntil([&] { return form.SellLst->count() == MAX_INVENTORY_SLOTS; }))
        << "becoming the active window fills the sell list";
    form.SellLst->setCurrentRow(0);
    ASSERT_TRUE(test::PumpUntil([&] { return form.SellAmSC->maximum() == 7; })) << "the 100 ms timer runs";
}

} // namespace
} // namespace veyra
