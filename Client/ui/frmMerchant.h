#pragma once
// The trading window: the merchant's goods with a buy amount and price above, the player's own inventory
// with a sell amount and price below. The server opens it and fills the goods; the window only sends
// requests. Ranges, amounts and prices are polled every 100 ms.
#include "net/Connection.h"
#include "world/Player.h"
#include "world/Types.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTimer;

namespace veyra {

inline constexpr int MaxMerchantGoods = 20;
// A purchase may not raise the player's holding of one object above this.
inline constexpr int MaxHeldAmount = 99;

struct MerchantGoodsEntry {
    std::int16_t ObjIndex = 0; // 0: empty entry
    std::string Name;
    GrhAnim Grh;
    std::int16_t Amount = 0;
    std::int32_t Value = 0; // price of one unit
};

// Entry n (1 to 20) is [n - 1]. Kept for the whole run: closing the window does not clear it.
using MerchantGoodsTable = std::array<MerchantGoodsEntry, MaxMerchantGoods>;

// The range and value of an amount scroll bar. The value always ends inside the range after a change,
// moved to the nearer end; when the maximum lies below the minimum (nothing may be bought) it ends on
// the maximum, so the amount shown and sent is that maximum (0) rather than an amount that is not allowed.
struct AmountBar {
    int Min = 1;
    int Max = 1;
    int Value = 1;

    void SetMin(int min);
    void SetMax(int max);
    void SetValue(int value);
    void Reset() { Min = Max = Value = 0; }
    bool operator==(const AmountBar&) const = default;

private:
    void Clamp();
};

// One half of the window: its amount bar and the copy of the selected entry it prices.
struct MerchantSide {
    AmountBar Bar;
    std::int16_t CopiedAmount = 0; // Amount of the entry last copied; "BOB" sends it
    std::int32_t UnitPrice = 0;

    // Computed in 64 bits: 99 times a large unit price is shown as it is, never wrapped.
    std::int64_t Price() const { return static_cast<std::int64_t>(Bar.Value) * UnitPrice; }
};

// How many more of the object the player may buy: 99 less the amount of the first slot holding it, or
// 99 when no slot does; never below 0, even when the server reports more than 99 held.
int BuyLimit(const UserInventory& inventory, std::int16_t objIndex);

// The buy side's refresh for the selected goods entry.
void RefreshBuySide(MerchantSide& side, const MerchantGoodsEntry& entry, const UserInventory& inventory);
// The sell side's refresh for the selected inventory slot.
void RefreshSellSide(MerchantSide& side, const InventorySlot& slot);

// A sell list entry: the bare name when the slot holds less than one, otherwise "(3) Rope".
std::string SellListEntry(const InventorySlot& slot);

// What the merchant window reads and sends through; everything outlives the window.
struct MerchantContext {
    Connection* connection = nullptr;
    const MerchantGoodsTable* goods = nullptr;
    const UserInventory* inventory = nullptr;
    QWidget* mainWindow = nullptr; // the window is placed relative to it when activated
};

class frmMerchant : public QWidget {
    Q_OBJECT
public:
    explicit frmMerchant(const MerchantContext& context, QWidget* parent = nullptr);

    // Writes the text at entry position slot (1 to 20) of the list, adding blank entries up to it when
    // the list is shorter.
    void SetBuyEntry(int slot, const std::string& text);
    void SetSellEntry(int slot, const std::string& text);

    // Event handlers, public so that tests can run them at a chosen moment.
    void Form_Activate();
    void Timer1_Timer();
    void BuyCom_Click();
    void SellCom_Click();
    void Command2_Click();
    void BuyLst_RightRelease();
    void SellLst_RightRelease();
    void SellLst_DblClick();

    const MerchantSide& BuySide() const { return buy_; }
    bool IsUnloaded() const { return unloaded_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* BuyPriceLb = nullptr;
    QListWidget* BuyLst = nullptr;
    QLabel* Label3 = nullptr;
    QScrollBar* BuyAmSc = nullptr;
    QLabel* BuyAmLb = nullptr;
    QPushButton* BuyCom = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* SellPriceLb = nullptr;
    QListWidget* SellLst = nullptr;
    QLabel* Label7 = nullptr;
    QScrollBar* SellAmSC = nullptr;
    QLabel* SellAmLb = nullptr;
    QPushButton* SellCom = nullptr;
    QPushButton* Command2 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Selected entry position counting from 1, or 0 when nothing is selected.
    static int SelectedPosition(const QListWidget* list);
    void ResetAmountBars();
    // Shows the bars' ranges and values in the scroll bars and the amount labels.
    void ShowBars();
    void Send(const std::string& message);

    MerchantContext context_;
    MerchantSide buy_;
    MerchantSide sell_;
    bool showingBars_ = false;
    bool unloaded_ = false;
};

// The merchant window as the rest of the client sees it: the goods table for the whole run and the window,
// loaded on first need and gone once closed.
class MerchantWindow {
public:
    MerchantWindow(Connection& connection, const UserInventory& inventory, QWidget* mainWindow);

    // "LMS": shows the window with the caption "Buy/Sell from " and the name.
    void OpenMerchant(const std::string& name);
    // "SBS": stores goods entry slot (1 to 20; any other slot is ignored) and writes the name into the
    // window's buy list, loading the window (hidden) when needed.
    void SetMerchantGoods(int slot, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                          std::int32_t value, std::int16_t grh, const std::string& colourCode);
    // An inventory slot changed: while the window is visible its sell list entry shows the slot's label.
    void UpdateSellEntry(int slot, const std::string& label);

    frmMerchant* Form() const { return form_.isNull() || form_->IsUnloaded() ? nullptr : form_.data(); }
    void Unload();

    MerchantGoodsTable MerchantGoods;

private:
    frmMerchant* Load();

    MerchantContext context_;
    QPointer<frmMerchant> form_;
};

} // namespace veyra
