#include "ui/EquipmentPanel.h"

#include "net/Commands.h"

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
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

protected:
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

} // namespace

EquipmentPanel::EquipmentPanel(const PlayerUiContext& context, QWidget* equipPic)
    : QObject(equipPic), context_(context), equipPic_(equipPic)
{
    auto* lines = new EquipmentLines(equipPic);
    lines->lower();

    const QFont caption = panel::Font(12, true);
    panel::MakeLabel(equipPic, "EquipLb", QStringLiteral("Equipment"), QRect(2, 4, 130, 22), panel::Font(14.25, true));
    panel::MakeLabel(equipPic, nullptr, QStringLiteral("Helmet"), QRect(48, 36, 80, 16), caption);
    panel::MakeLabel(equipPic, nullptr, QStringLiteral("Armour"), QRect(118, 86, 80, 18), caption);
    panel::MakeLabel(equipPic, nullptr, QStringLiteral("Force Shield"), QRect(96, 148, 120, 18), caption);
    panel::MakeLabel(equipPic, nullptr, QStringLiteral("Weapon"), QRect(50, 238, 80, 18), caption);

    auto makeList = [&](const char* name, const QRect& geometry, std::uint8_t kind) {
        auto* combo = new QComboBox(equipPic);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setGeometry(geometry);
        combo->setFont(panel::Font(8.25, true));
        combo->setStyleSheet(QStringLiteral(
            "QComboBox, QComboBox QAbstractItemView { background: black; color: white; }"));
        combo->setMaxVisibleItems(MAX_INVENTORY_SLOTS + 1);
        // activated: the player's pick only, also of the entry already shown.
        connect(combo, &QComboBox::activated, this, [this, kind](int index) { EquipmentList_Click(kind, index); });
        return combo;
    };
    HelmCom = makeList("HelmCom", QRect(28, 52, 113, 21), OBJTYPE_HELM);
    ArmourCom = makeList("ArmourCom", QRect(100, 104, 113, 21), OBJTYPE_ARMOUR);
    ShieldCom = makeList("ShieldCom", QRect(104, 166, 113, 21), OBJTYPE_SHIELD);
    WeaponCom = makeList("WeaponCom", QRect(4, 256, 113, 21), OBJTYPE_WEAPON);
    WeaponCom->setToolTip(QStringLiteral("Double click to equip a item."));
}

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
    if (context_.player == nullptr)
        return;
    for (const std::uint8_t kind : EquipmentRefreshOrder) {
        QComboBox* combo = List(kind);
        combo->clear();
        for (const EquipmentEntry& entry : EquipmentListEntries(context_.player->Inventory, kind))
            combo->addItem(panel::FromWire(entry.Text), entry.ItemData);
        combo->setCurrentIndex(0);
    }
}

void EquipmentPanel::EquipmentList_Click(std::uint8_t kind, int position)
{
    const QComboBox* combo = List(kind);
    if (combo == nullptr || position < 0 || position >= combo->count())
        return;
    const int itemData = combo->itemData(position).toInt();
    if (const int slot = EquipmentChoiceSlot(kind, position, itemData, panel::PanelVisible(equipPic_)); slot > 0)
        context_.Send(UseCommand(slot));
}

} // namespace veyra
