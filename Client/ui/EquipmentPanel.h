#pragma once
// The equipment panel of the main window: one drop-down list per kind of worn object. Picking an entry
// equips it by asking the server to use that slot; the server's "REB" rebuilds the lists.
#include "ui/PlayerUi.h"

#include <QObject>

#include <cstdint>

class QComboBox;
class QWidget;

namespace veyra {

class EquipmentPanel : public QObject {
    Q_OBJECT
public:
    // equipPic: the panel's picture area (225 x 340).
    EquipmentPanel(const PlayerUiContext& context, QWidget* equipPic);

    // Rebuilds the four lists from the inventory and selects entry 0 of each. The selection is the
    // program's: it sends nothing (a worn shield or helm would otherwise be used again on every rebuild).
    void RefreshEquipmentLists();

    // The player picked entry position of the list for that kind.
    void EquipmentList_Click(std::uint8_t kind, int position);

    QComboBox* List(std::uint8_t kind) const;

    QComboBox* HelmCom = nullptr;
    QComboBox* ArmourCom = nullptr;
    QComboBox* ShieldCom = nullptr;
    QComboBox* WeaponCom = nullptr;

private:
    PlayerUiContext context_;
    QWidget* equipPic_;
};

} // namespace veyra
