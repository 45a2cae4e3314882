/*
 * Maps key codes to what the main window does with them. MovementKeyHeading turns the six movement
 * keys into headings, and IsMovementKey is built on it. KeyUpRule tries its rules in a fixed
 * order: movement keys, then the rules skipped while locked, then the rest.
 */
#include "input/KeyRules.h"

#include "world/Types.h"

namespace veyra {

int MovementKeyHeading(int keyCode)
{
    switch (keyCode) {
    case Vk::Home:
        return HeadingNorth;
    case Vk::PageUp:
        return HeadingNorthEast;
    case Vk::PageDown:
        return HeadingSouthEast;
    case Vk::End:
        return HeadingSouth;
    case Vk::Delete:
        return HeadingSouthWest;
    case Vk::Insert:
        return HeadingNorthWest;
    default:
        // IsMovementKey treats this 0 as not a movement key.
        return 0;
    }
}

bool IsMovementKey(int keyCode)
{
    return MovementKeyHeading(keyCode) != 0;
}

bool KeyPressGoesToChat(int charCode)
{
    return charCode == Vk::Backspace || (charCode >= 32 && charCode <= 126);
}

KeyUpAction KeyUpRule(int keyCode, int modifiers, bool locked)
{
    if (IsMovementKey(keyCode))
        return KeyUpAction::Consume;
    // All three modifier bits are masked before comparing with CtrlMask, so Ctrl+Shift+G
    // (modifiers 3, not 2) is no Get.
    const bool withCtrl = (modifiers & (ShiftMask | CtrlMask | AltMask)) == CtrlMask;
    if (!locked) {
        if (keyCode == Vk::G && withCtrl)
            return KeyUpAction::Get;
        if (keyCode == Vk::D && withCtrl)
            return KeyUpAction::Drop;
        if (keyCode == Vk::Alt)
            return KeyUpAction::Attack;
    }
    if (keyCode == Vk::S && withCtrl)
        return KeyUpAction::Sit;
    if (keyCode == Vk::Right)
        return KeyUpAction::TurnRight;
    if (keyCode == Vk::Left)
        return KeyUpAction::TurnLeft;
    // F1 to F4 map onto QuickUse1 to QuickUse4 by offset, because the enumerators are consecutive:
    // F3 (114) gives QuickUse1 + 2, which is QuickUse3.
    if (keyCode >= Vk::F1 && keyCode <= Vk::F4)
        return static_cast<KeyUpAction>(static_cast<int>(KeyUpAction::QuickUse1) + keyCode - Vk::F1);
    return KeyUpAction::None;
}

} // namespace veyra
