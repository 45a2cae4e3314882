/*
 * Implements the trading window: clamped amount bars, the rules that copy a selected goods entry
 * or inventory slot into a side's unit price and limits, and the form that lists goods and
 * inventory and sends buy, sell, view and use requests. A 100 ms timer re-reads the selected
 * entries from the shared goods table and inventory, refreshes both MerchantSides and pushes the
 * bars into the scroll bars through ShowBars. The showingBars_ flag stops the scroll bars'
 * valueChanged from writing back into the model while ShowBars sets them. Activation zeroes prices
 * and limits and rewrites the sell list. MerchantWindow owns the goods table, loads the form on
 * first need and loads a new one after a close.
 */
#include "ui/frmMerchant.h"

#include "net/Commands.h"
#include "ui/WindowKit.h"
#include "ui/WireText.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace veyra {

void AmountBar::Clamp()
{
    // Min is applied before Max, so when Max lies below Min the value ends on Max: Min 1, Max 0,
    // Value 5 becomes 1, then 0.
    if (Value < Min)
        Value = Min;
    if (Value > Max)
        Value = Max;
}

void AmountBar::SetMin(int min)
{
    Min = min;
    Clamp();
}

void AmountBar::SetMax(int max)
{
    Max = max;
    Clamp();
}

void AmountBar::SetValue(int value)
{
    Value = value;
    Clamp();
}

int BuyLimit(const UserInventory& inventory, std::int16_t objIndex)
{
    for (const InventorySlot& slot : inventory.Slots)
        if (slot.ObjIndex == objIndex)
            return std::max(0, MaxHeldAmount - slot.Amount);
    return MaxHeldAmount;
}

void RefreshBuySide(MerchantSide& side, const MerchantGoodsEntry& entry, const UserInventory& inventory)
{
    if (entry.ObjIndex != 0) {
        side.CopiedAmount = entry.Amount;
        side.UnitPrice = entry.Value;
        // SetMin before SetMax makes a limit of 0 win: a player already holding 99 gets Min 1, Max
        // 0, Value 0, so the price shown is 0.
        side.Bar.SetMin(1);
        side.Bar.SetMax(BuyLimit(inventory, entry.ObjIndex));
    } else {
        // The copied amount stays that of the last real entry: Buy still sends it.
        side.UnitPrice = 0;
        // An empty entry zeroes min, max and value, so the amount and price shown are both 0.
        side.Bar.Reset();
    }
}

void RefreshSellSide(MerchantSide& side, const InventorySlot& slot)
{
    if (slot.ObjIndex > 0) {
        side.CopiedAmount = slot.Amount;
        side.UnitPrice = slot.Value;
        // A slot holding 0 likewise ends with Max 0 and Value 0.
        side.Bar.SetMin(1);
        // A count the server left below 0 offers nothing to sell rather than a negative amount.
        side.Bar.SetMax(std::max<int>(0, slot.Amount));
    } else {
        side.UnitPrice = 0;
        side.Bar.Reset();
    }
}

std::string SellListEntry(const InventorySlot& slot)
{
    if (slot.Amount < 1)
        return slot.Name;
    // Amount 3, name Rope gives "(3) Rope".
    return "(" + std::to_string(slot.Amount) + ") " + slot.Name;
}

namespace {

using namespace kit;

constexpr Window MerchantWindowLayout{.name = "frmMerchant", .title = "Buy/Sell", .size = {224, 339}};

constexpr Typeface Heading{14.25, true, false, true};
constexpr Typeface Value{12, true, true};

// The price and amount labels grow to the right edge: a price of several digits must show whole.
constexpr Control MerchantControls[] = {
    {.name = "Label1", .kind = Kind::Label, .rect = {18, 2, 43, 19}, .caption = "Buy", .font = Heading,
     .style = look::WhiteText},
    {.name = "Label2", .kind = Kind::Label, .rect = {82, 2, 55, 20}, .caption = "Price:", .font = Value,
     .style = look::WhiteText},
    {.name = "BuyPriceLb", .kind = Kind::Label, .rect = {134, 2, 88, 20}, .caption = "0", .font = Value,
     .style = look::WhiteText},
    {.name = "BuyLst", .kind = Kind::List, .rect = {14, 22, 197, 82}, .font = {8.25, true}, .style = look::FramedList},
    {.name = "Label3", .kind = Kind::Label, .rect = {18, 110, 77, 20}, .caption = "Amount:", .font = Value,
     .style = look::WhiteText},
    {.name = "BuyAmSc", .kind = Kind::ScrollBar, .rect = {94, 114, 77, 13}},
    {.name = "BuyAmLb", .kind = Kind::Label, .rect = {170, 110, 52, 20}, .caption = "1", .font = Value,
     .style = look::WhiteText},
    {.name = "BuyCom", .kind = Kind::Button, .rect = {18, 132, 189, 19}, .caption = "Buy"},
    {.name = "Label4", .kind = Kind::Label, .rect = {18, 156, 52, 19}, .caption = "Sell", .font = Heading,
     .style = look::WhiteText},
    {.name = "Label5", .kind = Kind::Label, .rect = {86, 156, 55, 20}, .caption = "Price:", .font = Value,
     .style = look::WhiteText},
    {.name = "SellPriceLb", .kind = Kind::Label, .rect = {138, 156, 84, 20}, .caption = "0", .font = Value,
     .style = look::WhiteText},
    {.name = "SellLst", .kind = Kind::List, .rect = {14, 176, 197, 82}, .font = {8.25, true},
     .style = look::FramedList},
    {.name = "Label7", .kind = Kind::Label, .rect = {18, 264, 77, 20}, .caption = "Amount:", .font = Value,
     .style = look::WhiteText},
    {.name = "SellAmSC", .kind = Kind::ScrollBar, .rect = {94, 268, 77, 13}},
    {.name = "SellAmLb", .kind = Kind::Label, .rect = {170, 264, 52, 20}, .caption = "1", .font = Value,
     .style = look::WhiteText},
    {.name = "SellCom", .kind = Kind::Button, .rect = {18, 284, 189, 19}, .caption = "Sell"},
    {.name = "Command2", .kind = Kind::Button, .rect = {134, 312, 87, 23}, .caption = "Done"},
};

void WriteEntry(QListWidget* list, int position, const std::string& text)
{
    // Positions count from 1; callers check the range. On an empty list, position 3 appends three
    // blank items and then writes the text into the third.
    while (list->count() < position)
        list->addItem(QString());
    list->item(position - 1)->setText(FromWire(text));
}

} // namespace

frmMerchant::frmMerchant(const MerchantContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context)
{
    // Closing deletes the form; MerchantWindow's QPointer then goes null and a later load builds a
    // new one.
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, MerchantWindowLayout);
    const Controls controls = Build(*this, MerchantControls);
    Label1 = controls.Get<QLabel>("Label1");
    Label2 = controls.Get<QLabel>("Label2");
    BuyPriceLb = controls.Get<QLabel>("BuyPriceLb");
    BuyLst = controls.Get<QListWidget>("BuyLst");
    Label3 = controls.Get<QLabel>("Label3");
    BuyAmSc = controls.Get<QScrollBar>("BuyAmSc");
    BuyAmLb = controls.Get<QLabel>("BuyAmLb");
    BuyCom = controls.Get<QPushButton>("BuyCom");
    Label4 = controls.Get<QLabel>("Label4");
    Label5 = controls.Get<QLabel>("Label5");
    SellPriceLb = controls.Get<QLabel>("SellPriceLb");
    SellLst = controls.Get<QListWidget>("SellLst");
    Label7 = controls.Get<QLabel>("Label7");
    SellAmSC = controls.Get<QScrollBar>("SellAmSC");
    SellAmLb = controls.Get<QLabel>("SellAmLb");
    SellCom = controls.Get<QPushButton>("SellCom");
    Command2 = controls.Get<QPushButton>("Command2");
    // The arrows step by one, the trough by ten.
    for (QScrollBar* bar : {BuyAmSc, SellAmSC}) {
        bar->setSingleStep(1);
        bar->setPageStep(10);
    }
    // Shown once before the valueChanged handlers are connected, so the first range and value set
    // here cannot feed back.
    ShowBars();

    connect(BuyCom, &QPushButton::clicked, this, [this] { BuyCom_Click(); });
    connect(SellCom, &QPushButton::clicked, this, [this] { SellCom_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(BuyAmSc, &QScrollBar::valueChanged, this, [this](int v) {
        // setRange and setValue in ShowBars can emit valueChanged; without this check the handler
        // would re-enter ShowBars.
        if (showingBars_)
            return;
        buy_.Bar.SetValue(v);
        ShowBars();
    });
    connect(SellAmSC, &QScrollBar::valueChanged, this, [this](int v) {
        if (showingBars_)
            return;
        sell_.Bar.SetValue(v);
        ShowBars();
    });
    // Mouse events on a list reach its viewport, not the list itself, so the filter is installed
    // there.
    BuyLst->viewport()->installEventFilter(this);
    SellLst->viewport()->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each tick re-reads the selected entries, so prices and limits follow server updates to the
    // goods and the inventory within 100 ms.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1->start();
}

int frmMerchant::SelectedPosition(const QListWidget* list)
{
    const int row = list->currentRow();
    // A current row can remain after the selection is cleared; only a row that is also selected
    // counts.
    if (row < 0 || list->selectedItems().isEmpty())
        return 0;
    return row + 1;
}

void frmMerchant::SetBuyEntry(int slot, const std::string& text)
{
    // Slots outside 1 to 20 are dropped, so WriteEntry never pads the buy list past the goods
    // table.
    if (slot >= 1 && slot <= MaxMerchantGoods)
        WriteEntry(BuyLst, slot, text);
}

void frmMerchant::SetSellEntry(int slot, const std::string& text)
{
    if (UserInventory::Contains(slot))
        WriteEntry(SellLst, slot, text);
}

void frmMerchant::ShowBars()
{
    showingBars_ = true;
    for (auto [bar, widget, label] : {std::tuple{&buy_.Bar, BuyAmSc, BuyAmLb}, std::tuple{&sell_.Bar, SellAmSC, SellAmLb}}) {
        // The scroll bar cannot hold a maximum below its minimum; it then shows the single value allowed.
        widget->setRange(std::min(bar->Min, bar->Max), bar->Max);
        // The range is set before the value, so the scroll bar never clamps the value against the
        // old range.
        widget->setValue(bar->Value);
        label->setText(QString::number(bar->Value));
    }
    showingBars_ = false;
}

void frmMerchant::ResetAmountBars()
{
    buy_.Bar.Reset();
    sell_.Bar.Reset();
    // Both bars stay at 0 until the next tick: a selected entry with a limit of 99 then becomes
    // Min 1, Max 99, and the value is clamped up from 0 to 1.
    ShowBars();
}

void frmMerchant::Send(const std::string& message)
{
    // With no connection the request is dropped.
    if (context_.connection != nullptr)
        SendData(*context_.connection, message);
}

void frmMerchant::Form_Activate()
{
    if (context_.mainWindow != nullptr)
        move(context_.mainWindow->pos() + QPoint(10, 100));

    buy_.UnitPrice = 0;
    sell_.UnitPrice = 0;
    BuyPriceLb->setText(QStringLiteral("0"));
    SellPriceLb->setText(QStringLiteral("0"));
    // Max 1 with the current Min clamps each value to at most 1 until the next tick sets the real
    // limits.
    buy_.Bar.SetMax(1);
    sell_.Bar.SetMax(1);
    ShowBars();

    // Rewritten in place rather than rebuilt, so the entry the player chose stays chosen each time the main
    // window hands the focus back.
    if (context_.inventory != nullptr)
        for (int slot = 1; slot <= MAX_INVENTORY_SLOTS; ++slot)
            WriteEntry(SellLst, slot, SellListEntry((*context_.inventory)[slot]));
}

void frmMerchant::Timer1_Timer()
{
    static const UserInventory emptyInventory;
    // With no inventory, the buy limit is the full 99 and a selected sell slot is priced as an
    // empty one.
    const UserInventory& inventory = context_.inventory != nullptr ? *context_.inventory : emptyInventory;

    if (const int p = SelectedPosition(BuyLst); p > 0) {
        static const MerchantGoodsEntry emptyEntry;
        // An entry beyond the table, or no table at all, is priced as an empty entry: price 0 and
        // a bar of zeros.
        const bool known = context_.goods != nullptr && p <= MaxMerchantGoods;
        RefreshBuySide(buy_, known ? (*context_.goods)[static_cast<std::size_t>(p - 1)] : emptyEntry, inventory);
        // Price is 64-bit, so 99 units at a large unit price show whole.
        BuyPriceLb->setText(QString::number(buy_.Price()));
    }
    // A list with no selection leaves its side as it last was, including a bar just reset by a
    // trade.
    if (const int p = SelectedPosition(SellLst); p > 0) {
        static const InventorySlot emptySlot;
        RefreshSellSide(sell_, UserInventory::Contains(p) ? inventory[p] : emptySlot);
        SellPriceLb->setText(QString::number(sell_.Price()));
    }
    ShowBars();
}

void frmMerchant::BuyCom_Click()
{
    const int p = SelectedPosition(BuyLst);
    if (p == 0)
        return;
    // The request carries the goods entry's amount copied at the last refresh, the position from
    // 1, and the chosen amount.
    Send(BuyCommand(buy_.CopiedAmount, p, buy_.Bar.Value));
    ResetAmountBars();
}

void frmMerchant::SellCom_Click()
{
    const int p = SelectedPosition(SellLst);
    if (p == 0)
        return;
    // A sale names the inventory slot position and the chosen amount only.
    Send(SellCommand(p, sell_.Bar.Value));
    ResetAmountBars();
}

void frmMerchant::Command2_Click() { close(); }

void frmMerchant::BuyLst_RightRelease()
{
    const int p = SelectedPosition(BuyLst);
    if (p == 0 || p > MaxMerchantGoods || context_.goods == nullptr)
        return;
    // Positions are checked against 20 first; entry n is read from index n - 1.
    Send(ViewMerchantObjectCommand((*context_.goods)[static_cast<std::size_t>(p - 1)].ObjIndex));
}

void frmMerchant::SellLst_RightRelease()
{
    const int p = SelectedPosition(SellLst);
    if (p == 0 || !UserInventory::Contains(p) || context_.inventory == nullptr)
        return;
    Send(ViewObjectCommand((*context_.inventory)[p].ObjIndex));
}

void frmMerchant::SellLst_DblClick()
{
    if (const int p = SelectedPosition(SellLst); p > 0)
        Send(MerchantUseCommand(p));
}

bool frmMerchant::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

bool frmMerchant::eventFilter(QObject* watched, QEvent* event)
{
    const bool buyList = watched == BuyLst->viewport();
    const bool sellList = watched == SellLst->viewport();
    const QEvent::Type type = event->type();
    if ((!buyList && !sellList) ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick))
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
        // A right click describes the entry already chosen; it never chooses the one under the mouse.
        if (type == QEvent::MouseButtonRelease) {
            if (buyList)
                BuyLst_RightRelease();
            else
                SellLst_RightRelease();
        }
        // Press, release and double-click of the right button are all consumed, so the list never
        // sees them and cannot change its selection.
        return true;
    }
    // The lists select on the press, so by the second click the entry under the mouse is the selected one.
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton && sellList)
        SellLst_DblClick();
    // Left-button events go on to the list, so it still selects on the press.
    return QWidget::eventFilter(watched, event);
}

void frmMerchant::paintEvent(QPaintEvent*)
{
    // The background: a dark bronze plate with a rule between the buy and the sell half.
    QPainter p(this);
    QLinearGradient plate(0, 0, 0, height());
    plate.setColorAt(0.0, QColor(0x3A, 0x26, 0x12));
    plate.setColorAt(0.5, QColor(0x1C, 0x12, 0x08));
    plate.setColorAt(1.0, QColor(0x3A, 0x26, 0x12));
    p.fillRect(rect(), plate);
    p.setPen(QPen(QColor(0xC8, 0x9A, 0x50), 1));
    // The rule at y 154 falls between the Buy button, which ends at 151, and the Sell heading,
    // which starts at 156.
    p.drawLine(8, 154, width() - 8, 154);
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void frmMerchant::closeEvent(QCloseEvent* event)
{
    unloaded_ = true;
    // Stopped so that no tick runs on the closing form before it is deleted.
    Timer1->stop();
    QWidget::closeEvent(event);
}

MerchantWindow::MerchantWindow(Connection& connection, const UserInventory& inventory, QWidget* mainWindow)
{
    context_.connection = &connection;
    // The form reads the goods through a pointer to this object's own table, so this
    // MerchantWindow must outlive every form it loads.
    context_.goods = &MerchantGoods;
    context_.inventory = &inventory;
    context_.mainWindow = mainWindow;
}

frmMerchant* MerchantWindow::Load()
{
    if (form_.isNull() || form_->IsUnloaded())
        form_ = new frmMerchant(context_, context_.mainWindow);
    return form_.data();
}

void MerchantWindow::OpenMerchant(const std::string& name)
{
    frmMerchant* form = Load();
    form->setWindowTitle(QStringLiteral("Buy/Sell from ") + FromWire(name));
    form->show();
    form->raise();
    // Activation fills the sell list and zeroes the prices; the timer then prices whatever is
    // selected.
    form->activateWindow();
}

void MerchantWindow::SetMerchantGoods(int slot, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                                      std::int32_t value, std::int16_t grh, const std::string& colourCode)
{
    // Out-of-range slots are ignored before the table or the window is touched.
    if (slot < 1 || slot > MaxMerchantGoods)
        return;
    MerchantGoodsEntry& entry = MerchantGoods[static_cast<std::size_t>(slot - 1)];
    entry.Amount = amount;
    entry.ObjIndex = objIndex;
    entry.Name = name;
    entry.Value = value;
    entry.Grh.GrhIndex = grh;
    entry.Grh.ColourCode = ColourCodeText(colourCode);
    // Load builds the form hidden when needed, so the names arrive before OpenMerchant shows it.
    Load()->SetBuyEntry(slot, name);
}

void MerchantWindow::UpdateSellEntry(int slot, const std::string& label)
{
    frmMerchant* form = Form();
    // A hidden window is not written; the next activation rewrites the whole sell list from the
    // inventory.
    if (form != nullptr && form->isVisible())
        form->SetSellEntry(slot, label);
}

void MerchantWindow::Unload()
{
    // close runs closeEvent, which marks the form unloaded and stops its timer before deletion.
    if (!form_.isNull())
        form_->close();
    form_ = nullptr;
}

} // namespace veyra
