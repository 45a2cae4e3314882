#pragma once
// Body definitions: Body.dat names, for each body, the Grh of each action and heading (section BODY<n>,
// keys Walk1 .. PSI6).
#include "shell/Ini.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veyra {

struct World;
class ColourCodeText;

// The Grh numbers of one body, 0 or less where no graphic is given: entry (h - 1) * 10 + w is heading h
// of action word w (Walk, Pickup, Manip, Hit, Die, Sit, Stand, Shoot, Fist, PSI).
using BodyGrhs = std::array<std::int16_t, 60>;

// Body.dat parsed once and kept; read again when the file on disk changes (or appears, or goes). The file
// is looked at no more often than every FileCheckInterval: characters are made by the thousand per
// second on a busy map, and an edit of the file only has to show within a moment.
class BodyDefinitions {
public:
    static constexpr std::chrono::milliseconds FileCheckInterval{100};

    void SetFile(std::string path);
    // The Grh number the key of the body gives; 0 or less means no graphic.
    std::int16_t GrhFor(int bodyNum, std::string_view key);
    // All sixty keys of a body after one check of the file. Characters are made and changed by the
    // thousand, so each body's numbers are kept until the file changes.
    const BodyGrhs& Grhs(int bodyNum);

private:
    void Refresh();
    std::string path_;
    IniDocument document_;
    bool loaded_ = false;
    bool existed_ = false;
    std::int64_t size_ = -1;
    std::int64_t modified_ = -1;
    std::int64_t checkedNs_ = 0; // monotonic time of the last look at the file
    std::unordered_map<int, BodyGrhs> bodies_;
};

// Fills the ten Grh sets of the slot from the body; keys the body does not give keep the slot's old
// record. Does nothing for an index outside 1..10000.
void SetCharBody(World& world, int charIndex, int bodyNum, const ColourCodeText& colourCode);

// Creates or overwrites a character on the grid. Does nothing (false) for an index outside 1..10000 or a
// cell outside the grid.
bool MakeChar(World& world, int x, int y, int charIndex, int bodyNum, const ColourCodeText& colourCode,
              std::uint8_t action, std::uint8_t heading);

// Replaces part 1..4 of an eight-digit colour code with value, written with at least two digits.
std::string SetColourCodePart(std::string_view code, int part, std::int16_t value);

} // namespace veyra
