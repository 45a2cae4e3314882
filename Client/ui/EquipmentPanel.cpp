/*
 * Builds the equipment panel's controls inside its picture area from a table and connects its four
 * drop-down lists to the server. The constructor creates the controls with kit::Build, puts the
 * line overlay beneath everything, and connects each list's activated signal together with the
 * object kind of that list. RefreshEquipmentLists refills the lists from the player's inventory
 * through EquipmentListEntries. A pick passes through EquipmentChoiceSlot, which yields an
 * inventory slot, and is sent as a use command. List maps a kind to its list, so that the refresh
 * and the click share one lookup.
 */
#include "ui/EquipmentPanel.h"

#include "net/Commands.h"
#include "ui/WindowKit.h"
#include "ui/WireText.h"

#include <QComboBox>
#include <QPainter>
#include <QWidget>

namespace veyra {
namespace {

// The four lines joining the labels to the figure of the panel's picture.
class EquipmentLines : public QWidget {
public:
    explicit EquipmentLines(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("EquipmentLines"));
        // The overlay covers the whole panel, so it lets clicks through to the lists beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

protected:
    // The coordinates are in the panel's own pixels and end at the labels and lists placed in
    // EquipmentControls, so moving one of those means moving its line too.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QColor(0x00, 0xC0, 0xC0));
        painter.drawLine(48, 122, 84, 56);
        painter.drawLine(50, 148, 146, 116);
        painter.drawLine(64, 206, 158, 182);
        painter.drawLine(28, 172, 50, 256);
    }
};

using namespace kit;

// The factory that the Kind::Custom entry of the table calls to create the overlay.
QWidget* MakeLines(QWidget* parent) { return new EquipmentLines(parent); }

constexpr Typeface CaptionFont{12, true};

// The names of the four drop-downs must match the lists table in the constructor, because Get
// looks them up by name; the labels have no name because nothing looks them up.
constexpr Control EquipmentControls[] = {
    {.name = "EquipmentLines", .kind = Kind::Custom, .rect = {0, 0, 225, 340}, .make = MakeLines},
    {.name = "EquipLb", .kind = Kind::Label, .rect = {2, 4, 130, 22}, .caption = "Equipment", .font = {14.25, true},
     .style = look::WhiteText},
    {.name = nullptr, .kind = Kind::Label, .rect = {48, 36, 80, 16}, .caption = "Helmet", .font = CaptionFont,
     .style = look::WhiteText},
    {.name = nullptr, .kind = Kind::Label, .rect = {118, 86, 80, 18}, .caption = "Armour", .font = CaptionFont,
     .style = look::WhiteText},
    {.name = nullptr, .kind = Kind::Label, .rect = {96, 148, 120, 18}, .caption = "Force Shield", .font = CaptionFont,
     .style = look::WhiteText},
    {.name = nullptr, .kind = Kind::Label, .rect = {50, 238, 80, 18}, .caption = "Weapon", .font = CaptionFont,
     .style = look::WhiteText},
    {.name = "HelmCom", .kind = Kind::DropDown, .rect = {28, 52, 113, 21}, .font = {8.25, true},
     .style = look::BlackDropDown},
    {.name = "ArmourCom", .kind = Kind::DropDown, .rect = {100, 104, 113, 21}, .font = {8.25, true},
     .style = look::BlackDropDown},
    {.name = "ShieldCom", .kind = Kind::DropDown, .rect = {104, 166, 113, 21}, .font = {8.25, true},
     .style = look::BlackDropDown},
    {.name = "WeaponCom", .kind = Kind::DropDown, .rect = {4, 256, 113, 21}, .toolTip = "Double click to equip a item.",
     .font = {8.25, true}, .style = look::BlackDropDown},
};

} // namespace

EquipmentPanel::EquipmentPanel(const PlayerUiContext& context, QWidget* equipPic)
    : QObject(equipPic), context_(context), equipPic_(equipPic)
{
    // Build creates every entry of the table as a child of equipPic.
    const Controls controls = Build(*equipPic, EquipmentControls);
    // Under everything, the panel's buttons included.
    controls.Find("EquipmentLines")->lower();
    // Pairs each member with its control name and object kind, so that one loop sets up all four
    // lists.
    const struct {
        QComboBox** member;
        const char* name;
        std::uint8_t kind;
    } lists[] = {{&HelmCom, "HelmCom", OBJTYPE_HELM},
                 {&ArmourCom, "ArmourCom", OBJTYPE_ARMOUR},
                 {&ShieldCom, "ShieldCom", OBJTYPE_SHIELD},
                 {&WeaponCom, "WeaponCom", OBJTYPE_WEAPON}};
    // Each list can show one more entry than there are inventory slots before it needs to scroll.
    for (const auto& [member, name, kind] : lists) {
        *member = controls.Get<QComboBox>(name);
        (*member)->setMaxVisibleItems(MAX_INVENTORY_SLOTS + 1);
        panel::IgnoreWheelWhileClosed(*member);
        // activated: the player's pick only, also of the entry already shown.
        connect(*member, &QComboBox::activated, this, [this, kind](int index) { EquipmentList_Click(kind, index); });
    }
}

// Any other kind gives null. EquipmentList_Click checks for that, while RefreshEquipmentLists
// relies on EquipmentRefreshOrder holding only these four kinds.
QComboBox* EquipmentPanel::List(std::uint8_t kind) const
{
    switch (kind) {
    case OBJTYPE_WEAPON:
        return WeaponCom;
    case OBJTYPE_ARMOUR:
        return ArmourCom;
    case OBJTYPE_SHIELD:
        return ShieldCom;
    case OBJTYPE_HELM:
        return HelmCom;
    default:
        return nullptr;
    }
}

void EquipmentPanel::RefreshEquipmentLists()
{
    // Before a player exists there is no inventory to list.
    if (context_.player == nullptr)
        return;
    for (const std::uint8_t kind : EquipmentRefreshOrder) {
        QComboBox* combo = List(kind);
        // The list is cleared and refilled, and each entry carries its item data. Setting the
        // index in code does not emit activated, so a rebuild sends nothing.
        combo->clear();
        for (const EquipmentEntry& entry : EquipmentListEntries(context_.player->Inventory, kind))
            combo->addItem(FromWire(entry.Text), entry.ItemData);
        combo->setCurrentIndex(0);
    }
}

void EquipmentPanel::EquipmentList_Click(std::uint8_t kind, int position)
{
    const QComboBox* combo = List(kind);
    // Rejects a list that could not be found and any position outside the current entries, -1
    // included.
    if (combo == nullptr || position < 0 || position >= combo->count())
        return;
    const int itemData = combo->itemData(position).toInt();
    // The panel's visibility goes to EquipmentChoiceSlot as well, and a slot of 0 or less means
    // there is nothing to send.
    if (const int slot = EquipmentChoiceSlot(kind, position, itemData, panel::PanelVisible(equipPic_)); slot > 0)
        context_.Send(UseCommand(slot));
}

} // namespace veyra
