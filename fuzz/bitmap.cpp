// A bitmap sheet as the client loads it from its graphics folder, then used the way the engine uses
// sheet 1: the recolour ramps read from its corner, frames recoloured through the cache and drawn keyed,
// opaque and clipped into a preview.
#include "FuzzSupport.h"

#include "world/Bitmap.h"
#include "world/Graphics.h"
#include "world/GrhTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace veyra;

std::string Words(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return out;
}

// Frames cut from the sheet by its own size: the whole sheet, its centre, a one-pixel corner and a strip
// that reaches one pixel past the right edge; and an animation over them.
void BuildTable(GrhTable& table, int w, int h)
{
    auto clamp16 = [](int v) { return std::min(v, 32767); };
    const std::string dat = Words({0, 0, 0, 0, 0}) + Words({1, 1, 1, 0, 0, clamp16(w), clamp16(h)}) +
                            Words({2, 1, 1, clamp16(w / 4), clamp16(h / 4), clamp16(std::max(w / 2, 1)),
                                   clamp16(std::max(h / 2, 1))}) +
                            Words({3, 1, 1, clamp16(w - 1), clamp16(h - 1), 1, 1}) +
                            Words({4, 1, 1, 0, 0, clamp16(w + 1), 1}) + Words({5, 4, 2, 3, 1, 4, 2}) + Words({0});
    if (!ParseGrhData(table, dat, 5).Ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The cache surfaces are made once, as at start-up; only the sheet is loaded anew.
    static const std::unique_ptr<Graphics> graphics = [] {
        auto g = std::make_unique<Graphics>();
        LoadGrhBitmaps(*g, veyra::fuzz::ScratchFolder(), 1);
        return g;
    }();
    static GrhTable table;

    const std::string path =
        veyra::fuzz::WriteScratchFile("Grh1.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
    Surface& sheet = graphics->GrhSurfaces[1];
    if (!LoadBitmapSurface(path, sheet)) {
        VEYRA_FUZZ_CHECK(sheet.IsEmpty());
        return 0;
    }
    VEYRA_FUZZ_CHECK(sheet.Width > 0 && sheet.Height > 0 && sheet.Width <= MaxBitmapSide &&
                     sheet.Height <= MaxBitmapSide);
    VEYRA_FUZZ_CHECK(sheet.Pixels.size() == static_cast<std::size_t>(sheet.Width) * sheet.Height);
    for (std::uint32_t p : sheet.Pixels)
        VEYRA_FUZZ_CHECK((p & 0xFF000000u) == 0);

    BuildTable(table, sheet.Width, sheet.Height);
    // The client loads its sheets once; here the sheet changes every run, so last run's frames go.
    for (RecolourCacheEntry& entry : graphics->RecolourCache) {
        entry.GrhIndex = 0;
        entry.ColourCode = ColourCodeText();
    }
    graphics->RecolourNext = 1;
    LoadRecolourTable(*graphics, table);

    Surface target;
    target.Allocate(260, 240);
    std::array<std::uint32_t, 64 * 48> preview{};
    // Codes that recolour every part, none, with parts outside the ramps, and with text that is no number.
    constexpr std::array<const char*, 6> codes = {"05020304", "11100908", "01020304", "00120099", "a5b6c7d8", ""};
    for (std::int16_t grh = 1; grh <= 5; ++grh) {
        for (const char* code : codes) {
            GrhAnim anim;
            InitGrhAnim(anim, table, grh, ColourCodeText(code), 2);
            DrawGrh(*graphics, table, target, anim, 0, 0, false, true);
            DrawGrh(*graphics, table, target, anim, 100, 100, true, true);
            CopyGrh(*graphics, table, target, anim, 30, 5, false, true);
            DrawGrhToDC(*graphics, table, PixelBuffer{preview.data(), 64, 48, 64}, anim, -20, -10, true, true);
        }
    }
    // A recoloured frame leaves black (transparent) pixels black and only takes colours of the ramps.
    const Surface& recoloured = GetRecolouredSurface(*graphics, table, 2, ColourCodeText("05020304"));
    const GrhEntry& centre = *table.Find(2);
    if (centre.PixelWidth <= RecolourSurfaceSide && centre.PixelHeight <= RecolourSurfaceSide) {
        for (int y = 0; y < centre.PixelHeight; ++y)
            for (int x = 0; x < centre.PixelWidth; ++x)
                if (sheet.At(centre.SrcX + x, centre.SrcY + y) == 0)
                    VEYRA_FUZZ_CHECK(recoloured.At(x, y) == 0);
    }
    return 0;
}
