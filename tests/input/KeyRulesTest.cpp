/*
 * Checks the pure key-mapping functions. They decide which action a released key triggers from its
 * modifier mask and the locked flag, which heading number each movement key yields, and which
 * typed character codes are passed to chat.
 */
#include "input/KeyRules.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

// G and D act only with Ctrl alone, and Alt attacks whatever modifiers are held. A lock suppresses
// all three, but S with Ctrl, the arrows, F1 to F4 and the movement keys still act when locked. F4
// + 1 shows that the quick-use range stops at F4.
TEST(Keys, KeyUpRulesInOrder)
{
    using enum KeyUpAction;
    struct Case {
        int key;
        int modifiers;
        bool locked;
        KeyUpAction action;
    };
    const Case cases[] = {
        {Vk::G, CtrlMask, false, Get},
        {Vk::G, CtrlMask | ShiftMask, false, None},
        {Vk::G, 0, false, None},
        {Vk::G, CtrlMask, true, None},
        {Vk::D, CtrlMask, false, Drop},
        {Vk::D, CtrlMask | AltMask, false, None},
        {Vk::D, CtrlMask, true, None},
        {Vk::Alt, 0, false, Attack},
        {Vk::Alt, ShiftMask | CtrlMask, false, Attack},
        {Vk::Alt, 0, true, None},
        {Vk::S, CtrlMask, true, Sit},
        {Vk::S, ShiftMask, false, None},
        {Vk::Right, 0, true, TurnRight},
        {Vk::Left, ShiftMask, false, TurnLeft},
        {Vk::F1, 0, true, QuickUse1},
        {Vk::F1 + 2, 0, false, QuickUse3},
        {Vk::F4, CtrlMask, false, QuickUse4},
        {Vk::F4 + 1, 0, false, None},
        {Vk::Home, 0, false, Consume},
        {Vk::Insert, CtrlMask, true, Consume},
        {Vk::PageDown, 0, false, Consume},
        {38, 0, false, None}, // Up arrow
        {13, 0, false, None}, // Enter
    };
    // The streamed key, mask and lock name the failing row, because a bare EXPECT_EQ inside a loop
    // would not say which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(KeyUpRule(c.key, c.modifiers, c.locked), c.action)
            << c.key << " mods " << c.modifiers << " locked " << c.locked;
}

TEST(Keys, MovementKeysAndTypedCharacters)
{
    EXPECT_EQ(MovementKeyHeading(Vk::Home), 1);
    EXPECT_EQ(MovementKeyHeading(Vk::PageUp), 2);
    EXPECT_EQ(MovementKeyHeading(Vk::PageDown), 3);
    EXPECT_EQ(MovementKeyHeading(Vk::End), 4);
    EXPECT_EQ(MovementKeyHeading(Vk::Delete), 5);
    EXPECT_EQ(MovementKeyHeading(Vk::Insert), 6);
    EXPECT_FALSE(IsMovementKey(Vk::Left));
    // 37 + 1 is 38, the code the rule table above marks as Up arrow, and it is not a movement key.
    EXPECT_FALSE(IsMovementKey(37 + 1));

    // Backspace (8) and printable ASCII from 32 to 126 go to chat. Tab, Enter, Escape, other
    // control codes, 127 and a code above 127 do not.
    for (int c : {8, 32, 65, 97, 126})
        EXPECT_TRUE(KeyPressGoesToChat(c)) << c;
    for (int c : {0, 9, 13, 27, 31, 127, 200})
        EXPECT_FALSE(KeyPressGoesToChat(c)) << c;
}

} // namespace
} // namespace veyra
