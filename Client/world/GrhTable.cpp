/*
 * Builds the Grh table from Grh.dat. LoadGrhTable takes the count LastGrh from Grh.ini, and
 * ParseGrhData sizes the table to it, skips a 10-byte header and reads records of 16-bit numbers
 * until a record number of 0. Any bad value, unknown number or cut record stops the load with a
 * message naming that Grh; entries read before it stay in the table. An animated record copies its
 * size from its first frame, so that frame must come earlier in the file. The two animation
 * helpers look an index up and pass its entry to the per-entry overloads.
 */
#include "world/GrhTable.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"

#include <algorithm>
#include <optional>

namespace veyra {
namespace {

// Little-endian 16-bit numbers, never read past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool Skip(std::size_t n)
    {
        // Comparing what is left with n cannot overflow, and pos_ never passes the end, since both
        // readers check first.
        if (bytes_.size() - pos_ < n)
            return false;
        pos_ += n;
        return true;
    }
    std::optional<std::int16_t> Next()
    {
        if (bytes_.size() - pos_ < 2)
            return std::nullopt;
        const auto lo = static_cast<std::uint8_t>(bytes_[pos_]);
        const auto hi = static_cast<std::uint8_t>(bytes_[pos_ + 1]);
        pos_ += 2;
        // Bytes 0x34 0x12 give 0x1234; a high byte of 0x80 or more gives a negative number, which
        // the record checks reject where it is not allowed.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

GrhLoadResult Failure(int grh)
{
    // Grh 0 stands for failures before any record is read.
    return {false, std::string(GrhLoadErrorText) + std::to_string(grh)};
}

// Reads one record's fields after its number; false on any bad or missing value.
bool ReadRecord(Reader& in, const GrhTable& table, int grh, GrhEntry& e)
{
    const auto numFrames = in.Next();
    // One frame means a still image, read as a sheet rectangle below; more mean an animation.
    if (!numFrames || *numFrames <= 0 || *numFrames > 16)
        return false;
    e.NumFrames = *numFrames;
    if (e.NumFrames > 1) {
        for (int f = 0; f < e.NumFrames; ++f) {
            const auto frame = in.Next();
            // Each frame number must lie in 1..LastGrh, but only the first must already be
            // defined.
            if (!frame || *frame <= 0 || *frame > table.LastGrh())
                return false;
            e.Frames[static_cast<std::size_t>(f)] = *frame;
        }
        const auto speed = in.Next();
        if (!speed || *speed <= 0)
            return false;
        e.Speed = *speed;
        // The first frame must be defined earlier in the file: its size is the animation's.
        const GrhEntry* first = table.Find(e.Frames[0]);
        if (first == nullptr || first->PixelHeight <= 0 || first->PixelWidth <= 0 || first->TileWidth <= 0 ||
            first->TileHeight <= 0)
            return false;
        e.PixelHeight = first->PixelHeight;
        e.PixelWidth = first->PixelWidth;
        e.TileWidth = first->TileWidth;
        e.TileHeight = first->TileHeight;
        return true;
    }
    const auto fileNum = in.Next();
    if (!fileNum || *fileNum <= 0)
        return false;
    const auto srcX = in.Next();
    if (!srcX || *srcX < 0)
        return false;
    const auto srcY = in.Next();
    if (!srcY || *srcY < 0)
        return false;
    const auto width = in.Next();
    if (!width || *width <= 0)
        return false;
    const auto height = in.Next();
    if (!height || *height <= 0)
        return false;
    e.FileNum = *fileNum;
    e.SrcX = *srcX;
    e.SrcY = *srcY;
    e.PixelWidth = *width;
    e.PixelHeight = *height;
    e.TileWidth = static_cast<float>(static_cast<double>(e.PixelWidth) / CellSize);
    e.TileHeight = static_cast<float>(static_cast<double>(e.PixelHeight) / CellSize);
    // A still record's only frame is its own number.
    e.Frames[0] = static_cast<std::int16_t>(grh);
    return true;
}

} // namespace

void GrhTable::Reset(int lastGrh)
{
    // One entry more than lastGrh, so each number 1..lastGrh has one; a negative count gives a
    // single entry, and the shrink frees a larger earlier table.
    entries_.assign(static_cast<std::size_t>(std::max(lastGrh, 0)) + 1, GrhEntry{});
    entries_.shrink_to_fit();
}

GrhLoadResult ParseGrhData(GrhTable& table, std::string_view bytes, int lastGrh)
{
    table.Reset(lastGrh);
    Reader in(bytes);
    if (!in.Skip(10))
        return Failure(0);
    auto number = in.Next();
    if (!number)
        return Failure(0);
    while (*number != 0) {
        const int grh = *number;
        GrhEntry* slot = table.Find(grh);
        if (slot == nullptr)
            return Failure(grh);
        GrhEntry e;
        // Fields go into a fresh entry and reach the slot only when the whole record reads.
        if (!ReadRecord(in, table, grh, e))
            return Failure(grh);
        *slot = e;
        number = in.Next();
        // A file that stops without its terminating 0 is as broken as a cut record.
        if (!number)
            return Failure(grh);
    }
    return {true, {}};
}

GrhLoadResult LoadGrhTable(GrhTable& table, const std::string& appFolder)
{
    const std::string iniPath = appFolder + "Grh.ini";
    if (!FileExists(iniPath, false)) {
        table.Reset(0);
        return Failure(0);
    }
    const IniDocument ini = IniDocument::Load(iniPath);
    const int lastGrh = LenientInt16(ini.Get("INIT", "LastGrh"));
    std::string bytes;
    // A negative LastGrh or an unreadable Grh.dat leaves an empty table.
    if (lastGrh < 0 || !ReadWholeFile(appFolder + "Grh.dat", bytes)) {
        table.Reset(0);
        return Failure(0);
    }
    return ParseGrhData(table, bytes, lastGrh);
}

void AdvanceGrhAnim(GrhAnim& anim, const GrhTable& table)
{
    // An index of 0 or less means no graphic and is left untouched.
    if (anim.GrhIndex <= 0)
        return;
    const GrhEntry* e = table.Find(anim.GrhIndex);
    if (e != nullptr && e->NumFrames >= 1)
        AdvanceGrhAnim(anim, *e);
}

std::int16_t CurrentFrameGrh(const GrhAnim& anim, const GrhTable& table)
{
    const GrhEntry* e = table.Find(anim.GrhIndex);
    // 0 when the index has no usable entry.
    return e != nullptr && e->NumFrames >= 1 ? CurrentFrameGrh(anim, *e) : 0;
}

} // namespace veyra
