/*
 * Builds a plain fixed-size widget with child areas at fixed places: three panel areas sharing one
 * rectangle, a vitals box below them, a map view, and a chat line. The real inventory, equipment,
 * stats and vitals panels are built into those areas, with MainWindowInput over the window, map
 * view and chat line. Every message the panels write lands in RecordingSocket, and TakeSent drains
 * it after pending events run. The input's move-key callback records the last held state of each
 * key in moveKeys.
 */
#pragma once
// A stand-in main window for the player panels: the four panel areas, the vitals box, a chat line and a
// map view at their places, with the real panels and input built into them, sending through a socket
// that records every message.
#include "net/Connection.h"
#include "ui/EquipmentPanel.h"
#include "ui/FrmMainKeys.h"
#include "ui/InventoryPanel.h"
#include "ui/StatsPanel.h"
#include "world/Player.h"
#include "world/World.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veyra::test {

class RecordingSocket : public SocketPort {
public:
    void Connect(const std::string&, int) override {}
    // Each message is expected to end in '\x01', which is stripped. A message without it gets "<no
    // terminator>" appended, so an exact comparison in a test fails.
    void Write(std::string_view bytes) override
    {
        std::string message(bytes);
        if (!message.empty() && message.back() == '\x01')
            message.pop_back();
        else
            message += "<no terminator>";
        sent.push_back(message);
    }
    std::vector<std::string> sent;
};

struct PanelHarness {
    PanelHarness()
    {
        // The connection must point at the recording socket and count as connected, or the panels
        // would have nowhere to send.
        connection.Socket = &socket;
        connection.Connected = true;
        window.setObjectName(QStringLiteral("TestMain"));
        // Only the inventory area starts visible; the equipment and stats areas share its
        // rectangle and start hidden. The vitals area sits at y 396, six pixels below the panels'
        // bottom at 390.
        window.setFixedSize(793, 551);
        invPic = Area("InvPic", QRect(8, 50, 225, 340));
        equipPic = Area("EquipPic", QRect(8, 50, 225, 340));
        statsPic = Area("StatsPic", QRect(8, 50, 225, 340));
        mainStatsPic = Area("MainStatsPic", QRect(8, 396, 225, 150));
        mapView = Area("MapView", QRect(240, 4, 550, 350));
        sndtxt = new QLineEdit(&window);
        sndtxt->setObjectName(QStringLiteral("sndtxt"));
        sndtxt->setGeometry(240, 526, 551, 20);
        equipPic->hide();
        statsPic->hide();

        const PlayerUiContext context{&connection, &player, world.get(), nullptr};
        inventory = new InventoryPanel(context, invPic, &window);
        equipment = new EquipmentPanel(context, equipPic);
        stats = new StatsPanel(context, statsPic);
        vitals = new VitalsBox(context, mainStatsPic);
        // MainInputContext is built last, after every widget it names exists.
        MainInputContext input{context, &window, &window, mapView, sndtxt, inventory,
                               [this](int key, bool down) { moveKeys[key] = down; }};
        keys = std::make_unique<MainWindowInput>(input);
    }

    QWidget* Area(const char* name, const QRect& geometry)
    {
        auto* area = new QWidget(&window);
        area->setObjectName(QString::fromLatin1(name));
        area->setGeometry(geometry);
        return area;
    }

    // Shows one of the four panels as the panel buttons would.
    void ShowPanel(QWidget* panelArea)
    {
        // Only the three panel areas are switched. Passing any other widget hides all three.
        for (QWidget* area : {invPic, statsPic, equipPic})
            area->setVisible(area == panelArea);
    }

    // Overwrites only these fields of the slot and redraws it; the slot's other fields keep their
    // values.
    void SetSlot(int slot, std::string name, std::int16_t amount, std::int16_t objIndex = 100,
                 std::uint8_t kind = 0, std::uint8_t equipped = 0)
    {
        InventorySlot& s = player.Inventory[slot];
        s.Name = std::move(name);
        s.Amount = amount;
        s.ObjIndex = objIndex;
        s.ObjType = kind;
        s.Equipped = equipped;
        inventory->UpdateInventorySlotDisplay(slot, 0);
    }

    std::vector<std::string> TakeSent()
    {
        // Events are processed first, so messages sent from queued work are included. The list is
        // left empty afterwards.
        QCoreApplication::processEvents();
        return std::exchange(socket.sent, {});
    }

    RecordingSocket socket;
    Connection connection;
    Player player;
    std::unique_ptr<World> world = std::make_unique<World>();
    QWidget window;
    QWidget* invPic = nullptr;
    QWidget* equipPic = nullptr;
    QWidget* statsPic = nullptr;
    QWidget* mainStatsPic = nullptr;
    QWidget* mapView = nullptr;
    QLineEdit* sndtxt = nullptr;
    InventoryPanel* inventory = nullptr;
    EquipmentPanel* equipment = nullptr;
    StatsPanel* stats = nullptr;
    VitalsBox* vitals = nullptr;
    std::unique_ptr<MainWindowInput> keys;
    // Keyed by the key number passed to the callback; a key that was never pressed has no entry.
    std::map<int, bool> moveKeys;
};

} // namespace veyra::test
