#include "ui/FrmMainKeys.h"

#include "net/Commands.h"
#include "ui/InventoryPanel.h"
#include "world/World.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace veyra {

void SetMoveKeyHeld(MoveKeyState& keys, int keyCode, bool down)
{
    for (std::size_t i = 0; i < MoveKeyCodes.size(); ++i)
        if (MoveKeyCodes[i] == keyCode)
            keys.Held[i] = down;
}

int VirtualKeyCode(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F4)
        return Vk::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return Vk::Backspace;
    case Qt::Key_Alt:
        return Vk::Alt;
    case Qt::Key_PageUp:
        return Vk::PageUp;
    case Qt::Key_PageDown:
        return Vk::PageDown;
    case Qt::Key_End:
        return Vk::End;
    case Qt::Key_Home:
        return Vk::Home;
    case Qt::Key_Left:
        return Vk::Left;
    case Qt::Key_Right:
        return Vk::Right;
    case Qt::Key_Insert:
        return Vk::Insert;
    case Qt::Key_Delete:
        return Vk::Delete;
    default:
        return 0;
    }
}

int ModifierMask(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        mask |= AltMask;
    return mask;
}

MainWindowInput::MainWindowInput(const MainInputContext& context, QObject* parent)
    : QObject(parent), context_(context)
{
    qApp->installEventFilter(this);
}

MainWindowInput::~MainWindowInput()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void MainWindowInput::FocusChatLine()
{
    if (context_.sndtxt != nullptr)
        context_.sndtxt->setFocus(Qt::OtherFocusReason);
}

bool MainWindowInput::Form_KeyDown(int keyCode)
{
    if (!IsMovementKey(keyCode))
        return false;
    FocusChatLine();
    return true;
}

bool MainWindowInput::Form_KeyPress(int charCode)
{
    if (KeyPressGoesToChat(charCode))
        FocusChatLine();
    return false;
}

bool MainWindowInput::Form_KeyUp(int keyCode, int modifiers)
{
    const PlayerUiContext& p = context_.player;
    const bool locked = p.world != nullptr && p.world->UserLocked != 0;
    const KeyUpAction action = KeyUpRule(keyCode, modifiers, locked);
    switch (action) {
    case KeyUpAction::None:
        return false;
    case KeyUpAction::Consume:
        break;
    case KeyUpAction::Get:
        p.Send(GetCommand());
        break;
    case KeyUpAction::Drop:
        if (context_.inventory != nullptr)
            context_.inventory->Command1_Click();
        break;
    case KeyUpAction::Attack:
        p.Send(AttackCommand());
        break;
    case KeyUpAction::Sit:
        p.Send(SitCommand());
        break;
    case KeyUpAction::TurnRight:
        p.Send(TurnRightCommand());
        break;
    case KeyUpAction::TurnLeft:
        p.Send(TurnLeftCommand());
        break;
    case KeyUpAction::QuickUse1:
    case KeyUpAction::QuickUse2:
    case KeyUpAction::QuickUse3:
    case KeyUpAction::QuickUse4: {
        const int n = static_cast<int>(action) - static_cast<int>(KeyUpAction::QuickUse1) + 1;
        p.Send(UseCommand(context_.inventory != nullptr ? context_.inventory->QuickUseSlot(n) : 0));
        break;
    }
    }
    return true;
}

void MainWindowInput::Form_MouseUp(int button, int x, int y)
{
    const PlayerUiContext& p = context_.player;
    if (p.world == nullptr)
        return;
    if (const auto tile = ClickTileAt(button, x, y, p.world->CurrentMap, p.world->UserX, p.world->UserY))
        p.Send(LeftClickCommand(tile->X, tile->Y));
}

bool MainWindowInput::InMainWindow(QObject* watched) const
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && context_.mainWindow != nullptr && widget->window() == context_.mainWindow;
}

std::pair<int, int> MainWindowInput::GameKey(const QKeyEvent* event) const
{
    const std::optional<KeyAction> action = keys_.ActionFor(event->key(), event->modifiers());
    if (!action)
        return {0, ModifierMask(event->modifiers())};
    const QKeyCombination key = DefaultKey(*action);
    return {VirtualKeyCode(key.key()), ModifierMask(key.keyboardModifiers())};
}

void MainWindowInput::SetPointerWalk(std::optional<QPoint> pointer)
{
    pointerWalking_ = pointer.has_value();
    if (context_.setPointerWalk)
        context_.setPointerWalk(pointer);
}

QPoint MainWindowInput::InClientArea(QWidget* widget, QPointF local) const
{
    const QPoint inClient = context_.clientArea != nullptr && widget != context_.clientArea
                                ? widget->mapTo(context_.clientArea, QPoint(0, 0))
                                : QPoint(0, 0);
    return QPoint(static_cast<int>(std::floor(local.x())), static_cast<int>(std::floor(local.y()))) + inClient;
}

bool MainWindowInput::IsWalkingKey(int qtKey) const
{
    return std::find(walkingKeys_.begin(), walkingKeys_.end(), qtKey) != walkingKeys_.end();
}

bool MainWindowInput::OnKeyPress(QWidget* receiver, QKeyEvent* event)
{
    // A walking key held on after its modifier was let go repeats as the bare key: it still only walks.
    if (event->isAutoRepeat() && IsWalkingKey(event->key()))
        return true;
    const int keyCode = GameKey(event).first;
    if (IsMovementKey(keyCode)) {
        // Held keys repeat their press; the key stays down until a release that is not a repeat.
        if (context_.setMoveKey)
            context_.setMoveKey(keyCode, true);
        if (!IsWalkingKey(event->key()))
            walkingKeys_.push_back(event->key());
        return Form_KeyDown(keyCode);
    }
    // F1 to F4 act on release only; their press must not reach a focused drop-down list, which would open
    // its list and take the release away from the window.
    if (keyCode >= Vk::F1 && keyCode <= Vk::F4)
        return true;
    const QString text = event->text();
    if (forwarding_ || text.size() != 1 || receiver == context_.sndtxt)
        return false;
    int charCode = text.front().unicode();
    // With Ctrl a letter types its control character (Ctrl+G is 7), whatever text the platform reports.
    if ((event->modifiers() & Qt::ControlModifier) && text.front().isLetter() && charCode < 128)
        charCode &= 0x1F;
    Form_KeyPress(charCode);
    // The character belongs to the chat line now that it has the focus, not to the list it was typed on.
    if (KeyPressGoesToChat(charCode) && context_.sndtxt != nullptr) {
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       static_cast<ushort>(event->count()));
        // The chat line may leave the key to its parents; it must not come back here as a new key.
        forwarding_ = true;
        QCoreApplication::sendEvent(context_.sndtxt, &copy);
        forwarding_ = false;
        return true;
    }
    return false;
}

bool MainWindowInput::OnKeyRelease(QKeyEvent* event)
{
    const auto [keyCode, modifiers] = GameKey(event);
    if (event->isAutoRepeat())
        return IsMovementKey(keyCode) || IsWalkingKey(event->key());
    const bool pressedHere = ForgetPress(event->key());
    if (EndWalk(event->key()))
        return true;
    if (!pressedHere)
        return false;
    return Form_KeyUp(keyCode, modifiers);
}

bool MainWindowInput::ForgetPress(int qtKey)
{
    const auto pressed = std::find(pressedKeys_.begin(), pressedKeys_.end(), qtKey);
    if (pressed == pressedKeys_.end())
        return false;
    pressedKeys_.erase(pressed);
    return true;
}

bool MainWindowInput::EndWalk(int qtKey)
{
    // Whatever the modifiers are by now: a walking key let go stops its walk.
    if (context_.setMoveKey)
        for (const KeyAction walk : keys_.WalksOnKey(qtKey))
            context_.setMoveKey(MoveKeyCodes[static_cast<std::size_t>(WalkHeading(walk) - 1)], false);
    const auto walked = std::find(walkingKeys_.begin(), walkingKeys_.end(), qtKey);
    if (walked == walkingKeys_.end())
        return false;
    walkingKeys_.erase(walked);
    return true;
}

bool MainWindowInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (InMainWindow(watched)) {
            // A press the window's widgets pass on to their parents comes here once for each.
            if (const auto* key = static_cast<QKeyEvent*>(event);
                !key->isAutoRepeat() && std::find(pressedKeys_.begin(), pressedKeys_.end(), key->key()) == pressedKeys_.end())
                pressedKeys_.push_back(key->key());
            return OnKeyPress(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        }
        break;
    case QEvent::KeyRelease:
        if (InMainWindow(watched))
            return OnKeyRelease(static_cast<QKeyEvent*>(event));
        // An open drop-down list or menu of this window takes the keys without the window losing the
        // keyboard: a walking key let go there must still end its walk, or the user walks on.
        if (const auto* key = static_cast<QKeyEvent*>(event); !key->isAutoRepeat()) {
            // Let go in another widget's window; the window system's own window of this one passes its keys
            // on to the widget that has the keyboard, which comes next.
            if (qobject_cast<QWidget*>(watched) != nullptr)
                ForgetPress(key->key());
            if (IsWalkingKey(key->key()))
                EndWalk(key->key());
        }
        break;
    case QEvent::ShortcutOverride:
        // The attack key is Alt, whose release is the game's: the menu bar must not be armed by it, or it
        // takes the keyboard and the next Down or Enter opens a menu that swallows the walking keys.
        if (InMainWindow(watched) && GameKey(static_cast<QKeyEvent*>(event)).first == Vk::Alt)
            return true;
        break;
    case QEvent::WindowDeactivate:
        // A key released while another window has the keyboard never reaches this one: without this the
        // user would walk on after letting go.
        if (watched == context_.mainWindow) {
            walkingKeys_.clear();
            pressedKeys_.clear();
            if (context_.setMoveKey)
                for (const int keyCode : MoveKeyCodes)
                    context_.setMoveKey(keyCode, false);
            if (pointerWalking_)
                SetPointerWalk(std::nullopt);
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == context_.mapView && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            SetPointerWalk(InClientArea(static_cast<QWidget*>(watched), mouse->position()));
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (pointerWalking_ && watched == context_.mapView) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::RightButton)
                SetPointerWalk(InClientArea(static_cast<QWidget*>(watched), mouse->position()));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == context_.mapView || (watched == context_.clientArea && context_.clientArea != nullptr)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton && pointerWalking_)
                SetPointerWalk(std::nullopt);
            const QPoint at = InClientArea(static_cast<QWidget*>(watched), mouse->position());
            const int button = mouse->button() == Qt::LeftButton    ? LeftButton
                               : mouse->button() == Qt::RightButton ? RightButton
                               : mouse->button() == Qt::MiddleButton ? 4
                                                                     : 0;
            Form_MouseUp(button, at.x(), at.y());
            // Handled once: the release must not bubble up to the client area and count again.
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace veyra
