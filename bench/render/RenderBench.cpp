// One frame of a fully populated view: every cell of the 19 x 16 window with layers 1 to 5, objects on a
// third of the cells, 40 characters of which 10 recoloured with distinct codes, an animated overlay; the
// graphics that reach the part of the back buffer the view shows are copied.
// Prints `render: ours X us/frame, sdl2 Y us/frame, memcpy Z us/frame` and the two ratios. The reference
// draw list is built from the same world with the engine's own frame and centring rules, and checked to
// paint exactly the same pixels before anything is timed. SDL2 runs twice: colour-keyed blits from the
// sheets, and run-length encoded blits from one surface per Grh (its fast path); the faster counts.
#include "world/Geometry.h"
#include "world/Graphics.h"
#include "world/GrhTable.h"
#include "world/Scene.h"
#include "world/World.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <time.h>
#include <tuple>
#include <vector>

namespace veyra {
namespace {

constexpr int CentreX = 25;
constexpr int CentreY = 25;

std::string Words(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// Ramp r, shade s of the recolour table painted at the top-left of sheet 1.
std::uint32_t Ramp(int r, int s) { return 0x00100000u * static_cast<std::uint32_t>(r + 1) + 0x00000C00u * static_cast<std::uint32_t>(s + 1) + 0x10u; }

struct Art {
    std::string grhDat; // records
    int nextGrh = 2;
    int atlasX = 0;
    int atlasY = 0;
    int rowHeight = 0;
    Surface* atlas = nullptr;
    std::mt19937 rng{11};

    // Paints a w x h sprite into the atlas (coverage: the share of non-black pixels) and gives it a Grh.
    int Sprite(int w, int h, double coverage, std::uint32_t base, bool ramps = false)
    {
        if (atlasX + w > atlas->Width) {
            atlasX = 0;
            atlasY += rowHeight;
            rowHeight = 0;
        }
        std::uniform_real_distribution<double> u(0, 1);
        const double cx = w / 2.0;
        const double cy = h / 2.0;
        // An ellipse of the asked area, with a little texture: sprites are blobs on black.
        const double k = std::sqrt(coverage * 4.0 / 3.14159265);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - cx) / (cx * k);
                const double dy = (y + 0.5 - cy) / (cy * k);
                std::uint32_t p = 0;
                if (coverage >= 1.0 || dx * dx + dy * dy <= 1.0) {
                    if (ramps)
                        p = Ramp((y * 4 / h) % 4, (x + y) % 15);
                    else
                        p = base + static_cast<std::uint32_t>(u(rng) * 24) * 0x010101u;
                }
                atlas->Row(atlasY + y)[atlasX + x] = p;
            }
        const int grh = nextGrh++;
        grhDat += Words({grh, 1, 2, atlasX, atlasY, w, h});
        atlasX += w;
        rowHeight = std::max(rowHeight, h);
        return grh;
    }
    int Animation(std::initializer_list<int> frames, int speed)
    {
        const int grh = nextGrh++;
        grhDat += Words({grh, static_cast<int>(frames.size())});
        for (int f : frames)
            grhDat += Words({f});
        grhDat += Words({speed});
        return grh;
    }
};

struct Scenery {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::unique_ptr<Graphics> graphics = std::make_unique<Graphics>();
};

Scenery Build()
{
    Scenery s;
    World& w = *s.world;
    Graphics& g = *s.graphics;
    g.GrhSurfaces.resize(3);
    g.LastGrhFile = 2;
    Surface& ramps = g.GrhSurfaces[1];
    ramps.Allocate(15, 11);
    for (int r = 0; r < 11; ++r)
        for (int sh = 0; sh < 15; ++sh)
            ramps.Row(r)[sh] = Ramp(r, sh);
    g.GrhSurfaces[2].Allocate(1024, 512);

    Art art;
    art.atlas = &g.GrhSurfaces[2];
    art.grhDat = Words({1, 1, 1, 0, 0, 15, 11});
    std::vector<int> ground, decals, trees, rocks, roofs, objects;
    for (int i = 0; i < 4; ++i)
        ground.push_back(art.Sprite(50, 50, 1.0, 0x00305020u + 0x00080400u * static_cast<std::uint32_t>(i)));
    const int water1 = art.Sprite(50, 50, 1.0, 0x00183870u);
    const int water2 = art.Sprite(50, 50, 1.0, 0x00204080u);
    const int water = art.Animation({water1, water2}, 8);
    for (int i = 0; i < 4; ++i)
        decals.push_back(art.Sprite(50, 50, 0.4, 0x00507030u));
    for (int i = 0; i < 2; ++i)
        trees.push_back(art.Sprite(50, 100, 0.45, 0x00206018u));
    for (int i = 0; i < 2; ++i)
        rocks.push_back(art.Sprite(50, 80, 0.6, 0x00606060u));
    for (int i = 0; i < 2; ++i)
        roofs.push_back(art.Sprite(50, 60, 0.5, 0x00803020u));
    for (int i = 0; i < 3; ++i)
        objects.push_back(art.Sprite(30, 30, 0.7, 0x00A08030u));
    const int body1 = art.Sprite(40, 70, 0.55, 0, true);
    const int body2 = art.Sprite(40, 70, 0.55, 0, true);
    const int walk = art.Animation({body1, body2, body1, body2}, 4);
    const int rain1 = art.Sprite(50, 50, 0.03, 0x008090C0u);
    const int rain2 = art.Sprite(50, 50, 0.03, 0x008898C8u);
    const int rain = art.Animation({rain1, rain2}, 2);
    const std::string bytes = Words({0, 0, 0, 0, 0}) + art.grhDat + Words({0});
    if (!ParseGrhData(w.Grh, bytes, art.nextGrh).Ok) {
        std::fprintf(stderr, "render: the Grh index of the bench did not load\n");
        std::exit(1);
    }

    g.BackBuffer.Allocate(BackBufferWidth, BackBufferHeight);
    for (auto& e : g.RecolourCache)
        e.Pixels.Allocate(RecolourSurfaceSide, RecolourSurfaceSide);
    LoadRecolourTable(g, w.Grh);

    const ColourCodeText none;
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            MapCell& c = w.Grid(x, y);
            const int v = x * 7 + y * 3;
            InitGrhAnim(c.Layer(1), w.Grh, static_cast<std::int16_t>(v % 10 == 0 ? water : ground[v % 4]), none, 1);
            InitGrhAnim(c.Layer(2), w.Grh, static_cast<std::int16_t>(decals[(x + y) % 4]), none, 0);
            InitGrhAnim(c.Layer(3), w.Grh, static_cast<std::int16_t>(trees[(x * y) % 2]), none, 0);
            InitGrhAnim(c.Layer(4), w.Grh, static_cast<std::int16_t>(rocks[(x + 2 * y) % 2]), none, 0);
            InitGrhAnim(c.Layer(5), w.Grh, static_cast<std::int16_t>(roofs[(2 * x + y) % 2]), none, 0);
            if ((x + 2 * y) % 3 == 0)
                InitGrhAnim(c.ObjGrh, w.Grh, static_cast<std::int16_t>(objects[(x + y) % 3]), none, 1);
        }
    // Forty people in the visible middle of the view, ten of them in their own colours.
    int made = 0;
    for (int y = CentreY - 3; y <= CentreY + 4 && made < 40; ++y)
        for (int x = CentreX - 5; x <= CentreX + 5 && made < 40; x += 2) {
            const int index = 100 + made;
            CharacterSlot& slot = w.Chars[index];
            slot.Active = 1;
            slot.Action = ActionWalk;
            slot.Heading = static_cast<std::uint8_t>(1 + made % 6);
            slot.Pos = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
            ColourCodeText code;
            if (made % 4 == 0) {
                char text[9];
                std::snprintf(text, sizeof text, "%02d%02d%02d%02d", 2 + made % 9, 1 + made / 9 % 4, 3, 11);
                code = ColourCodeText(text);
            }
            InitGrhAnim(slot.Walk[slot.Heading], w.Grh, static_cast<std::int16_t>(walk), code, 0);
            w.Grid.Walk(x, y).CharIndex = static_cast<std::int16_t>(index);
            ++made;
        }
    InitGrhAnim(w.MapOverlayEven, w.Grh, static_cast<std::int16_t>(rain), none, 1);
    InitGrhAnim(w.MapOverlayOdd, w.Grh, static_cast<std::int16_t>(rain), none, 1);
    w.UserX = CentreX;
    w.UserY = CentreY;
    return s;
}

// ---- the reference draw list ----

struct Draw {
    const Surface* src;
    int sx, sy, w, h;
    int dx, dy;
    bool keyed;
};

// Appends the draw the engine makes for one GrhAnim, stepping a copy of its animation the same way.
void Add(std::vector<Draw>& list, Graphics& g, const GrhTable& table, GrhAnim& a, int x, int y, bool centre,
         bool animate, bool keyed, std::map<std::pair<int, std::string>, Surface>& recoloured)
{
    if (a.GrhIndex <= 0)
        return;
    if (animate)
        AdvanceGrhAnim(a, table);
    const int f = CurrentFrameGrh(a, table);
    const GrhEntry* e = table.Find(f);
    if (e == nullptr)
        return;
    if (centre) {
        if (e->TileWidth != 1.0f)
            x = x - static_cast<int>(std::floor(e->TileWidth * 25.0f)) + 25;
        if (e->TileHeight != 1.0f)
            y = y - static_cast<int>(std::floor(e->TileHeight * 50.0f)) + 50;
    }
    if (!RectInside(x, y, e->PixelWidth, e->PixelHeight, BackBufferWidth, BackBufferHeight))
        return;
    // Only what reaches the view's window (at rest: no one here is walking) is copied.
    if (x >= 200 + ViewWidth || y >= 200 + ViewHeight || x + e->PixelWidth <= 200 || y + e->PixelHeight <= 200)
        return;
    if (a.ColourCode.Recolours()) {
        auto key = std::make_pair(f, a.ColourCode.Text());
        auto it = recoloured.find(key);
        if (it == recoloured.end()) {
            // The reference gets its own copy of the recoloured frame, made by the engine once.
            const Surface& cached = GetRecolouredSurface(g, table, static_cast<std::int16_t>(f), a.ColourCode);
            Surface copy;
            copy.Allocate(e->PixelWidth, e->PixelHeight);
            BlitOpaque(copy, 0, 0, cached, 0, 0, e->PixelWidth, e->PixelHeight);
            it = recoloured.emplace(key, std::move(copy)).first;
        }
        list.push_back({&it->second, 0, 0, e->PixelWidth, e->PixelHeight, x, y, keyed});
        return;
    }
    list.push_back({&g.GrhSurfaces[static_cast<std::size_t>(e->FileNum)], e->SrcX, e->SrcY, e->PixelWidth,
                    e->PixelHeight, x, y, keyed});
}

// The frame the engine draws from this world state (no wide layer-4 graphics and no one walking here).
std::vector<Draw> BuildDrawList(World w, Graphics& g, std::map<std::pair<int, std::string>, Surface>& recoloured)
{
    std::vector<Draw> list;
    const GrhTable& t = w.Grh;
    const bool centreEven = (CentreX & 1) == 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 19; ++c) {
                const int x = CentreX - 9 + c;
                const int y = CentreY - 7 + r;
                if (!WorldGrid::Contains(x, y))
                    continue;
                const int row = (centreEven && (x & 1) != 0) ? r - 1 : r;
                const int px = PixelX(c);
                const int py = PixelY(c, row);
                MapCell& cell = w.Grid(x, y);
                if (pass == 0) {
                    Add(list, g, t, cell.Layer(1), px, py, false, true, false, recoloured);
                    Add(list, g, t, cell.Layer(2), px, py, true, true, true, recoloured);
                    Add(list, g, t, cell.Layer(3), px, py, true, true, true, recoloured);
                    continue;
                }
                Add(list, g, t, cell.Layer(4), px, py, true, true, true, recoloured);
                Add(list, g, t, cell.Layer(5), px, py, true, true, true, recoloured);
                if (cell.ObjGrh.GrhIndex > 0)
                    Add(list, g, t, cell.ObjGrh, px, py, true, true, true, recoloured);
                if (const int standing = w.Grid.Walk(x, y).CharIndex; standing > 0) {
                    CharacterSlot& s = w.Chars[standing];
                    Add(list, g, t, s.Walk[s.Heading], px, py, true, true, true, recoloured);
                }
            }
    for (int r = 3; r <= 12; ++r)
        for (int c = 3; c <= 16; ++c)
            Add(list, g, t, (c & 1) == 0 ? w.MapOverlayEven : w.MapOverlayOdd, PixelX(c), PixelY(c, r), false, true,
                true, recoloured);
    return list;
}

SDL_Surface* Wrap(const Surface& s)
{
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(s.Pixels.data()), s.Width, s.Height, 32,
                                              s.Width * 4, SDL_PIXELFORMAT_RGB888);
}

// The draw list as SDL2 blits. With rle, every Grh is first copied out of its sheet into a surface of its
// own (outside the timing) and that surface is run-length encoded, so that each blit takes a whole
// encoded surface: SDL's fast run-length path, not its slow clipped one.
struct SdlList {
    std::vector<SDL_Surface*> keyedSources;
    std::vector<SDL_Surface*> opaqueSources;
    std::map<std::tuple<const Surface*, int, int, int, int>, std::size_t> index;
    std::vector<std::unique_ptr<Surface>> ownCopies; // one per Grh when rle
    struct Item {
        std::size_t source;
        SDL_Rect src;
        int dx, dy;
        bool keyed;
    };
    std::vector<Item> items;
    SDL_Surface* dst = nullptr;

    SdlList(const std::vector<Draw>& list, Surface& target, bool rle)
    {
        dst = Wrap(target);
        for (const Draw& d : list) {
            const auto key = rle ? std::make_tuple(d.src, d.sx, d.sy, d.w, d.h) : std::make_tuple(d.src, 0, 0, 0, 0);
            auto it = index.find(key);
            if (it == index.end()) {
                const Surface* source = d.src;
                if (rle) {
                    auto copy = std::make_unique<Surface>();
                    copy->Allocate(d.w, d.h);
                    BlitOpaque(*copy, 0, 0, *d.src, d.sx, d.sy, d.w, d.h);
                    source = copy.get();
                    ownCopies.push_back(std::move(copy));
                }
                SDL_Surface* keyed = Wrap(*source);
                SDL_SetColorKey(keyed, SDL_TRUE, 0);
                if (rle)
                    SDL_SetSurfaceRLE(keyed, 1);
                keyedSources.push_back(keyed);
                opaqueSources.push_back(Wrap(*source));
                it = index.emplace(key, keyedSources.size() - 1).first;
            }
            const SDL_Rect src = rle ? SDL_Rect{0, 0, d.w, d.h} : SDL_Rect{d.sx, d.sy, d.w, d.h};
            items.push_back({it->second, src, d.dx, d.dy, d.keyed});
        }
    }
    ~SdlList()
    {
        for (SDL_Surface* s : keyedSources)
            SDL_FreeSurface(s);
        for (SDL_Surface* s : opaqueSources)
            SDL_FreeSurface(s);
        SDL_FreeSurface(dst);
    }
    void Run()
    {
        for (const Item& i : items) {
            SDL_Rect src = i.src;
            SDL_Rect at{i.dx, i.dy, 0, 0};
            SDL_BlitSurface(i.keyed ? keyedSources[i.source] : opaqueSources[i.source], &src, dst, &at);
        }
    }
};

void MemcpyList(const std::vector<Draw>& list, Surface& target)
{
    for (const Draw& d : list)
        for (int y = 0; y < d.h; ++y)
            std::memcpy(target.Row(d.dy + y) + d.dx, d.src->Row(d.sy + y) + d.sx, static_cast<std::size_t>(d.w) * 4);
}

struct Timings {
    std::vector<double> ours, sdl, sdlRle, memcpy;
};
Timings* results = nullptr;

// The thread's own processor time: a frame is not charged for the time other programs on a busy machine
// held the processor.
double Now()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

Scenery* scene = nullptr;
SdlList* sdlPlain = nullptr;
SdlList* sdlRle = nullptr;
std::vector<Draw>* drawList = nullptr;
Surface* refTarget = nullptr;

// The three contestants take turns within each iteration, so that a noisy neighbour slows all alike.
void BM_RenderFrameAlternating(benchmark::State& state)
{
    constexpr int frames = 20;
    for (auto _ : state) {
        double t = Now();
        for (int i = 0; i < frames; ++i)
            RenderScene(*scene->world, *scene->graphics, CentreX, CentreY);
        const double ours = (Now() - t) / frames;
        t = Now();
        for (int i = 0; i < frames; ++i)
            sdlPlain->Run();
        const double sdl = (Now() - t) / frames;
        t = Now();
        for (int i = 0; i < frames; ++i)
            sdlRle->Run();
        const double rle = (Now() - t) / frames;
        t = Now();
        for (int i = 0; i < frames; ++i)
            MemcpyList(*drawList, *refTarget);
        const double copy = (Now() - t) / frames;
        benchmark::DoNotOptimize(refTarget->Pixels.data());
        results->ours.push_back(ours);
        results->sdl.push_back(sdl);
        results->sdlRle.push_back(rle);
        results->memcpy.push_back(copy);
        state.SetIterationTime(ours / 1e6);
    }
    state.counters["draws"] = static_cast<double>(drawList->size());
}
BENCHMARK(BM_RenderFrameAlternating)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace
} // namespace veyra

int main(int argc, char** argv)
{
    using namespace veyra;
    Scenery built = Build();
    scene = &built;
    std::map<std::pair<int, std::string>, Surface> recoloured;
    std::vector<Draw> list = BuildDrawList(*built.world, *built.graphics, recoloured);

    // The reference must paint what the engine paints: one frame each from the same state and the same
    // starting pixels.
    Surface start;
    start.Allocate(BackBufferWidth, BackBufferHeight);
    for (std::size_t i = 0; i < start.Pixels.size(); ++i)
        start.Pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    built.graphics->BackBuffer = start;
    {
        World copy = *built.world;
        RenderScene(copy, *built.graphics, CentreX, CentreY);
    }
    // Both SDL paths, each from the same starting pixels.
    for (const bool rle : {false, true}) {
        Surface reference = start;
        {
            SdlList check(list, reference, rle);
            check.Run();
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i < reference.Pixels.size(); ++i)
            differing += reference.Pixels[i] != built.graphics->BackBuffer.Pixels[i] ? 1 : 0;
        if (differing != 0) {
            for (std::size_t i = 0, shown = 0; i < reference.Pixels.size() && shown < 10; ++i)
                if (reference.Pixels[i] != built.graphics->BackBuffer.Pixels[i]) {
                    std::fprintf(stderr, "  (%zu, %zu): reference %08x, engine %08x\n", i % BackBufferWidth,
                                 i / BackBufferWidth, reference.Pixels[i], built.graphics->BackBuffer.Pixels[i]);
                    ++shown;
                }
            std::fprintf(stderr, "render: SDL2's %s draw list paints %zu pixels differently\n",
                         rle ? "run-length" : "colour-keyed", differing);
            return 1;
        }
    }
    std::size_t bytes = 0;
    for (const Draw& d : list)
        bytes += static_cast<std::size_t>(d.w) * static_cast<std::size_t>(d.h) * 4;
    std::printf("render: %zu draws, %.1f MB copied per frame, both SDL2 references checked pixel for pixel\n", list.size(),
                static_cast<double>(bytes) / 1e6);

    Surface target;
    target.Allocate(BackBufferWidth, BackBufferHeight);
    Surface rleTarget = target;
    SdlList plain(list, target, false);
    SdlList rle(list, rleTarget, true);
    Timings timings;
    results = &timings;
    sdlPlain = &plain;
    sdlRle = &rle;
    drawList = &list;
    refTarget = &target;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ours = Median(timings.ours);
    const double sdl = std::min(Median(timings.sdl), Median(timings.sdlRle));
    const double copy = Median(timings.memcpy);
    std::printf("render: ours %.1f us/frame, sdl2 %.1f us/frame, memcpy %.1f us/frame, ratio to sdl2 %.2f, "
                "ratio to memcpy %.2f\n",
                ours, sdl, copy, ours / sdl, ours / copy);
    static const char* const kernels[] = {"scalar", "SSE2", "AVX2", "AVX-512"};
    std::printf("render: sdl2 colour key without RLE %.1f us/frame, with RLE %.1f us/frame; our keyed kernel %s\n",
                Median(timings.sdl), Median(timings.sdlRle), kernels[static_cast<int>(ActiveKeyedKernel())]);
    return 0;
}
