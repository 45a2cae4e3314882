#pragma once
// The Grh index: every picture of the world is a numbered Grh, a still frame (a rectangle of one bitmap
// sheet) or an animation (a list of still Grhs shown in turn).
#include "world/Types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

struct GrhEntry {
    std::int16_t SrcX = 0;
    std::int16_t SrcY = 0;
    std::int16_t PixelWidth = 0;
    std::int16_t PixelHeight = 0;
    std::int16_t FileNum = 0; // the sheet "Grh<FileNum>.bmp"; 0 for an animation
    float TileWidth = 0;      // PixelWidth / CellSize
    float TileHeight = 0;
    std::int16_t NumFrames = 0; // 0: undefined, 1: still, 2..16: animation
    std::int16_t Speed = 0;     // draws per frame of an animation
    std::array<std::int16_t, 16> Frames{}; // Frames[f - 1] is frame f; a still Grh holds itself in frame 1
};

// Entries 1..LastGrh, sized once when the index is read; numbers the file does not define stay all zero.
class GrhTable {
public:
    void Reset(int lastGrh);
    int LastGrh() const { return static_cast<int>(entries_.size()) - 1; }
    // nullptr for a number outside 1..LastGrh.
    const GrhEntry* Find(int grh) const
    {
        return grh >= 1 && grh < static_cast<int>(entries_.size()) ? &entries_[static_cast<std::size_t>(grh)] : nullptr;
    }
    GrhEntry* Find(int grh)
    {
        return grh >= 1 && grh < static_cast<int>(entries_.size()) ? &entries_[static_cast<std::size_t>(grh)] : nullptr;
    }
    std::size_t Bytes() const { return entries_.capacity() * sizeof(GrhEntry); }

    // The entries as they are now, for a loop that looks up many: Find on a copy of the bounds.
    class View {
    public:
        const GrhEntry* Find(int grh) const
        {
            return grh >= 1 && grh < count_ ? &entries_[static_cast<std::size_t>(grh)] : nullptr;
        }

    private:
        friend class GrhTable;
        View(const GrhEntry* entries, int count) : entries_(entries), count_(count) {}
        const GrhEntry* entries_;
        int count_;
    };
    View Entries() const { return View(entries_.data(), static_cast<int>(entries_.size())); }

private:
    std::vector<GrhEntry> entries_ = std::vector<GrhEntry>(1); // entry 0 is never used
};

struct GrhLoadResult {
    bool Ok = false;
    std::string Message; // for the player, when not Ok
};

// Reads "LastGrh" of Grh.ini and the whole of Grh.dat, both in appFolder (ending with '/'). A missing file,
// a bad record, a truncated file or one without its terminating 0 fails with the message naming the last
// Grh number read; entries read before the bad record stay filled.
GrhLoadResult LoadGrhTable(GrhTable& table, const std::string& appFolder);
// The same on the bytes of a Grh.dat, for a table of lastGrh entries.
GrhLoadResult ParseGrhData(GrhTable& table, std::string_view bytes, int lastGrh);

// startMode 0: not started; 1: started; 2: started exactly when the Grh is an animation. Inline: a new
// character's body sets sixty of these at once.
// The table is a GrhTable or a GrhTable::View.
template <typename Table>
inline void InitGrhAnim(GrhAnim& anim, const Table& table, std::int16_t grhIndex, ColourCodeText colourCode,
                        std::uint8_t startMode)
{
    anim.GrhIndex = grhIndex;
    anim.ColourCode = colourCode;
    const GrhEntry* e = table.Find(grhIndex);
    if (startMode == 2)
        startMode = (e != nullptr && e->NumFrames > 1) ? 1 : 0;
    // Only 1 makes a record advance; any other mode is "not started".
    anim.Started = startMode == 1 ? 1 : 0;
    anim.FrameCounter = 1;
    // The counter is a byte: speeds above 255 run at 255.
    anim.SpeedCounter = e != nullptr ? static_cast<std::uint8_t>(std::clamp<int>(e->Speed, 0, 255)) : 0;
}
// One animation step, taken by every drawing primitive asked to animate, before it picks the frame.
void AdvanceGrhAnim(GrhAnim& anim, const GrhTable& table);
// The Grh of the frame to draw; 0 (nothing) when the Grh is unknown or the frame counter lies outside the
// animation's frame list. A still Grh is its own frame.
std::int16_t CurrentFrameGrh(const GrhAnim& anim, const GrhTable& table);

// The same two given the anim's own entry, already looked up (NumFrames >= 1): every draw takes both, and
// inline they share that one look-up.
inline void AdvanceGrhAnim(GrhAnim& anim, const GrhEntry& own)
{
    if (anim.Started != 1 || anim.SpeedCounter == 0)
        return;
    --anim.SpeedCounter;
    if (anim.SpeedCounter == 0) {
        anim.SpeedCounter = static_cast<std::uint8_t>(std::clamp<int>(own.Speed, 0, 255));
        int frame = anim.FrameCounter + 1;
        if (frame > own.NumFrames)
            frame = 1;
        anim.FrameCounter = static_cast<std::uint8_t>(frame);
    }
}
inline std::int16_t CurrentFrameGrh(const GrhAnim& anim, const GrhEntry& own)
{
    if (own.NumFrames == 1)
        return anim.GrhIndex;
    if (anim.FrameCounter < 1 || anim.FrameCounter > own.NumFrames)
        return 0;
    return own.Frames[static_cast<std::size_t>(anim.FrameCounter - 1)];
}

inline constexpr std::string_view GrhLoadErrorText = "Error while loading the Grh.dat! Stopped at GRH number: ";

} // namespace veyra
