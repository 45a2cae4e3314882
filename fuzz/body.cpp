// Body.dat as the client reads it whenever a character is made or changes body: the same text read by
// the body definitions' parsed copy and by the one-key settings reader must give the same Grh, and a
// character made from it holds exactly the graphics its keys name. The colour-code editor runs on pieces
// of the same text.
#include "FuzzSupport.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "world/Body.h"
#include "world/World.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace veyra;

// The order here must match the heading sets in SetForWord, since one index picks both the key
// prefix and the set; a key is the word plus a heading from 1 to 6, as in "Walk3".
constexpr std::array<const char*, 10> ActionWords = {"Walk", "Pickup", "Manip", "Hit", "Die",
                                                    "Sit",  "Stand",  "Shoot", "Fist", "PSI"};

// The word must lie in 0 to 9, as the loop in MakeAndCheck keeps it.
const HeadingSet& SetForWord(const CharacterSlot& slot, int word)
{
    const std::array<const HeadingSet*, 10> sets = {&slot.Walk, &slot.Pickup, &slot.Manip, &slot.Hit,   &slot.Die,
                                                    &slot.Sit,  &slot.Stand,  &slot.Shoot, &slot.Fist, &slot.PSI};
    return *sets[static_cast<std::size_t>(word)];
}

// Built once per process: a Grh table with the still entries 1 to 4 and an animated entry 9 over
// them, ended by a 0 word, read against a table of 1000 so that those indexes are all slots.
World& SharedWorld()
{
    static const std::unique_ptr<World> world = [] {
        auto w = std::make_unique<World>();
        // A few defined Grhs, so that bodies naming them set up still and animated records.
        std::string dat(10, '\0');
        // Appends one little-endian 16-bit word: 50 becomes the bytes 0x32, 0x00.
        auto word = [&](int v) {
            dat.push_back(static_cast<char>(v & 0xFF));
            dat.push_back(static_cast<char>((v >> 8) & 0xFF));
        };
        for (int grh = 1; grh <= 4; ++grh)
            for (int v : {grh, 1, 1, 0, 0, 50, 50})
                word(v);
        for (int v : {9, 3, 1, 2, 3, 5, 0})
            word(v);
        // This data is fixed, so a failure here means the harness itself is broken, not the input.
        if (!ParseGrhData(w->Grh, dat, 1000).Ok)
            std::abort();
        return w;
    }();
    return *world;
}

// The slot and cell (3,4) are cleared first so that MakeChar starts from an empty cell every call;
// then each of the ten actions times six headings compares the number its key parses to with the
// Grh the character holds.
void MakeAndCheck(World& world, const std::string& path, const IniDocument& doc, int bodyNum, int charIndex,
                  const ColourCodeText& code, bool compareWithFileReader)
{
    world.Chars[charIndex] = CharacterSlot{};
    world.Grid.Walk(3, 4).CharIndex = 0;
    VEYRA_FUZZ_CHECK(MakeChar(world, 3, 4, charIndex, bodyNum, code, ActionWalk, HeadingSouth));
    const CharacterSlot& slot = world.Chars[charIndex];
    VEYRA_FUZZ_CHECK(slot.Active == 1 && world.Grid.Walk(3, 4).CharIndex == charIndex);
    const std::string section = "BODY" + std::to_string(bodyNum);
    for (int word = 0; word < static_cast<int>(ActionWords.size()); ++word) {
        for (int h = 1; h <= 6; ++h) {
            const std::string key = std::string(ActionWords[static_cast<std::size_t>(word)]) + std::to_string(h);
            const std::string value = doc.Get(section, key);
            // The one-key reader is compared only for heading 1 of each action, ten lookups per
            // call.
            if (compareWithFileReader && h == 1)
                VEYRA_FUZZ_CHECK(value == GetSetting(path, section, key));
            VEYRA_FUZZ_CHECK(value.size() <= 4999);
            const std::int16_t expected = LenientInt16(value);
            const GrhAnim& anim = SetForWord(slot, word)[h];
            // A positive number must set up a fresh animation of that Grh carrying the colour
            // code; zero, a negative number or text that gives no number must leave the heading
            // empty.
            if (expected > 0) {
                VEYRA_FUZZ_CHECK(anim.GrhIndex == expected && anim.Started == 0 && anim.FrameCounter == 1);
                VEYRA_FUZZ_CHECK(anim.ColourCode == code);
            } else {
                VEYRA_FUZZ_CHECK(anim.GrhIndex == 0);
            }
        }
    }
}

// The editor runs on codes of any length, but only 8-character codes are checked: parts outside 1
// to 4 leave the code unchanged, and values from 0 to 99 change only the two characters at
// (part-1)*2, so part 3 touches characters 4 and 5.
void CheckColourCodeEditor(std::string_view text)
{
    const std::string_view code = text.substr(0, std::min<std::size_t>(text.size(), 8));
    for (int part = -1; part <= 5; ++part) {
        for (std::int16_t value : {std::int16_t{-32768}, std::int16_t{-7}, std::int16_t{0}, std::int16_t{7},
                                   std::int16_t{42}, std::int16_t{100}, std::int16_t{32767}}) {
            const std::string edited = SetColourCodePart(code, part, value);
            if (code.size() != 8)
                continue;
            if (part < 1 || part > 4) {
                VEYRA_FUZZ_CHECK(edited == code);
            } else if (value >= 0 && value <= 99) {
                VEYRA_FUZZ_CHECK(edited.size() == 8);
                const std::size_t at = static_cast<std::size_t>(part - 1) * 2;
                VEYRA_FUZZ_CHECK(edited.substr(0, at) == code.substr(0, at));
                VEYRA_FUZZ_CHECK(edited.substr(at + 2) == code.substr(at + 2));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    World& world = SharedWorld();
    const std::string path = veyra::fuzz::WriteScratchFile("Body.dat", text);
    world.Bodies.SetFile(path);
    const IniDocument doc = IniDocument::Parse(text);

    // The colour code is the first eight bytes of the input, so arbitrary codes reach MakeChar.
    const ColourCodeText code(text.substr(0, std::min<std::size_t>(text.size(), 8)));
    MakeAndCheck(world, path, doc, 1, 1, code, true);
    // MaxChars is used as the index, so the last slot is exercised.
    MakeAndCheck(world, path, doc, 7, MaxChars, ColourCodeText("01100504"), true);
    // Body numbers that are zero, negative, probably undefined or beyond 16 bits, checked against
    // the parsed copy only.
    for (int bodyNum : {0, -1, 2, 32767, 70000})
        MakeAndCheck(world, path, doc, bodyNum, 5000, ColourCodeText(), false);
    CheckColourCodeEditor(text);
    return 0;
}
