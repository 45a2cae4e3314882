/*
 * Keeps one key per action, indexed by KeyAction, starting from the full-keyboard column of a
 * table that also holds each action's label and laptop key. Texts and FromTexts convert to and
 * from Qt's portable text through KeyText and ParseKey. FromTexts drops any key RefusalReason
 * objects to, since such keys belong to typing in the chat line. ActionFor resolves a key event by
 * preferring an exact modifier match over a binding without modifiers, while WalksOnKey and
 * Conflicts scan all actions.
 */
#include "ui/KeyBindings.h"

#include <QKeySequence>
#include <QList>

namespace veyra {
namespace {

// Rows is indexed by the KeyAction value, so its entries must stay in the enum's order.
struct ActionRow {
    const char* label;
    QKeyCombination fullKeyboard;
    QKeyCombination laptop;
};

// Laptops often lack Insert, Home, End and the Page keys, or hide them behind Fn: their preset walks with
// the arrows, Ctrl turning a side arrow to the upper diagonal and Shift to the lower one.
const std::array<ActionRow, KeyActionCount> Rows = {{
    {"Walk north", Qt::Key_Home, Qt::Key_Up},
    {"Walk north-east", Qt::Key_PageUp, Qt::CTRL | Qt::Key_Right},
    {"Walk south-east", Qt::Key_PageDown, Qt::SHIFT | Qt::Key_Right},
    {"Walk south", Qt::Key_End, Qt::Key_Down},
    {"Walk south-west", Qt::Key_Delete, Qt::SHIFT | Qt::Key_Left},
    {"Walk north-west", Qt::Key_Insert, Qt::CTRL | Qt::Key_Left},
    {"Turn left", Qt::Key_Left, Qt::Key_Left},
    {"Turn right", Qt::Key_Right, Qt::Key_Right},
    {"Pick up", Qt::CTRL | Qt::Key_G, Qt::CTRL | Qt::Key_G},
    {"Drop", Qt::CTRL | Qt::Key_D, Qt::CTRL | Qt::Key_D},
    {"Attack", Qt::Key_Alt, Qt::Key_Alt},
    {"Sit or stand", Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_S},
    {"Quick use 1", Qt::Key_F1, Qt::Key_F1},
    {"Quick use 2", Qt::Key_F2, Qt::Key_F2},
    {"Quick use 3", Qt::Key_F3, Qt::Key_F3},
    {"Quick use 4", Qt::Key_F4, Qt::Key_F4},
    {"Statistics", Qt::CTRL | Qt::Key_T, Qt::CTRL | Qt::Key_T},
    {"Who is online", Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_W},
    {"Screenshot", Qt::Key_F12, Qt::Key_F12},
}};

// Matching compares only these four. Masking both the event and the binding with them drops
// Qt::KeypadModifier and any other flag.
constexpr Qt::KeyboardModifiers BindingModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool IsModifierKey(Qt::Key key)
{
    // AltGr counts as a modifier here too.
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

QString KeyActionLabel(KeyAction action) { return QString::fromLatin1(Rows[static_cast<std::size_t>(action)].label); }

// Depends on the enum's order: WalkNorth gives 1 and WalkNorthWest gives 6, and every later action
// gives 0.
int WalkHeading(KeyAction action)
{
    return action <= KeyAction::WalkNorthWest ? static_cast<int>(action) + 1 : 0;
}

QKeyCombination DefaultKey(KeyAction action) { return Rows[static_cast<std::size_t>(action)].fullKeyboard; }

std::optional<QKeyCombination> ParseKey(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A modifier alone is no key sequence to Qt; the Alt key is the attack key all the same.
    if (trimmed.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
        return QKeyCombination(Qt::Key_Alt);
    const QKeySequence sequence = QKeySequence::fromString(trimmed, QKeySequence::PortableText);
    // An empty text parses to zero keys, and "Ctrl+G, Ctrl+H" to two; both give nothing, as does
    // an unrecognised name.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0)
        return std::nullopt;
    return sequence[0];
}

QString KeyText(QKeyCombination key)
{
    // Mirrors ParseKey's special case, so "Alt" reads back as the same key.
    if (key.key() == Qt::Key_Alt)
        return QStringLiteral("Alt");
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

// The checks run in order: Shift, Ctrl, Meta or AltGr alone; then Return, Enter and Backspace;
// then the platform's paste, cut, undo and redo keys; then plain printable keys. Example: "G" and
// "Shift+G" are refused and "Ctrl+G" passes. Alt alone passes, because Key_Alt lies outside the
// printable range.
QString RefusalReason(QKeyCombination key)
{
    const Qt::Key code = key.key();
    if (IsModifierKey(code) && code != Qt::Key_Alt)
        return QStringLiteral("Shift, Ctrl and Meta only change other keys.");
    if (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Backspace)
        return QStringLiteral("%1 edits or sends the chat line.").arg(KeyText(key));
    // The chat line's own editing keys: pressed while the player types, they must do only that.
    for (const QKeySequence::StandardKey editing :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo})
        if (QKeySequence::keyBindings(editing).contains(QKeySequence(key)))
            return QStringLiteral("%1 edits the chat line.").arg(KeyText(key));
    // Key_Space to Key_ydiaeresis spans the Latin-1 printable characters.
    const bool printable = code >= Qt::Key_Space && code <= Qt::Key_ydiaeresis;
    if (printable && !(key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QStringLiteral("%1 types a character, and typing goes to the chat line; add Ctrl or Alt.")
            .arg(KeyText(key));
    return {};
}

KeyBindings::KeyBindings()
{
    for (std::size_t i = 0; i < KeyActionCount; ++i)
        keys_[i] = Rows[i].fullKeyboard;
}

KeyBindings KeyBindings::Preset(KeyPreset preset)
{
    KeyBindings bindings;
    // FullKeyboard needs no change, since the constructor already set those keys.
    if (preset == KeyPreset::Laptop)
        for (std::size_t i = 0; i < KeyActionCount; ++i)
            bindings.keys_[i] = Rows[i].laptop;
    return bindings;
}

KeyBindings KeyBindings::FromTexts(const std::array<std::string, KeyActionCount>& texts)
{
    KeyBindings bindings;
    for (std::size_t i = 0; i < KeyActionCount; ++i) {
        const std::optional<QKeyCombination> key = ParseKey(QString::fromStdString(texts[i]));
        // Each action is read on its own, and duplicates are kept as they are; Conflicts reports
        // them.
        if (key && RefusalReason(*key).isEmpty())
            bindings.keys_[i] = *key;
    }
    return bindings;
}

std::array<std::string, KeyActionCount> KeyBindings::Texts() const
{
    std::array<std::string, KeyActionCount> texts;
    for (std::size_t i = 0; i < KeyActionCount; ++i)
        texts[i] = KeyText(keys_[i]).toStdString();
    return texts;
}

// An exact match returns at once; otherwise the first binding for the key without modifiers wins.
// Laptop example: Right with Ctrl finds Walk north-east exactly. Right with Alt has no exact match
// and falls back to Turn right.
std::optional<KeyAction> KeyBindings::ActionFor(int qtKey, Qt::KeyboardModifiers modifiers) const
{
    const Qt::KeyboardModifiers held = modifiers & BindingModifiers;
    std::optional<KeyAction> anyModifiers;
    for (std::size_t i = 0; i < KeyActionCount; ++i) {
        const QKeyCombination key = keys_[i];
        if (key.key() != qtKey)
            continue;
        const Qt::KeyboardModifiers wanted = key.keyboardModifiers() & BindingModifiers;
        if (wanted == held)
            return static_cast<KeyAction>(i);
        if (wanted == Qt::NoModifier && !anyModifiers)
            anyModifiers = static_cast<KeyAction>(i);
    }
    return anyModifiers;
}

std::vector<KeyAction> KeyBindings::WalksOnKey(int qtKey) const
{
    std::vector<KeyAction> walks;
    // Laptop example: Right yields Walk north-east and Walk south-east; Turn right is not a walk
    // and is left out.
    for (std::size_t i = 0; i < KeyActionCount; ++i)
        if (keys_[i].key() == qtKey && WalkHeading(static_cast<KeyAction>(i)) != 0)
            walks.push_back(static_cast<KeyAction>(i));
    return walks;
}

std::vector<std::pair<KeyAction, KeyAction>> KeyBindings::Conflicts() const
{
    std::vector<std::pair<KeyAction, KeyAction>> conflicts;
    for (std::size_t i = 0; i < KeyActionCount; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (keys_[i] == keys_[j]) {
                conflicts.emplace_back(static_cast<KeyAction>(i), static_cast<KeyAction>(j));
                break;
            }
    return conflicts;
}

} // namespace veyra
