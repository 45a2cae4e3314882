#include "world/Body.h"

#include "shell/Numbers.h"
#include "world/World.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <string>

namespace veyra {
namespace {

// The order the keys are read in; each word names the slot's Grh set of the same name.
constexpr std::array<const char*, 10> ActionWords = {"Walk", "Pickup", "Manip", "Hit", "Die",
                                                    "Sit",  "Stand",  "Shoot", "Fist", "PSI"};

// The slot's set for each word, in the same order.
constexpr std::array<HeadingSet CharacterSlot::*, ActionWords.size()> SetsByWord = {
    &CharacterSlot::Walk, &CharacterSlot::Pickup, &CharacterSlot::Manip, &CharacterSlot::Hit,
    &CharacterSlot::Die,  &CharacterSlot::Sit,    &CharacterSlot::Stand, &CharacterSlot::Shoot,
    &CharacterSlot::Fist, &CharacterSlot::PSI};

} // namespace

void BodyDefinitions::SetFile(std::string path)
{
    path_ = std::move(path);
    loaded_ = false;
}

void BodyDefinitions::Refresh()
{
    // The coarse clock is enough for this and costs a fraction of the precise one.
    timespec clock{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &clock);
    const std::int64_t now = static_cast<std::int64_t>(clock.tv_sec) * 1000000000LL + clock.tv_nsec;
    if (loaded_ && now - checkedNs_ < std::chrono::nanoseconds(FileCheckInterval).count())
        return;
    checkedNs_ = now;
    struct stat st {};
    const bool exists = !path_.empty() && ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const std::int64_t size = exists ? static_cast<std::int64_t>(st.st_size) : -1;
    const std::int64_t modified =
        exists ? static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : -1;
    if (loaded_ && exists == existed_ && size == size_ && modified == modified_)
        return;
    document_ = exists ? IniDocument::Load(path_) : IniDocument();
    bodies_.clear();
    loaded_ = true;
    existed_ = exists;
    size_ = size;
    modified_ = modified;
}

std::int16_t BodyDefinitions::GrhFor(int bodyNum, std::string_view key)
{
    Refresh();
    return LenientInt16(document_.Get("BODY" + std::to_string(bodyNum), key));
}

const BodyGrhs& BodyDefinitions::Grhs(int bodyNum)
{
    Refresh();
    if (const auto found = bodies_.find(bodyNum); found != bodies_.end())
        return found->second;
    // A server naming ever new body numbers must not grow the table without end.
    if (bodies_.size() >= 1024)
        bodies_.clear();
    BodyGrhs grhs{};
    const std::string section = "BODY" + std::to_string(bodyNum);
    for (int h = 1; h <= 6; ++h)
        for (int word = 0; word < static_cast<int>(ActionWords.size()); ++word)
            grhs[static_cast<std::size_t>((h - 1) * 10 + word)] = LenientInt16(
                document_.Get(section, std::string(ActionWords[static_cast<std::size_t>(word)]) + std::to_string(h)));
    return bodies_.emplace(bodyNum, grhs).first->second;
}

void SetCharBody(World& world, int charIndex, int bodyNum, const ColourCodeText& colourCode)
{
    if (!CharacterTable::Contains(charIndex))
        return;
    CharacterSlot& slot = world.Chars[charIndex];
    const BodyGrhs& grhs = world.Bodies.Grhs(bodyNum);
    // Copies the loop can keep in registers: a record holds characters, and as far as the compiler knows a
    // store of characters may change anything, the Grh index's bounds and the caller's code included.
    const GrhTable::View grhTable = world.Grh.Entries();
    const ColourCodeText code = colourCode;
    for (std::size_t word = 0; word < ActionWords.size(); ++word) {
        HeadingSet& set = slot.*SetsByWord[word];
        for (int h = 1; h <= 6; ++h) {
            const std::int16_t grh = grhs[static_cast<std::size_t>(h - 1) * ActionWords.size() + word];
            // A key the body does not give keeps the previous body's graphic.
            if (grh > 0)
                InitGrhAnim(set[h], grhTable, grh, code, 0);
        }
    }
}

bool MakeChar(World& world, int x, int y, int charIndex, int bodyNum, const ColourCodeText& colourCode,
              std::uint8_t action, std::uint8_t heading)
{
    if (!CharacterTable::Contains(charIndex) || !WorldGrid::Contains(x, y))
        return false;
    // A character made again while it still stands somewhere leaves that cell: one index, one cell.
    TakeCharOffCell(world, charIndex);
    SetCharBody(world, charIndex, bodyNum, colourCode);
    CharacterSlot& slot = world.Chars[charIndex];
    slot.Heading = heading;
    SetCharAction(world, charIndex, action);
    slot.Pos = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    slot.Active = 1;
    world.Grid.Walk(x, y).CharIndex = static_cast<std::int16_t>(charIndex);
    return true;
}

std::string SetColourCodePart(std::string_view code, int part, std::int16_t value)
{
    // Parts 2 and 3 come from the middle, part 1 from the left end and part 4 from the right end, so a code
    // of another length keeps both its ends when one part is changed.
    auto mid = [&](std::size_t start) { return start < code.size() ? std::string(code.substr(start, 2)) : std::string(); };
    std::array<std::string, 4> parts = {std::string(code.substr(0, 2)), mid(2), mid(4),
                                        std::string(code.substr(code.size() - std::min<std::size_t>(2, code.size())))};
    std::string text = std::to_string(value);
    if (value < 10)
        text = "0" + text;
    if (part >= 1 && part <= 4)
        parts[static_cast<std::size_t>(part - 1)] = text;
    return parts[0] + parts[1] + parts[2] + parts[3];
}

} // namespace veyra
