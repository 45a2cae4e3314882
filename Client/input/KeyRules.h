#pragma once
// The main window's keyboard rules, apart from any window system: the key codes it reacts to, the
// movement keys and their headings, where typed characters go and what each key release does. The
// windows translate their toolkit's key events into these codes and act on the answers.
namespace veyra {

// Key codes of the keys the main window reacts to (the usual virtual-key numbers).
namespace Vk {
inline constexpr int Backspace = 8;
inline constexpr int Alt = 18;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Right = 39;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int D = 68;
inline constexpr int G = 71;
inline constexpr int S = 83;
inline constexpr int F1 = 112;
inline constexpr int F4 = 115;
} // namespace Vk

// Modifier state as a bit set.
inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;

// Home, Page Up, Page Down, End, Delete, Insert: they walk, and nothing else may see them.
bool IsMovementKey(int keyCode);

// The heading a movement key walks in (Home 1 ... Insert 6), 0 for any other key.
int MovementKeyHeading(int keyCode);

// A typed character (Backspace or 32 to 126) sends the keyboard focus to the chat input line.
bool KeyPressGoesToChat(int charCode);

enum class KeyUpAction {
    None,    // not the main window's key: it goes on to the control
    Consume, // swallowed, nothing else happens
    Get,
    Drop,
    Attack,
    Sit,
    TurnRight,
    TurnLeft,
    QuickUse1,
    QuickUse2,
    QuickUse3,
    QuickUse4,
};

// The first key-up rule that matches. "With Ctrl" means exactly Ctrl: Shift and Alt not held. While the
// user is locked, get, drop and attack fall through to the rules that always hold.
KeyUpAction KeyUpRule(int keyCode, int modifiers, bool locked);

} // namespace veyra
