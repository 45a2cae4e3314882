#include "ui/frmMerchant.h"

#include "net/Commands.h"
#include "ui/WireText.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>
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
        side.Bar.SetMin(1);
        side.Bar.SetMax(BuyLimit(inventory, entry.ObjIndex));
    } else {
        // The copied amount stays that of the last real entry: Buy still sends it.
        side.UnitPrice = 0;
        side.Bar.Reset();
    }
}

void RefreshSellSide(MerchantSide& side, const InventorySlot& slot)
{
    if (slot.ObjIndex > 0) {
        side.CopiedAmount = slot.Amount;
        side.UnitPrice = slot.Value;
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
    return "(" + std::to_string(slot.Amount) + ") " + slot.Name;
}

namespace {

QFont WindowFont(double pointSize, bool bold, bool italic = false, bool underline = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

QListWidget* MakeList(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFont(WindowFont(8.25, true));
    list->setStyleSheet(QStringLiteral("QListWidget { background: black; color: white; border: 1px solid #606060; }"));
    return list;
}

QScrollBar* MakeAmountBar(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(geometry);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    return bar;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

void WriteEntry(QListWidget* list, int position, const std::string& text)
{
    while (list->count() < position)
        list->addItem(QString());
    list->item(position - 1)->setText(FromWire(text));
}

} // namespace

frmMerchant::frmMerchant(const MerchantContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context)
{
    setObjectName(QStringLiteral("frmMerchant"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Buy/Sell"));
    setFixedSize(224, 339);

    const QFont heading = WindowFont(14.25, true, false, true);
    const QFont value = WindowFont(12, true, true);
    // The price and amount labels grow to the right edge: a price of several digits must show whole.
    Label1 = MakeLabel(this, "Label1", QStringLiteral("Buy"), QRect(18, 2, 43, 19), heading);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Price:"), QRect(82, 2, 55, 20), value);
    BuyPriceLb = MakeLabel(this, "BuyPriceLb", QStringLiteral("0"), QRect(134, 2, 88, 20), value);
    BuyLst = MakeList(this, "BuyLst", QRect(14, 22, 197, 82));
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Amount:"), QRect(18, 110, 77, 20), value);
    BuyAmSc = MakeAmountBar(this, "BuyAmSc", QRect(94, 114, 77, 13));
    BuyAmLb = MakeLabel(this, "BuyAmLb", QStringLiteral("1"), QRect(174, 110, 48, 20), value);
    BuyCom = MakeButton(this, "BuyCom", QStringLiteral("Buy"), QRect(18, 132, 189, 19));
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Sell"), QRect(18, 156, 52, 19), heading);
    Label5 = MakeLabel(this, "Label5", QStringLiteral("Price:"), QRect(86, 156, 55, 20), value);
    SellPriceLb = MakeLabel(this, "SellPriceLb", QStringLiteral("0"), QRect(138, 156, 84, 20), value);
    SellLst = MakeList(this, "SellLst", QRect(14, 176, 197, 82));
    Label7 = MakeLabel(this, "Label7", QStringLiteral("Amount:"), QRect(18, 264, 77, 20), value);
    SellAmSC = MakeAmountBar(this, "SellAmSC", QRect(94, 268, 77, 13));
    SellAmLb = MakeLabel(this, "SellAmLb", QStringLiteral("1"), QRect(174, 264, 48, 20), value);
    SellCom = MakeButton(this, "SellCom", QStringLiteral("Sell"), QRect(18, 284, 189, 19));
    Command2 = MakeButton(this, "Command2", QStringLiteral("Done"), QRect(134, 312, 87, 23));
    ShowBars();

    connect(BuyCom, &QPushButton::clicked, this, [this] { BuyCom_Click(); });
    connect(SellCom, &QPushButton::clicked, this, [this] { SellCom_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(BuyAmSc, &QScrollBar::valueChanged, this, [this](int v) {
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
    BuyLst->viewport()->installEventFilter(this);
    SellLst->viewport()->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1->start();
}

int frmMerchant::SelectedPosition(const QListWidget* list)
{
    const int row = list->currentRow();
    if (row < 0 || list->selectedItems().isEmpty())
        return 0;
    return row + 1;
}

void frmMerchant::SetBuyEntry(int slot, const std::string& text)
{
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
        widget->setValue(bar->Value);
        label->setText(QString::number(bar->Value));
    }
    showingBars_ = false;
}

void frmMerchant::ResetAmountBars()
{
    buy_.Bar.Reset();
    sell_.Bar.Reset();
    ShowBars();
}

void frmMerchant::Send(const std::string& message)
{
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
    const UserInventory& inventory = context_.inventory != nullptr ? *context_.inventory : emptyInventory;

    if (const int p = SelectedPosition(BuyLst); p > 0) {
        static const MerchantGoodsEntry emptyEntry;
        const bool known = context_.goods != nullptr && p <= MaxMerchantGoods;
        RefreshBuySide(buy_, known ? (*context_.goods)[static_cast<std::size_t>(p - 1)] : emptyEntry, inventory);
        BuyPriceLb->setText(QString::number(buy_.Price()));
    }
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
    Send(BuyCommand(buy_.CopiedAmount, p, buy_.Bar.Value));
    ResetAmountBars();
}

void frmMerchant::SellCom_Click()
{
    const int p = SelectedPosition(SellLst);
    if (p == 0)
        return;
    Send(SellCommand(p, sell_.Bar.Value));
    ResetAmountBars();
}

void frmMerchant::Command2_Click() { close(); }

void frmMerchant::BuyLst_RightRelease()
{
    const int p = SelectedPosition(BuyLst);
    if (p == 0 || p > MaxMerchantGoods || context_.goods == nullptr)
        return;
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
        return true;
    }
    // The lists select on the press, so by the second click the entry under the mouse is the selected one.
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton && sellList)
        SellLst_DblClick();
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
    p.drawLine(8, 154, width() - 8, 154);
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void frmMerchant::closeEvent(QCloseEvent* event)
{
    unloaded_ = true;
    Timer1->stop();
    QWidget::closeEvent(event);
}

MerchantWindow::MerchantWindow(Connection& connection, const UserInventory& inventory, QWidget* mainWindow)
{
    context_.connection = &connection;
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
    form->activateWindow();
}

void MerchantWindow::SetMerchantGoods(int slot, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                                      std::int32_t value, std::int16_t grh, const std::string& colourCode)
{
    if (slot < 1 || slot > MaxMerchantGoods)
        return;
    MerchantGoodsEntry& entry = MerchantGoods[static_cast<std::size_t>(slot - 1)];
    entry.Amount = amount;
    entry.ObjIndex = objIndex;
    entry.Name = name;
    entry.Value = value;
    entry.Grh.GrhIndex = grh;
    entry.Grh.ColourCode = ColourCodeText(colourCode);
    Load()->SetBuyEntry(slot, name);
}

void MerchantWindow::UpdateSellEntry(int slot, const std::string& label)
{
    frmMerchant* form = Form();
    if (form != nullptr && form->isVisible())
        form->SetSellEntry(slot, label);
}

void MerchantWindow::Unload()
{
    if (!form_.isNull())
        form_->close();
    form_ = nullptr;
}

} // namespace veyra
