#pragma once
// What the main window's player panels (inventory, equipment, statistics, vitals) and its keyboard and
// mouse input read and send through. Everything outlives the panels.
#include "net/Connection.h"
#include "world/Player.h"

#include <QComboBox>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <string>

namespace veyra {

struct World;
struct Graphics;

struct PlayerUiContext {
    Connection* connection = nullptr;
    Player* player = nullptr;
    World* world = nullptr;       // the lock, the loaded map, the user's cell, the Grh index
    Graphics* graphics = nullptr; // the object preview draws through it; nullptr draws nothing

    void Send(const std::string& message) const
    {
        if (connection != nullptr)
            SendData(*connection, message);
    }
};

namespace panel {

// Whether a panel is shown as far as its own window is concerned (also while the window is hidden).
inline bool PanelVisible(const QWidget* panelWidget)
{
    return panelWidget != nullptr && panelWidget->isVisibleTo(panelWidget->window());
}

// A closed drop-down list takes no wheel turns: the pointer passing over it is no pick, and a pick here
// equips or chooses a quick-use slot. Its open list still scrolls with the wheel.
class ClosedListIgnoresWheel : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Wheel; }
};

inline void IgnoreWheelWhileClosed(QComboBox* list)
{
    list->installEventFilter(new ClosedListIgnoresWheel(list));
}

} // namespace panel
} // namespace veyra
