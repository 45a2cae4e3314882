// The player's keys: reading and writing them, which keys are refused, conflicts, and which action a key
// event stands for.
#include "ui/KeyBindings.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

// Each spelling must come back from KeyText exactly as written, so these are the canonical forms:
// "PgUp", not another name for the same key. A lone modifier such as "Alt" counts as a key of its
// own.
TEST(KeyBindings, PortableTextReadsAndWritesEveryKindOfKey)
{
    for (const char* text : {"Home", "PgUp", "Ins", "Ctrl+G", "F12", "Alt", "Ctrl+Left", "Shift+Right", "Alt+1"}) {
        const auto key = ParseKey(QString::fromLatin1(text));
        ASSERT_TRUE(key.has_value()) << text;
        EXPECT_EQ(KeyText(*key).toStdString(), text);
    }
    // Surrounding spaces and lower case are accepted on reading. Writing the key back would give
    // "Alt".
    EXPECT_EQ(ParseKey(QStringLiteral(" alt ")), QKeyCombination(Qt::Key_Alt));
    // An empty text, an unknown name and a sequence of two chords all parse to no key at all.
    for (const char* text : {"", "bogus", "Ctrl+G, Ctrl+D"})
        EXPECT_FALSE(ParseKey(QString::fromLatin1(text)).has_value()) << text;
}

TEST(KeyBindings, KeysThatTypeOrEditTheChatLineAreRefused)
{
    // Refused keys: anything that would type into the chat line, even with Shift or as an accented
    // letter, plus Enter, Backspace and a lone Shift. A non-empty reason means refused.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_A), QKeyCombination(Qt::SHIFT | Qt::Key_A),
                                      QKeyCombination(Qt::Key_1), QKeyCombination(Qt::Key_Plus),
                                      QKeyCombination(Qt::Key_Space), QKeyCombination(Qt::Key_Eacute),
                                      QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Backspace),
                                      QKeyCombination(Qt::Key_Shift)})
        EXPECT_FALSE(RefusalReason(key).isEmpty()) << KeyText(key).toStdString();
    // Accepted keys: Ctrl or Alt chords, function keys, arrows, navigation keys and a lone Alt. An
    // empty reason means the key is allowed.
    for (const QKeyCombination key : {QKeyCombination(Qt::CTRL | Qt::Key_A), QKeyCombination(Qt::ALT | Qt::Key_1),
                                      QKeyCombination(Qt::Key_F12), QKeyCombination(Qt::Key_Up),
                                      QKeyCombination(Qt::Key_Home), QKeyCombination(Qt::Key_Alt)})
        EXPECT_EQ(RefusalReason(key), QString()) << KeyText(key).toStdString();
    EXPECT_TRUE(RefusalReason(QKeyCombination(Qt::Key_A)).contains(QStringLiteral("chat line")));
}

// FromTexts keeps each valid entry and falls back to the default key for the rest. "bogus" is
// unknown, so WalkSouth stays on End. "G" is refused, so PickUp stays on Ctrl+G. Screenshot is
// left empty, so it stays on F12.
TEST(KeyBindings, MissingUnknownOrRefusedEntriesKeepTheGamesKeys)
{
    std::array<std::string, KeyActionCount> texts;
    texts[static_cast<std::size_t>(KeyAction::WalkNorth)] = "Up";
    texts[static_cast<std::size_t>(KeyAction::WalkSouth)] = "bogus";
    texts[static_cast<std::size_t>(KeyAction::PickUp)] = "G"; // would type
    const KeyBindings keys = KeyBindings::FromTexts(texts);
    EXPECT_EQ(keys.Key(KeyAction::WalkNorth), QKeyCombination(Qt::Key_Up));
    EXPECT_EQ(keys.Key(KeyAction::WalkSouth), QKeyCombination(Qt::Key_End));
    EXPECT_EQ(keys.Key(KeyAction::PickUp), QKeyCombination(Qt::CTRL | Qt::Key_G));
    EXPECT_EQ(keys.Key(KeyAction::Screenshot), QKeyCombination(Qt::Key_F12));
    // Texts and FromTexts round-trip: written texts read back into the same bindings.
    EXPECT_EQ(KeyBindings::FromTexts(keys.Texts()).Texts(), keys.Texts());
}

TEST(KeyBindings, PresetsHaveNoConflictsAndTheLaptopNeedsNoFullSizeKeys)
{
    EXPECT_TRUE(KeyBindings::Preset(KeyPreset::FullKeyboard).Conflicts().empty());
    const KeyBindings laptop = KeyBindings::Preset(KeyPreset::Laptop);
    EXPECT_TRUE(laptop.Conflicts().empty());
    // Every laptop binding avoids Insert, Home, End, Page Up, Page Down and keypad keys, and
    // passes RefusalReason.
    for (std::size_t i = 0; i < KeyActionCount; ++i) {
        const QKeyCombination key = laptop.Key(static_cast<KeyAction>(i));
        for (const Qt::Key fullSize : {Qt::Key_Insert, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown})
            EXPECT_NE(key.key(), fullSize) << KeyActionNames[i];
        EXPECT_FALSE(key.keyboardModifiers() & Qt::KeypadModifier) << KeyActionNames[i];
        EXPECT_EQ(RefusalReason(key), QString()) << KeyActionNames[i];
    }

    // A default-constructed KeyBindings already has PickUp on Ctrl+G. Binding Drop to Ctrl+G gives
    // exactly one conflict pair, with the changed action (Drop) first.
    KeyBindings twice;
    twice.SetKey(KeyAction::Drop, QKeyCombination(Qt::CTRL | Qt::Key_G));
    ASSERT_EQ(twice.Conflicts().size(), 1u);
    EXPECT_EQ(twice.Conflicts()[0], std::pair(KeyAction::Drop, KeyAction::PickUp));
}

TEST(KeyBindings, AKeyEventFindsItsAction)
{
    const KeyBindings full;
    const KeyBindings laptop = KeyBindings::Preset(KeyPreset::Laptop);
    // Each case names the bindings to search, the key event, and the expected action; nullopt
    // means no action.
    struct Case {
        const KeyBindings& keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<KeyAction> action;
    } cases[] = {
        {full, Qt::Key_Home, Qt::NoModifier, KeyAction::WalkNorth},
        {full, Qt::Key_Home, Qt::ShiftModifier, KeyAction::WalkNorth},       // held with any modifiers
        {full, Qt::Key_Home, Qt::KeypadModifier, KeyAction::WalkNorth},      // keypad 7 with Num Lock off
        {full, Qt::Key_G, Qt::ControlModifier, KeyAction::PickUp},
        {full, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt}, // exactly Ctrl
        {full, Qt::Key_G, Qt::NoModifier, std::nullopt},
        {full, Qt::Key_Alt, Qt::AltModifier, KeyAction::Attack},
        {full, Qt::Key_Up, Qt::NoModifier, std::nullopt},
        {laptop, Qt::Key_Left, Qt::NoModifier, KeyAction::TurnLeft},
        {laptop, Qt::Key_Left, Qt::ShiftModifier, KeyAction::WalkSouthWest}, // the exact binding wins
        {laptop, Qt::Key_Left, Qt::ControlModifier, KeyAction::WalkNorthWest},
        {laptop, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, KeyAction::TurnLeft},
        {laptop, Qt::Key_Home, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.keys.ActionFor(c.key, c.modifiers), c.action)
            << KeyText(QKeyCombination(c.modifiers, c.key)).toStdString();
    // WalksOnKey lists the walking actions bound to a key under any modifiers. On the laptop,
    // Right carries both eastern diagonals.
    EXPECT_EQ(laptop.WalksOnKey(Qt::Key_Right), (std::vector{KeyAction::WalkNorthEast, KeyAction::WalkSouthEast}));
}

} // namespace
} // namespace veyra
