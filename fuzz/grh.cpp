// Grh.dat as the client reads it at start-up, then every entry it defined set up, animated and drawn
// from two small sheets, so that rectangles and frame lists from the file meet the drawing code.
#include "FuzzSupport.h"

#include "world/Graphics.h"
#include "world/GrhTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace veyra;

// The two table sizes the file is read against: a small index, where most numbers are out of range, and
// the largest one, where every positive number is a slot.
constexpr int SmallLastGrh = 64;
constexpr int LargestLastGrh = 32767;
// Entries drawn per input: enough to reach every kind of record without making each run slow.
constexpr int MaxDrawnEntries = 48;

Graphics& SharedGraphics()
{
    static const std::unique_ptr<Graphics> graphics = [] {
        auto g = std::make_unique<Graphics>();
        g->GrhSurfaces.resize(3);
        g->GrhSurfaces[1].Allocate(64, 64);
        g->GrhSurfaces[2].Allocate(300, 12);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                g->GrhSurfaces[1].Row(y)[x] = static_cast<std::uint32_t>((x * 7 + y * 13) % 5) * 0x00102030u;
        for (RecolourCacheEntry& entry : g->RecolourCache)
            entry.Pixels.Allocate(RecolourSurfaceSide, RecolourSurfaceSide);
        for (int s = 0; s < RecolourShades; ++s)
            for (int r = 0; r < RecolourRamps; ++r)
                g->RecolourTable[static_cast<std::size_t>(s)][static_cast<std::size_t>(r)] =
                    static_cast<std::uint32_t>(s * 16 + r + 1);
        return g;
    }();
    return *graphics;
}

void CheckEntry(const GrhTable& table, int grh, const GrhEntry& e)
{
    VEYRA_FUZZ_CHECK(e.NumFrames >= 1 && e.NumFrames <= 16);
    if (e.NumFrames == 1) {
        VEYRA_FUZZ_CHECK(e.FileNum > 0 && e.SrcX >= 0 && e.SrcY >= 0 && e.PixelWidth > 0 && e.PixelHeight > 0);
        VEYRA_FUZZ_CHECK(e.Frames[0] == grh);
        return;
    }
    VEYRA_FUZZ_CHECK(e.Speed > 0 && e.PixelWidth > 0 && e.PixelHeight > 0);
    for (int f = 0; f < e.NumFrames; ++f) {
        const int frame = e.Frames[static_cast<std::size_t>(f)];
        VEYRA_FUZZ_CHECK(frame >= 1 && frame <= table.LastGrh());
    }
}

void Exercise(GrhTable& table, std::string_view bytes, int lastGrh)
{
    const GrhLoadResult result = ParseGrhData(table, bytes, lastGrh);
    VEYRA_FUZZ_CHECK(table.LastGrh() == lastGrh);
    VEYRA_FUZZ_CHECK(result.Ok == result.Message.empty());
    if (!result.Ok)
        VEYRA_FUZZ_CHECK(std::string_view(result.Message).starts_with(GrhLoadErrorText));

    Graphics& graphics = SharedGraphics();
    Surface target;
    target.Allocate(120, 90);
    int drawn = 0;
    for (int grh = 1; grh <= lastGrh && drawn < MaxDrawnEntries; ++grh) {
        const GrhEntry* e = table.Find(grh);
        if (e == nullptr || e->NumFrames == 0)
            continue;
        CheckEntry(table, grh, *e);
        ++drawn;
        for (std::uint8_t mode = 0; mode <= 2; ++mode) {
            GrhAnim anim;
            InitGrhAnim(anim, table, static_cast<std::int16_t>(grh), mode == 1 ? "03020104" : "", mode);
            for (int step = 0; step < 40; ++step) {
                AdvanceGrhAnim(anim, table);
                const int frame = CurrentFrameGrh(anim, table);
                VEYRA_FUZZ_CHECK(frame >= 0 && frame <= lastGrh);
            }
            DrawGrh(graphics, table, target, anim, 10, 10, true, true);
            CopyGrh(graphics, table, target, anim, 0, 0, false, true);
            std::uint32_t pixels[40 * 30];
            DrawGrhToDC(graphics, table, PixelBuffer{pixels, 40, 30, 40}, anim, -7, -3, mode == 2, true);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One table per size, so that each keeps its storage from run to run.
    static GrhTable small;
    static GrhTable largest;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Exercise(small, bytes, SmallLastGrh);
    Exercise(largest, bytes, LargestLastGrh);
    return 0;
}
