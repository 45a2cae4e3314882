#pragma once
// The keys of the main window's actions: each action's key, the two presets, which keys cannot be bound
// (they type into the chat line) and the action a key event stands for. A key bound to an action acts as
// the game's own key for that action would, so every rule about those keys holds for bound keys too.
#include "shell/Settings.h"

#include <QKeyCombination>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace veyra {

enum class KeyAction {
    WalkNorth,
    WalkNorthEast,
    WalkSouthEast,
    WalkSouth,
    WalkSouthWest,
    WalkNorthWest,
    TurnLeft,
    TurnRight,
    PickUp,
    Drop,
    Attack,
    Sit,
    QuickUse1,
    QuickUse2,
    QuickUse3,
    QuickUse4,
    Stats,
    Who,
    Screenshot,
};
inline constexpr std::size_t KeyActionCount = KeyActionNames.size();

// What the Options dialog calls the action.
QString KeyActionLabel(KeyAction action);
// The heading (1 to 6) a walking action steps in; 0 for the others.
int WalkHeading(KeyAction action);

enum class KeyPreset { FullKeyboard, Laptop };

// A key in Qt's portable text: "Home", "Ctrl+G", "Alt" (the Alt key alone). Nothing for an empty, unknown
// or multi-key text.
std::optional<QKeyCombination> ParseKey(const QString& text);
QString KeyText(QKeyCombination key);

// Why the key cannot be bound, or the empty text when it can: a key that types a character (a letter,
// digit or sign without Ctrl or Alt) and the keys that edit or send the chat line belong to typing.
QString RefusalReason(QKeyCombination key);

class KeyBindings {
public:
    KeyBindings(); // the full keyboard's keys
    static KeyBindings Preset(KeyPreset preset);
    // The [KEYS] texts: an empty, unreadable or refused text leaves the action on the full keyboard's key.
    static KeyBindings FromTexts(const std::array<std::string, KeyActionCount>& texts);
    std::array<std::string, KeyActionCount> Texts() const;

    QKeyCombination Key(KeyAction action) const { return keys_[static_cast<std::size_t>(action)]; }
    void SetKey(KeyAction action, QKeyCombination key) { keys_[static_cast<std::size_t>(action)] = key; }

    // The action of a key event. A binding with modifiers needs exactly those; one without any is held
    // with any modifiers (Shift+Home walks as Home does) unless another binding names them exactly. The
    // keypad's flag does not count, so keypad 7 with Num Lock off is Home.
    std::optional<KeyAction> ActionFor(int qtKey, Qt::KeyboardModifiers modifiers) const;
    // The walking actions a key stands for, whatever the modifiers: a walking key's release stops them.
    std::vector<KeyAction> WalksOnKey(int qtKey) const;

    // Actions that share a key with an earlier action, each with the earlier one.
    std::vector<std::pair<KeyAction, KeyAction>> Conflicts() const;

private:
    std::array<QKeyCombination, KeyActionCount> keys_;
};

// The game's own key for the action (the full keyboard's), as the main window's rules know it.
QKeyCombination DefaultKey(KeyAction action);

} // namespace veyra
