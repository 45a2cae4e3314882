// Surfaces, blitters, bitmap sheets, recolouring and the three Grh drawing primitives.
#include "world/Bitmap.h"
#include "world/BitmapCheck.h"
#include "world/Graphics.h"
#include "world/GrhTable.h"
#include "world/World.h"

#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

namespace veyra {
namespace {

using test::CountColour;
using test::RampColour;
using test::SolidSurface;

// --- Blitters -------------------------------------------------------------------------------------------

TEST(Blitters, EveryKeyedKernelMatchesAPlainPerPixelCopyForEveryWidthAndOffset)
{
    std::mt19937 rng(7);
    Surface src;
    src.Allocate(48, 6);
    // About a third of the source is transparent, in runs and alone; the rest uses every byte.
    for (auto& p : src.Pixels)
        p = (rng() % 3 == 0) ? 0u : static_cast<std::uint32_t>(rng());
    for (int x = 8; x < 24; ++x)
        src.Row(2)[x] = 0;
    int kernelsRun = 0;
    for (KeyedKernel kernel : {KeyedKernel::Sse2, KeyedKernel::Avx2, KeyedKernel::Avx512}) {
        if (!KeyedKernelSupported(kernel)) {
            std::printf("keyed kernel %d: not on this processor\n", static_cast<int>(kernel));
            continue;
        }
        ++kernelsRun;
        for (int w = 0; w <= 40; ++w) {
            for (int sx = 0; sx <= 3; ++sx) {
                for (int dx = 0; dx <= 3; ++dx) {
                    // The destination row is exactly as wide as the copy at dx 0: a kernel that touched
                    // a pixel past the row would change the next row's first pixels.
                    Surface dst = SolidSurface(std::max(w + 3, 1), 8, 0x00ABCDEFu);
                    dst.Row(3)[std::min(2, dst.Width - 1)] = 0; // black under clear pixels stays black
                    Surface expected = dst;
                    for (int y = 0; y < 5; ++y)
                        for (int x = 0; x < w; ++x)
                            if (src.At(sx + x, 1 + y) != 0)
                                expected.Row(2 + y)[dx + x] = src.At(sx + x, 1 + y);
                    const bool fits = dx + w <= dst.Width;
                    ASSERT_EQ(BlitKeyedWith(kernel, dst, dx, 2, src, sx, 1, w, 5), fits);
                    if (fits) {
                        ASSERT_EQ(dst.Pixels, expected.Pixels)
                            << "kernel " << static_cast<int>(kernel) << " width " << w << " sx " << sx << " dx " << dx;
                    }
                }
            }
        }
    }
    EXPECT_GE(kernelsRun, 1);
    EXPECT_TRUE(KeyedKernelSupported(ActiveKeyedKernel()));
}

// Opaque copies run vector loops whose last vector overlaps the row's earlier pixels: every width and
// offset must copy exactly the rectangle, black included, and touch nothing beside it.
TEST(Blitters, OpaqueCopyPaintsExactlyTheRectangleForEveryWidthAndOffset)
{
    std::mt19937 rng(5);
    Surface src;
    src.Allocate(48, 6);
    for (auto& p : src.Pixels)
        p = (rng() % 4 == 0) ? 0u : static_cast<std::uint32_t>(rng());
    for (int w = 0; w <= 40; ++w) {
        for (int sx = 0; sx <= 3; ++sx) {
            for (int dx = 0; dx <= 3; ++dx) {
                Surface dst = SolidSurface(std::max(w + 3, 1), 8, 0x00ABCDEFu);
                Surface expected = dst;
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < w && dx + x < dst.Width; ++x)
                        expected.Row(2 + y)[dx + x] = src.At(sx + x, 1 + y);
                const bool fits = dx + w <= dst.Width;
                ASSERT_EQ(BlitOpaque(dst, dx, 2, src, sx, 1, w, 5), fits);
                if (fits)
                    ASSERT_EQ(dst.Pixels, expected.Pixels) << "width " << w << " sx " << sx << " dx " << dx;
            }
        }
    }
    // A surface copied onto another part of itself.
    Surface self = src;
    Surface expected = src;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 37; ++x)
            expected.Row(4 + y)[11 + x] = src.At(1 + x, y);
    ASSERT_TRUE(BlitOpaque(self, 11, 4, self, 1, 0, 37, 2));
    EXPECT_EQ(self.Pixels, expected.Pixels);
}

// The keyed copy through packed runs must paint exactly what the plain keyed copy paints. One runs record
// serves every copy of a kernel, as one record serves a Grh across frames: a record left over from another
// rectangle must be built again, never reused.
TEST(Blitters, KeyedCopiesThroughRunsMatchThePlainKeyedCopy)
{
    std::mt19937 rng(5);
    Surface src;
    src.Allocate(80, 7);
    // Row 1: scattered clear pixels; row 2: long opaque runs around a long clear one; row 3 wholly
    // opaque; row 4 wholly clear; the rest random with a clear third.
    for (auto& p : src.Pixels)
        p = (rng() % 3 == 0) ? 0u : static_cast<std::uint32_t>(rng()) | 1u;
    for (int x = 0; x < 80; ++x) {
        src.Row(1)[x] = (x % 7 == 3) ? 0u : 0x00102030u + static_cast<std::uint32_t>(x);
        src.Row(2)[x] = (x >= 30 && x < 45) ? 0u : 0x00405060u + static_cast<std::uint32_t>(x);
        src.Row(3)[x] = 0x00708090u + static_cast<std::uint32_t>(x);
        src.Row(4)[x] = 0;
    }
    for (KeyedKernel kernel : {KeyedKernel::Scalar, KeyedKernel::Sse2, KeyedKernel::Avx2, KeyedKernel::Avx512}) {
        if (!KeyedKernelSupported(kernel))
            continue;
        OpaqueRuns runs;
        for (int w = 0; w <= 72; ++w) {
            for (int sx : {0, 3, 80 - std::max(w, 1)}) {
                const int dx = (w + sx) % 5;
                Surface dst = SolidSurface(w + 5, 9, 0x00ABCDEFu);
                Surface expected = dst;
                ASSERT_TRUE(BlitKeyed(expected, dx, 1, src, sx, 0, w, 7));
                ASSERT_TRUE(BlitKeyedRunsWith(kernel, dst, dx, 1, src, sx, 0, w, 7, runs));
                ASSERT_EQ(dst.Pixels, expected.Pixels)
                    << "kernel " << static_cast<int>(kernel) << " width " << w << " sx " << sx;
            }
        }
        // Refused whole, as the plain copy is.
        Surface dst = SolidSurface(10, 10, 7);
        EXPECT_FALSE(BlitKeyedRunsWith(kernel, dst, 5, 0, src, 0, 0, 6, 1, runs));
        EXPECT_FALSE(BlitKeyedRunsWith(kernel, dst, 0, 0, src, 75, 0, 6, 1, runs));
        EXPECT_FALSE(BlitKeyedRunsWith(kernel, dst, 0, -1, src, 0, 0, 2, 2, runs));
        EXPECT_EQ(CountColour(dst, 7), 100);
    }
    // Runs place their row in 16 bits: a taller rectangle still lands every row where it belongs.
    Surface tall;
    tall.Allocate(2, 65536 + 3);
    for (int y = 0; y < tall.Height; ++y)
        tall.Row(y)[y % 2] = 0x00010000u + static_cast<std::uint32_t>(y);
    Surface dst = SolidSurface(2, tall.Height, 7);
    Surface expected = dst;
    OpaqueRuns runs;
    ASSERT_TRUE(BlitKeyed(expected, 0, 0, tall, 0, 0, 2, tall.Height));
    ASSERT_TRUE(BlitKeyedRuns(dst, 0, 0, tall, 0, 0, 2, tall.Height, runs));
    EXPECT_EQ(dst.Pixels, expected.Pixels);
}

TEST(Blitters, RectanglesOutsideEitherSurfaceAreRefusedWhole)
{
    const Surface src = SolidSurface(10, 10, 0x123456);
    const struct {
        int dx, dy, sx, sy, w, h;
        bool fits;
    } cases[] = {
        {0, 0, 0, 0, 10, 10, true},   {10, 10, 0, 0, 10, 10, true}, {11, 10, 0, 0, 10, 10, false},
        {-1, 0, 0, 0, 5, 5, false},   {0, -1, 0, 0, 5, 5, false},   {0, 0, 1, 0, 10, 10, false},
        {0, 0, 0, -1, 5, 5, false},   {0, 0, 0, 0, -1, 5, false},   {0, 0, 0, 0, 0x7FFFFFFF, 1, false},
        {0x7FFFFFF0, 0, 0, 0, 32, 1, false},
    };
    for (const auto& c : cases) {
        for (bool keyed : {false, true}) {
            Surface dst = SolidSurface(20, 20, 7);
            const bool done = keyed ? BlitKeyed(dst, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h)
                                    : BlitOpaque(dst, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h);
            EXPECT_EQ(done, c.fits) << c.dx << "," << c.dy << " " << c.w << "x" << c.h;
            EXPECT_EQ(CountColour(dst, 0x123456), c.fits ? c.w * c.h : 0);
        }
    }
}

// --- Bitmap sheets ---------------------------------------------------------------------------------------

const std::string Suite = std::string(VEYRA_TESTDATA_DIR) + "/bmpsuite/";

// Width and height as the file's own header states them (independent of the decoder).
bool StatedSize(const std::string& path, int& w, int& h)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char b[26] = {};
    if (!in.read(reinterpret_cast<char*>(b), sizeof b))
        return false;
    const auto u16 = [&](int o) { return static_cast<int>(static_cast<std::int16_t>(b[o] | (b[o + 1] << 8))); };
    const auto u32 = [&](int o) {
        return static_cast<int>(static_cast<std::int32_t>(b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) |
                                                          (static_cast<std::uint32_t>(b[o + 3]) << 24)));
    };
    if (u32(14) == 12) {
        w = u16(18);
        h = u16(20);
    } else {
        w = u32(18);
        h = std::abs(u32(22));
    }
    return true;
}

std::vector<std::string> SuiteFiles(const std::string& kind)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Suite + kind))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(BitmapSheets, EveryGoodSuiteFileLoadsAtItsStatedSize)
{
    const auto files = SuiteFiles("good");
    ASSERT_EQ(files.size(), 27u);
    Surface reference;
    ASSERT_TRUE(LoadBitmapSurface(Suite + "good/rgb24.bmp", reference));
    for (const auto& f : files) {
        Surface s;
        int w = 0;
        int h = 0;
        ASSERT_TRUE(StatedSize(f, w, h));
        EXPECT_TRUE(LoadBitmapSurface(f, s)) << f;
        EXPECT_EQ(s.Width, w) << f;
        EXPECT_EQ(s.Height, h) << f;
        for (std::uint32_t p : s.Pixels)
            ASSERT_EQ(p >> 24, 0u) << f << ": the alpha byte must be dropped";
    }
    // The true-colour variants decode to exactly the same picture.
    for (const char* same : {"rgb32.bmp", "rgb32bf.bmp", "rgb32bfdef.bmp", "rgb24pal.bmp", "pal8topdown.bmp"}) {
        Surface s;
        ASSERT_TRUE(LoadBitmapSurface(Suite + "good/" + same, s));
        if (std::string(same) == "pal8topdown.bmp") {
            Surface pal8;
            ASSERT_TRUE(LoadBitmapSurface(Suite + "good/pal8.bmp", pal8));
            EXPECT_EQ(s.Pixels, pal8.Pixels) << same;
        } else {
            EXPECT_EQ(s.Pixels, reference.Pixels) << same;
        }
    }
}

// True-colour sheets without compression are read by our own loop, not the image decoder: every such
// file of the suite must come out as the decoder reads it (alpha byte dropped).
TEST(BitmapSheets, PlainTrueColourFilesReadAsTheDecoderReadsThem)
{
    int compared = 0;
    for (const char* kind : {"good", "questionable"}) {
        for (const auto& f : SuiteFiles(kind)) {
            std::ifstream in(f, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            BitmapShape shape;
            if (!CheckBitmapFile(bytes, MaxBitmapSide, MaxBitmapPixels, shape) || !shape.Plain ||
                (shape.BitsPerPixel != 24 && shape.BitsPerPixel != 32))
                continue;
            QImageReader reader(QString::fromStdString(f), "BMP");
            QImage decoded = reader.read();
            ASSERT_FALSE(decoded.isNull()) << f;
            if (decoded.format() != QImage::Format_RGB32 && decoded.format() != QImage::Format_ARGB32)
                decoded = decoded.convertToFormat(QImage::Format_RGB32);
            Surface s;
            ASSERT_TRUE(LoadBitmapSurface(f, s)) << f;
            ASSERT_EQ(s.Width, decoded.width()) << f;
            ASSERT_EQ(s.Height, decoded.height()) << f;
            for (int y = 0; y < s.Height; ++y)
                for (int x = 0; x < s.Width; ++x)
                    ASSERT_EQ(s.At(x, y), decoded.pixel(x, y) & 0x00FFFFFFu) << f << " at " << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GE(compared, 4); // rgb24, rgb24pal, rgb32 and the questionable headers
}

// A start-up reads every sheet through one buffer, which grows for a larger file and is reused for a
// smaller one; from a megabyte on it is mapped memory. Each sheet must come out whole, as if read alone.
TEST(BitmapSheets, OneBufferReadsSheetsOfEverySizeInTurn)
{
    test::TempFolder folder;
    const std::pair<int, int> sizes[] = {{700, 600}, {20, 10}, {1000, 800}, {640, 480}, {3, 2}};
    std::vector<std::pair<std::string, Surface>> sheets;
    for (const auto& [w, h] : sizes) {
        Surface s;
        s.Allocate(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.Row(y)[x] = (static_cast<std::uint32_t>(x) * 7919u + static_cast<std::uint32_t>(y) * 104729u) & 0x00FFFFFFu;
        const std::string path = folder.Path() + std::to_string(w) + "x" + std::to_string(h) + ".bmp";
        test::SaveBmp(s, path);
        sheets.emplace_back(path, std::move(s));
    }
    FileBuffer buffer;
    for (const auto& [path, expected] : sheets) {
        Surface s;
        ASSERT_TRUE(LoadBitmapSurface(path, s, buffer)) << path;
        ASSERT_EQ(std::pair(s.Width, s.Height), std::pair(expected.Width, expected.Height)) << path;
        EXPECT_TRUE(s.Pixels == expected.Pixels) << path;
    }
}

TEST(BitmapSheets, BadSuiteFilesAreRefusedAndQuestionableOnesHandledSafely)
{
    const auto bad = SuiteFiles("bad");
    ASSERT_EQ(bad.size(), 20u);
    for (const auto& f : bad) {
        Surface s = SolidSurface(3, 3, 1);
        EXPECT_FALSE(LoadBitmapSurface(f, s)) << f;
        EXPECT_TRUE(s.IsEmpty()) << f;
    }
    for (const auto& f : SuiteFiles("questionable")) {
        Surface s;
        if (LoadBitmapSurface(f, s)) {
            EXPECT_EQ(s.Pixels.size(), static_cast<std::size_t>(s.Width) * static_cast<std::size_t>(s.Height)) << f;
        }
    }
    Surface s;
    EXPECT_FALSE(LoadBitmapSurface(Suite + "good/does-not-exist.bmp", s));
    EXPECT_FALSE(LoadBitmapSurface(Suite + "../README.md", s));
}

// --- Drawing a Grh ---------------------------------------------------------------------------------------

constexpr std::uint32_t Tile = 0x00336699;
constexpr std::uint32_t Tall = 0x0000AA00;
constexpr std::uint32_t Neutral = 0x00123456;
constexpr std::uint32_t Paper = 0x00777777; // what the back buffer is filled with before a test draws

// Sheet 2 holds: Grh 2, a 50 x 50 tile with one black pixel; Grh 3, a 100 x 150 block whose top-left
// 10 x 10 is black; Grh 4, a 20 x 3 "body" painted in ramps 1 and 2; Grh 5, a 250 x 10 strip in ramp 1.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Surface sheet = SolidSurface(400, 200, 0);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                sheet.Row(y)[x] = (x == 10 && y == 10) ? 0 : Tile;
        for (int y = 0; y < 150; ++y)
            for (int x = 50; x < 150; ++x)
                sheet.Row(y)[x] = (x < 60 && y < 10) ? 0 : Tall;
        for (int s = 0; s < 15; ++s) {
            sheet.Row(0)[150 + s] = RampColour(0, s); // ramp 1
            sheet.Row(1)[150 + s] = RampColour(1, s); // ramp 2
        }
        sheet.Row(2)[150] = 0;
        sheet.Row(2)[151] = Neutral;
        for (int x = 0; x < 250; ++x)
            sheet.Row(190)[x] = RampColour(0, 3);
        game.Sheet(2, sheet);
        game.Sheet(4, SolidSurface(10, 10, Tile)); // sheet 3 is missing
        game.grh.Still(2, 2, 0, 0, 50, 50)
            .Still(3, 2, 50, 0, 100, 150)
            .Still(4, 2, 150, 0, 20, 3)
            .Still(5, 2, 0, 190, 250, 10)
            .Still(6, 2, 390, 0, 50, 50) // lies partly outside its sheet
            .Still(7, 3, 0, 0, 10, 10)   // its sheet is missing
            .Anim(8, {2, 4}, 1)
            .Still(9, 9, 0, 0, 10, 10); // sheet above LastGrhFile
        game.Write(20);
        engine = std::make_unique<test::Engine>(game);
        ASSERT_TRUE(engine->start.Ok) << engine->start.Message;
        for (auto& p : engine->Back().Pixels)
            p = Paper;
    }

    GrhAnim Anim(int grh, const char* code = "", int startMode = 0)
    {
        GrhAnim a;
        InitGrhAnim(a, engine->world->Grh, static_cast<std::int16_t>(grh), ColourCodeText(code),
                    static_cast<std::uint8_t>(startMode));
        return a;
    }
    void Draw(GrhAnim a, int x, int y, bool centre)
    {
        DrawGrh(*engine->graphics, engine->world->Grh, engine->Back(), a, x, y, centre, false);
    }
    int PaperLeft() { return CountColour(engine->Back(), Paper); }

    test::GameFolder game;
    std::unique_ptr<test::Engine> engine;
};

TEST_F(Drawing, StartLoadsTheSheetsThatExistAndTheRamps)
{
    const Graphics& g = *engine->graphics;
    EXPECT_EQ(g.LastGrhFile, 4);
    EXPECT_EQ(g.GrhFolder, "/Graphics/");
    EXPECT_FALSE(g.GrhSurfaces[1].IsEmpty());
    EXPECT_FALSE(g.GrhSurfaces[2].IsEmpty());
    EXPECT_TRUE(g.GrhSurfaces[3].IsEmpty());
    EXPECT_FALSE(g.GrhSurfaces[4].IsEmpty());
    EXPECT_EQ(g.BackBuffer.Width, 950);
    EXPECT_EQ(g.BackBuffer.Height, 750);
    for (int r = 0; r < 11; ++r)
        for (int s = 0; s < 15; ++s)
            ASSERT_EQ(g.RecolourTable[s][r], RampColour(r, s)) << "ramp " << r << " shade " << s;
    EXPECT_EQ(g.RecolourNext, 1);
}

TEST_F(Drawing, CentringStandsTheGraphicOnTheBottomOfItsBox)
{
    Draw(Anim(2), 100, 100, true);
    EXPECT_EQ(engine->Back().At(100, 100), Tile);
    EXPECT_EQ(engine->Back().At(110, 110), Paper); // black is transparent
    EXPECT_EQ(engine->Back().At(149, 149), Tile);
    EXPECT_EQ(engine->Back().At(150, 150), Paper);

    Draw(Anim(3), 300, 300, true); // 100 x 150 in the box at (300, 300) lands at (275, 200)
    EXPECT_EQ(CountColour(engine->Back(), Tall, 275, 200, 375, 350), 100 * 150 - 100);
    EXPECT_EQ(CountColour(engine->Back(), Tall), 100 * 150 - 100);

    for (auto& p : engine->Back().Pixels)
        p = Paper;
    Draw(Anim(3), 100, 100, true); // x = 100 - 50 + 25, y = 100 - 150 + 50
    EXPECT_EQ(engine->Back().At(75 + 10, 0 + 10), Tall);
    EXPECT_EQ(engine->Back().At(74, 10), Paper);
    EXPECT_EQ(engine->Back().At(174, 149), Tall);
    EXPECT_EQ(engine->Back().At(175, 149), Paper);
}

TEST_F(Drawing, GraphicsAreDrawnWholeOrNotAtAll)
{
    const int all = PaperLeft();
    const struct {
        int x, y;
        bool drawn;
    } cases[] = {
        {20, 100, false},  // centred x = 20 - 50 + 25 = -5
        {25, 100, true},   // x = 0
        {875, 600, true},  // x = 850: the right edge reaches 950 exactly
        {876, 600, false}, // one pixel over
        {300, 100, true},  // y = 100 - 150 + 50 = 0
        {300, 99, false},  // y = -1
        {300, 700, true},  // the bottom edge reaches 750 exactly
        {300, 701, false},
    };
    for (const auto& c : cases) {
        for (auto& p : engine->Back().Pixels)
            p = Paper;
        Draw(Anim(3), c.x, c.y, true);
        EXPECT_EQ(PaperLeft() != all, c.drawn) << c.x << "," << c.y;
    }
}

TEST_F(Drawing, OpaqueCopyKeepsBlackAndUnknownOrBrokenGrhsDrawNothing)
{
    GrhAnim a = Anim(2);
    CopyGrh(*engine->graphics, engine->world->Grh, engine->Back(), a, 0, 0, false, false);
    EXPECT_EQ(engine->Back().At(10, 10), 0u);
    EXPECT_EQ(CountColour(engine->Back(), Tile), 50 * 50 - 1);

    for (auto& p : engine->Back().Pixels)
        p = Paper;
    const int all = PaperLeft();
    for (int grh : {0, -2, 6, 7, 9, 11, 21, 32000}) {
        GrhAnim b = Anim(grh);
        b.GrhIndex = static_cast<std::int16_t>(grh);
        DrawGrh(*engine->graphics, engine->world->Grh, engine->Back(), b, 100, 100, false, true);
        CopyGrh(*engine->graphics, engine->world->Grh, engine->Back(), b, 100, 100, false, true);
        EXPECT_EQ(PaperLeft(), all) << "Grh " << grh;
    }
    // An animation whose counter points past its frame list.
    GrhAnim c = Anim(8);
    c.FrameCounter = 5;
    Draw(c, 100, 100, false);
    EXPECT_EQ(PaperLeft(), all);
}

TEST_F(Drawing, AnimatedDrawsStepTheAnimationBeforePickingTheFrame)
{
    GrhAnim a = Anim(8, "", 1); // frames 2 (tile) and 4 (body), speed 1
    DrawGrh(*engine->graphics, engine->world->Grh, engine->Back(), a, 0, 0, false, true);
    EXPECT_EQ(a.FrameCounter, 2);
    EXPECT_EQ(engine->Back().At(0, 0), RampColour(0, 0)); // frame 2 is Grh 4
    DrawGrh(*engine->graphics, engine->world->Grh, engine->Back(), a, 0, 0, false, true);
    EXPECT_EQ(engine->Back().At(0, 0), Tile);
    // A draw that falls outside still advances.
    DrawGrh(*engine->graphics, engine->world->Grh, engine->Back(), a, -100, 0, false, true);
    EXPECT_EQ(a.FrameCounter, 2);
}

TEST_F(Drawing, RecolouringPaintsRampOneWithRampFiveAndLeavesTheRest)
{
    Draw(Anim(4, "05020304"), 0, 0, false);
    for (int s = 0; s < 15; ++s) {
        EXPECT_EQ(engine->Back().At(s, 0), RampColour(4, s)) << s; // ramp 1 -> ramp 5, same shade
        EXPECT_EQ(engine->Back().At(s, 1), RampColour(1, s)) << s; // ramp 2 kept (part 2 is 2)
    }
    EXPECT_EQ(engine->Back().At(0, 2), Paper); // black stays transparent
    EXPECT_EQ(engine->Back().At(1, 2), Neutral);
    EXPECT_EQ(engine->graphics->RecolourNext, 2);

    // Two parts at once; a part naming no ramp (12, or 0) leaves its area alone.
    Draw(Anim(4, "03111200"), 100, 0, false);
    for (int s = 0; s < 15; ++s) {
        EXPECT_EQ(engine->Back().At(100 + s, 0), RampColour(2, s));
        EXPECT_EQ(engine->Back().At(100 + s, 1), RampColour(10, s));
    }
}

TEST_F(Drawing, BlackIsNeverRecolouredEvenWhenARampHoldsIt)
{
    engine->graphics->RecolourTable[0][0] = 0; // shade 0 of ramp 1 is black
    engine->graphics->RecolourTable[0][4] = 0x00FF00FF;
    Draw(Anim(4, "05020304"), 0, 0, false);
    EXPECT_EQ(engine->Back().At(0, 2), Paper);
    EXPECT_EQ(CountColour(engine->Back(), 0x00FF00FF), 0);
}

TEST_F(Drawing, TheIdentityCodeStillTakesACacheEntry)
{
    Draw(Anim(4, "01020304"), 0, 0, false);
    for (int s = 0; s < 15; ++s)
        EXPECT_EQ(engine->Back().At(s, 0), RampColour(0, s));
    EXPECT_EQ(engine->graphics->RecolourNext, 2);
    EXPECT_EQ(engine->graphics->RecolourCache[0].GrhIndex, 4);
    // The same pair again is a hit.
    Draw(Anim(4, "01020304"), 0, 0, false);
    EXPECT_EQ(engine->graphics->RecolourNext, 2);
}

TEST_F(Drawing, TheHundredAndFirstPairReusesEntryOne)
{
    Graphics& g = *engine->graphics;
    for (int i = 0; i < 100; ++i) {
        char code[9];
        std::snprintf(code, sizeof code, "0%d%06d", i % 10, i);
        Draw(Anim(4, code), 0, 0, false);
    }
    EXPECT_EQ(g.RecolourNext, 1);
    EXPECT_EQ(g.RecolourCache[0].ColourCode.Text(), "00000000");
    Draw(Anim(4, "05020304"), 0, 0, false);
    EXPECT_EQ(g.RecolourCache[0].ColourCode.Text(), "05020304");
    EXPECT_EQ(g.RecolourCache[1].ColourCode.Text(), "01000001");
    EXPECT_EQ(g.RecolourNext, 2);
    EXPECT_EQ(engine->Back().At(0, 0), RampColour(4, 0));
    // The frame's pixels are what counts, not the animation's number: a key is (frame, code).
    GrhAnim a = Anim(8, "05020304", 1);
    a.FrameCounter = 2;
    Draw(a, 0, 10, false); // frame 2 of Grh 8 is Grh 4: found in entry 1
    EXPECT_EQ(g.RecolourNext, 2);
}

TEST_F(Drawing, FramesLargerThanTheCacheSurfaceAreDrawnWithTheirOwnColours)
{
    Draw(Anim(5, "05020304"), 0, 0, false);
    EXPECT_EQ(engine->Back().At(249, 0), RampColour(0, 3));
    EXPECT_EQ(engine->graphics->RecolourNext, 1);
}

TEST_F(Drawing, DrawGrhToDCClipsToTheImageAndCopiesOpaquely)
{
    std::vector<std::uint32_t> image(40 * 30, 0x11111111u);
    const PixelBuffer buffer{image.data(), 30, 30, 40}; // 10 pixels of padding per row
    GrhAnim a = Anim(2);
    DrawGrhToDC(*engine->graphics, engine->world->Grh, buffer, a, -5, -8, false, true);
    EXPECT_EQ(image[0], 0xFF000000u | Tile);
    EXPECT_EQ(image[2 * 40 + 5], 0xFF000000u); // Grh pixel (10, 10) is black, copied as black
    EXPECT_EQ(image[29 * 40 + 29], 0xFF000000u | Tile);
    EXPECT_EQ(image[0 * 40 + 30], 0x11111111u); // the padding is untouched
    // Recoloured previews too.
    GrhAnim body = Anim(4, "05020304");
    DrawGrhToDC(*engine->graphics, engine->world->Grh, buffer, body, 0, 0, false, false);
    EXPECT_EQ(image[3], 0xFF000000u | RampColour(4, 3));
    // Wholly outside: nothing.
    std::vector<std::uint32_t> before = image;
    DrawGrhToDC(*engine->graphics, engine->world->Grh, buffer, a, 30, 0, false, false);
    DrawGrhToDC(*engine->graphics, engine->world->Grh, buffer, a, -50, 0, false, false);
    EXPECT_EQ(image, before);
}

TEST_F(Drawing, ReleaseGraphicsEmptiesEverySurface)
{
    ReleaseGraphics(*engine->graphics);
    EXPECT_TRUE(engine->graphics->BackBuffer.IsEmpty());
    EXPECT_TRUE(engine->graphics->GrhSurfaces.empty());
    for (const auto& e : engine->graphics->RecolourCache)
        EXPECT_TRUE(e.Pixels.IsEmpty());
    // Drawing after release is harmless.
    GrhAnim a = Anim(2);
    Draw(a, 0, 0, false);
}

TEST(GraphicsStart, ABrokenIndexFailsWithItsMessage)
{
    test::GameFolder game;
    game.grh.Anim(2, {3, 3}, 1);
    game.Write(10);
    test::Engine engine(game);
    EXPECT_FALSE(engine.start.Ok);
    EXPECT_EQ(engine.start.Message, "Error while loading the Grh.dat! Stopped at GRH number: 2");
}

} // namespace
} // namespace veyra
