#include "world/Graphics.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "world/Bitmap.h"
#include "world/GrhTable.h"
#include "world/World.h"

#include <algorithm>

namespace veyra {
namespace {

// Where a frame's pixels come from: a rectangle that lies wholly inside its sheet.
struct FrameSource {
    const Surface* sheet = nullptr;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    OpaqueRuns* runs = nullptr; // for keyed draws; set by ChooseSource
};

bool ResolveSource(const Graphics& graphics, const GrhEntry& e, FrameSource& out)
{
    if (e.FileNum <= 0 || e.FileNum >= static_cast<int>(graphics.GrhSurfaces.size()) || e.PixelWidth <= 0 ||
        e.PixelHeight <= 0)
        return false;
    const Surface& sheet = graphics.GrhSurfaces[static_cast<std::size_t>(e.FileNum)];
    if (sheet.IsEmpty() || !RectInside(e.SrcX, e.SrcY, e.PixelWidth, e.PixelHeight, sheet.Width, sheet.Height))
        return false;
    out = {&sheet, e.SrcX, e.SrcY, e.PixelWidth, e.PixelHeight};
    return true;
}

// The cache entry holding the frame recoloured by the code: found, or made in the next entry in turn.
RecolourCacheEntry& RecolouredEntry(Graphics& graphics, const GrhTable& table, std::int16_t frame,
                                    const ColourCodeText& colourCode)
{
    for (RecolourCacheEntry& entry : graphics.RecolourCache) {
        if (entry.GrhIndex == frame && entry.ColourCode == colourCode)
            return entry;
    }

    RecolourCacheEntry& entry = graphics.RecolourCache[static_cast<std::size_t>(graphics.RecolourNext - 1)];
    graphics.RecolourNext = graphics.RecolourNext >= RecolourCacheSize ? 1 : graphics.RecolourNext + 1;
    entry.GrhIndex = frame;
    entry.ColourCode = colourCode;
    entry.Runs.Clear(); // the same memory gets new pixels
    if (entry.Pixels.Width != RecolourSurfaceSide || entry.Pixels.Height != RecolourSurfaceSide)
        entry.Pixels.Allocate(RecolourSurfaceSide, RecolourSurfaceSide);

    const GrhEntry* e = table.Find(frame);
    FrameSource src;
    if (e == nullptr || !ResolveSource(graphics, *e, src) || src.w > RecolourSurfaceSide || src.h > RecolourSurfaceSide)
        return entry;
    BlitOpaque(entry.Pixels, 0, 0, *src.sheet, src.x, src.y, src.w, src.h);

    // A part recolours ramp k into ramp p; 0, its own number and numbers without a ramp leave the colours.
    std::array<int, 4> target{};
    bool any = false;
    for (int k = 1; k <= 4; ++k) {
        const int p = colourCode.Part(k);
        target[static_cast<std::size_t>(k - 1)] = (p >= 1 && p <= RecolourRamps && p != k) ? p : 0;
        any = any || target[static_cast<std::size_t>(k - 1)] != 0;
    }
    if (!any)
        return entry;
    const auto& ramps = graphics.RecolourTable;
    for (int y = 0; y < src.h; ++y) {
        std::uint32_t* row = entry.Pixels.Row(y);
        for (int x = 0; x < src.w; ++x) {
            const std::uint32_t c = row[x];
            if (c == 0)
                continue; // black is transparent, even where a ramp holds black
            bool done = false;
            for (int k = 1; k <= 4 && !done; ++k) {
                const int p = target[static_cast<std::size_t>(k - 1)];
                if (p == 0)
                    continue;
                for (int s = 0; s < RecolourShades; ++s) {
                    if (c == ramps[static_cast<std::size_t>(s)][static_cast<std::size_t>(k - 1)]) {
                        row[x] = ramps[static_cast<std::size_t>(s)][static_cast<std::size_t>(p - 1)];
                        done = true;
                        break;
                    }
                }
            }
        }
    }
    return entry;
}

// floor(v) as an int, for v within the int range: the library's floor is a dozen instructions on processors
// without a rounding instruction, and every centred draw takes one or two.
inline int FloorToInt(float v)
{
    const int t = static_cast<int>(v); // towards zero
    return static_cast<float>(t) > v ? t - 1 : t;
}

// Steps 1 to 4 of every primitive: animate, pick the frame, centre. False when there is nothing to draw.
bool PrepareFrame(const GrhTable& table, GrhAnim& anim, bool centre, bool animate, int& x, int& y,
                  std::int16_t& frame, const GrhEntry*& entry)
{
    if (anim.GrhIndex <= 0)
        return false;
    const GrhEntry* own = table.Find(anim.GrhIndex);
    if (own == nullptr || own->NumFrames < 1)
        return false;
    if (animate)
        AdvanceGrhAnim(anim, *own);
    frame = CurrentFrameGrh(anim, *own);
    entry = frame == anim.GrhIndex ? own : table.Find(frame);
    if (entry == nullptr || entry->NumFrames < 1)
        return false;
    if (centre) {
        // The products are taken in single precision, as the tile sizes are stored, before flooring.
        if (entry->TileWidth != 1.0f)
            x = x - FloorToInt(entry->TileWidth * static_cast<float>(HalfCell)) + HalfCell;
        if (entry->TileHeight != 1.0f)
            y = y - FloorToInt(entry->TileHeight * static_cast<float>(CellSize)) + CellSize;
    }
    return true;
}

// The pixels to copy for the frame: recoloured when the code asks for it and the frame fits a cache
// surface, else straight from the sheet.
bool ChooseSource(Graphics& graphics, const GrhTable& table, std::int16_t frame, const GrhEntry& e,
                  const ColourCodeText& code, FrameSource& out)
{
    if (!ResolveSource(graphics, e, out))
        return false;
    if (code.Recolours() && e.PixelWidth <= RecolourSurfaceSide && e.PixelHeight <= RecolourSurfaceSide) {
        RecolourCacheEntry& entry = RecolouredEntry(graphics, table, frame, code);
        out = {&entry.Pixels, 0, 0, e.PixelWidth, e.PixelHeight, &entry.Runs};
        return true;
    }
    if (graphics.FrameRuns.size() <= static_cast<std::size_t>(frame))
        graphics.FrameRuns.resize(static_cast<std::size_t>(frame) + 1);
    out.runs = &graphics.FrameRuns[static_cast<std::size_t>(frame)];
    return true;
}

void ForgetRuns(Graphics& graphics)
{
    graphics.FrameRuns.clear();
    graphics.FrameRuns.shrink_to_fit();
    for (RecolourCacheEntry& entry : graphics.RecolourCache)
        entry.Runs = OpaqueRuns();
}

void DrawToSurface(Graphics& graphics, const GrhTable& table, Surface& dst, GrhAnim& anim, int x, int y,
                   bool centre, bool animate, bool keyed)
{
    std::int16_t frame = 0;
    const GrhEntry* e = nullptr;
    if (!PrepareFrame(table, anim, centre, animate, x, y, frame, e))
        return;
    // Drawn whole or not at all: nothing is clipped.
    if (!RectInside(x, y, e->PixelWidth, e->PixelHeight, dst.Width, dst.Height))
        return;
    if (&dst == &graphics.BackBuffer && !graphics.Shown.Meets(x, y, e->PixelWidth, e->PixelHeight))
        return;
    FrameSource src;
    if (!ChooseSource(graphics, table, frame, *e, anim.ColourCode, src))
        return;
    if (keyed)
        BlitKeyedRuns(dst, x, y, *src.sheet, src.x, src.y, src.w, src.h, *src.runs);
    else
        BlitOpaque(dst, x, y, *src.sheet, src.x, src.y, src.w, src.h);
}

} // namespace

void LoadGrhBitmaps(Graphics& graphics, const std::string& sheetFolder, int lastGrhFile)
{
    graphics.LastGrhFile = lastGrhFile > 0 ? lastGrhFile : 0;
    graphics.GrhSurfaces.clear();
    graphics.GrhSurfaces.resize(static_cast<std::size_t>(graphics.LastGrhFile) + 1);
    ForgetRuns(graphics);
    FileBuffer fileBuffer;
    for (int n = 1; n <= graphics.LastGrhFile; ++n) {
        const std::string path = sheetFolder + "Grh" + std::to_string(n) + ".bmp";
        if (FileExists(path, false))
            LoadBitmapSurface(path, graphics.GrhSurfaces[static_cast<std::size_t>(n)], fileBuffer);
    }
    // A cache entry's surface is made when the entry is first filled: a hundred of them are 16 MB that a
    // start-up would otherwise clear before anything is recoloured.
    for (RecolourCacheEntry& entry : graphics.RecolourCache) {
        entry.GrhIndex = 0;
        entry.ColourCode = ColourCodeText();
    }
}

void LoadRecolourTable(Graphics& graphics, const GrhTable& table)
{
    // Grh 1 is copied to cache entry 1 (whose key stays empty) and the ramps read back from there.
    Surface& work = graphics.RecolourCache[0].Pixels;
    if (work.IsEmpty())
        work.Allocate(RecolourSurfaceSide, RecolourSurfaceSide);
    GrhAnim first;
    InitGrhAnim(first, table, 1, ColourCodeText(), 0);
    CopyGrh(graphics, table, work, first, 0, 0, false, false);
    for (int s = 0; s < RecolourShades; ++s)
        for (int r = 0; r < RecolourRamps; ++r)
            graphics.RecolourTable[static_cast<std::size_t>(s)][static_cast<std::size_t>(r)] = work.At(s, r);
}

GraphicsStart OpenGraphics(World& world, Graphics& graphics, const std::string& appFolder)
{
    graphics.RecolourNext = 1;
    world.WalkStepX = NormalWalkStepX;
    world.WalkStepY = NormalWalkStepY;
    world.Bodies.SetFile(appFolder + "Body.dat");
    graphics.Started = true;

    const GrhLoadResult grh = LoadGrhTable(world.Grh, appFolder);
    if (!grh.Ok)
        return {false, grh.Message};
    return {true, {}};
}

void LoadGraphicsSheets(World& world, Graphics& graphics, const std::string& appFolder)
{
    graphics.BackBuffer.Allocate(BackBufferWidth, BackBufferHeight);
    const IniDocument ini = IniDocument::Load(appFolder + "Grh.ini");
    graphics.GrhFolder = NativePath(ini.Get("INIT", "Path"));
    std::string base = appFolder;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    LoadGrhBitmaps(graphics, base + graphics.GrhFolder, LenientInt16(ini.Get("INIT", "LastGrhFile")));
    LoadRecolourTable(graphics, world.Grh);
}

GraphicsStart StartGraphics(World& world, Graphics& graphics, const std::string& appFolder)
{
    GraphicsStart start = OpenGraphics(world, graphics, appFolder);
    if (start.Ok)
        LoadGraphicsSheets(world, graphics, appFolder);
    return start;
}

void ReleaseGraphics(Graphics& graphics)
{
    graphics.BackBuffer.Release();
    for (Surface& sheet : graphics.GrhSurfaces)
        sheet.Release();
    graphics.GrhSurfaces.clear();
    graphics.LastGrhFile = 0;
    ForgetRuns(graphics);
    for (RecolourCacheEntry& entry : graphics.RecolourCache) {
        entry.Pixels.Release();
        entry.GrhIndex = 0;
        entry.ColourCode = ColourCodeText();
    }
    graphics.Started = false;
}

const Surface& GetRecolouredSurface(Graphics& graphics, const GrhTable& table, std::int16_t frame,
                                    const ColourCodeText& colourCode)
{
    return RecolouredEntry(graphics, table, frame, colourCode).Pixels;
}

void DrawGrh(Graphics& graphics, const GrhTable& table, Surface& dst, GrhAnim& anim, int x, int y, bool centre,
             bool animate)
{
    DrawToSurface(graphics, table, dst, anim, x, y, centre, animate, true);
}

void CopyGrh(Graphics& graphics, const GrhTable& table, Surface& dst, GrhAnim& anim, int x, int y, bool centre,
             bool animate)
{
    DrawToSurface(graphics, table, dst, anim, x, y, centre, animate, false);
}

void DrawGrhToDC(Graphics& graphics, const GrhTable& table, PixelBuffer dst, GrhAnim& anim, int x, int y,
                 bool centre, bool animate)
{
    std::int16_t frame = 0;
    const GrhEntry* e = nullptr;
    if (dst.Pixels == nullptr || dst.Width <= 0 || dst.Height <= 0 || dst.Stride < dst.Width)
        return;
    if (!PrepareFrame(table, anim, centre, animate, x, y, frame, e))
        return;
    FrameSource src;
    if (!ChooseSource(graphics, table, frame, *e, anim.ColourCode, src))
        return;
    // The window clips: only the part inside the image is copied.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + src.w, dst.Width);
    const int bottom = std::min(y + src.h, dst.Height);
    for (int row = top; row < bottom; ++row) {
        const std::uint32_t* in = src.sheet->Row(src.y + row - y) + src.x + (left - x);
        std::uint32_t* out = dst.Pixels + static_cast<std::ptrdiff_t>(row) * dst.Stride + left;
        for (int col = 0; col < right - left; ++col)
            out[col] = in[col] | 0xFF000000u;
    }
}

} // namespace veyra
