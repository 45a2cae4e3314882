#pragma once
// The main window's keyboard and mouse: it sees every key before the control with the focus and may
// swallow it (an application-wide event filter limited to the main window), keeps the movement keys away
// from the lists, sends typing to the chat line, turns key releases into commands and a left click on
// the map view into the cell click. Keys are looked up in the player's bindings and then act as the game's
// own key of their action; the right button held over the map view walks toward the pointer.
#include "input/KeyRules.h"
#include "ui/KeyBindings.h"
#include "ui/PlayerUi.h"
#include "world/Movement.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QMouseEvent;

namespace veyra {

class InventoryPanel;

struct MainInputContext {
    PlayerUiContext player;
    QWidget* mainWindow = nullptr; // keys are the main window's while the focus is inside it
    QWidget* clientArea = nullptr; // click coordinates are taken relative to it
    QWidget* mapView = nullptr;    // clicks here (and on the client area itself) are map clicks
    QWidget* sndtxt = nullptr;     // the chat input line
    InventoryPanel* inventory = nullptr;
    // The movement keys' held state for the per-frame poll: key code (Home, Page Up, ...) and down/up.
    std::function<void(int keyCode, bool down)> setMoveKey;
    // Walking with the mouse: the pointer's place in the client area while the right button is held over
    // the map view, nothing once it is let go.
    std::function<void(std::optional<QPoint> pointer)> setPointerWalk;
};

// Records a movement key's press or release in the table the per-frame poll reads; other keys are ignored.
void SetMoveKeyHeld(MoveKeyState& keys, int keyCode, bool down);

// The key code of the main window's rules for a Qt key, or 0 for a key the window never looks at.
int VirtualKeyCode(int qtKey);
// The modifier bit set (ShiftMask, CtrlMask, AltMask) of a Qt modifier state.
int ModifierMask(Qt::KeyboardModifiers modifiers);

class MainWindowInput : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application.
    explicit MainWindowInput(const MainInputContext& context, QObject* parent = nullptr);
    ~MainWindowInput() override;

    // The handlers; each returns whether the event is used up.
    bool Form_KeyDown(int keyCode);
    bool Form_KeyPress(int charCode);
    bool Form_KeyUp(int keyCode, int modifiers);
    void Form_MouseUp(int button, int x, int y);

    void SetKeyBindings(const KeyBindings& keys) { keys_ = keys; }
    const KeyBindings& Keys() const { return keys_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InMainWindow(QObject* watched) const;
    bool OnKeyPress(QWidget* receiver, QKeyEvent* event);
    bool OnKeyRelease(QKeyEvent* event);
    // Forgets the key's press; false when this window never saw it.
    bool ForgetPress(int qtKey);
    // Ends the walks of a key let go; false when it started none.
    bool EndWalk(int qtKey);
    void FocusChatLine();
    // The game's own key code and modifiers of the action a key event is bound to; 0 when it is unbound.
    std::pair<int, int> GameKey(const QKeyEvent* event) const;
    bool IsWalkingKey(int qtKey) const;
    void SetPointerWalk(std::optional<QPoint> pointer);
    QPoint InClientArea(QWidget* widget, QPointF local) const;

    MainInputContext context_;
    bool forwarding_ = false;
    bool pointerWalking_ = false;
    // The keys whose press started a walk: their release ends it and nothing else, even when the
    // modifier that made them walk was let go first.
    std::vector<int> walkingKeys_;
    // The keys pressed while this window had the keyboard and not yet let go. Only their releases act: a
    // key pressed in another window (Enter or Alt+F4 closing a dialog, Alt+Tab back into the game) is let
    // go here, and must not drop, attack or use anything.
    std::vector<int> pressedKeys_;
    KeyBindings keys_;
};

} // namespace veyra
