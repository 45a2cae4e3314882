// A small world drawn end to end through the real files (sheets, Grh.dat, Body.dat) and saved as a
// picture for a look: world_scene.png in the build folder.
#include "world/Body.h"
#include "world/Graphics.h"
#include "world/GrhTable.h"
#include "world/Scene.h"
#include "world/World.h"

#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace veyra {
namespace {

using test::RampColour;

void Fill(Surface& s, int x0, int y0, int w, int h, std::uint32_t colour)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            s.Row(y)[x] = colour;
}

// Sheet 2: grass (Grh 2) and path (Grh 3) tiles, a tree (Grh 4, 50 x 100), a wall (Grh 5, 150 x 60), a
// crate (Grh 6), a figure painted in ramps 1 to 4 (Grh 7, 30 x 60) and two rain frames (Grhs 8, 9).
Surface MakeSheet()
{
    Surface s = test::SolidSurface(400, 200, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool edge = x == 0 || y == 0;
            s.Row(y)[x] = edge ? 0x00244F24u : (((x * 7 + y * 13) % 11) < 3 ? 0x00357A35u : 0x002E6B2Eu);
            s.Row(y)[50 + x] = edge ? 0x005A4630u : (((x * 5 + y * 3) % 7) < 2 ? 0x008A6E4Au : 0x007C6242u);
        }
    // Tree: a round crown on a trunk.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x) {
            const double dx = x - 24.5;
            const double dy = y - 30.0;
            if (dx * dx + dy * dy < 22 * 22)
                s.Row(y)[100 + x] = ((x + y) % 5 == 0) ? 0x00208020u : 0x00186818u;
            else if (y >= 50 && x >= 20 && x < 30)
                s.Row(y)[100 + x] = 0x00603818u;
        }
    // Wall: bricks.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 150; ++x) {
            const bool mortar = y % 12 == 0 || (x + (y / 12 % 2) * 12) % 24 == 0;
            s.Row(y)[150 + x] = mortar ? 0x00505050u : 0x00909088u;
        }
    // Crate.
    Fill(s, 300, 0, 20, 20, 0x00B08040);
    Fill(s, 302, 2, 16, 16, 0x00C89858);
    // Figure: hair ramp 2, face ramp 4, shirt ramp 1, trousers ramp 3.
    Fill(s, 300 + 8, 20 + 0, 14, 6, RampColour(1, 7));
    Fill(s, 300 + 9, 20 + 6, 12, 10, RampColour(3, 9));
    Fill(s, 300 + 4, 20 + 16, 22, 22, RampColour(0, 8));
    Fill(s, 300 + 4, 20 + 16, 22, 3, RampColour(0, 12));
    Fill(s, 300 + 7, 20 + 38, 7, 22, RampColour(2, 6));
    Fill(s, 300 + 16, 20 + 38, 7, 22, RampColour(2, 5));
    // Rain: a few streaks, shifted between the two frames.
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 4; ++i) {
            const int x = (i * 13 + f * 6) % 50;
            const int y = (i * 29 + f * 20) % 44;
            for (int k = 0; k < 6; ++k)
                s.Row(100 + y + k)[f * 50 + x] = 0x0090B0E0u;
        }
    return s;
}

TEST(ScenePicture, ASmallWorldDrawnFromItsFilesAndSaved)
{
    test::GameFolder game;
    game.Sheet(2, MakeSheet());
    game.grh.Still(2, 2, 0, 0, 50, 50)
        .Still(3, 2, 50, 0, 50, 50)
        .Still(4, 2, 100, 0, 50, 100)
        .Still(5, 2, 150, 0, 150, 60)
        .Still(6, 2, 300, 0, 20, 20)
        .Still(7, 2, 300, 20, 30, 60)
        .Still(8, 2, 0, 100, 50, 50)
        .Still(9, 2, 50, 100, 50, 50)
        .Anim(10, {8, 9}, 3);
    std::string body = "[BODY1]\r\n";
    for (const char* action : {"Walk", "Stand", "Hit"})
        for (int h = 1; h <= 6; ++h)
            body += std::string(action) + std::to_string(h) + "=7\r\n";
    game.Body(body);
    game.Write(20);
    test::Engine engine(game);
    ASSERT_TRUE(engine.start.Ok) << engine.start.Message;
    World& w = *engine.world;
    Graphics& g = *engine.graphics;

    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x)
            InitGrhAnim(w.Grid(x, y).Layer(1), w.Grh, x == 18 ? 3 : 2, ColourCodeText(), 0);
    for (auto [x, y] : {std::pair{16, 18}, {23, 19}, {24, 22}, {15, 21}, {22, 17}})
        InitGrhAnim(w.Grid(x, y).Layer(3), w.Grh, 4, ColourCodeText(), 0);
    InitGrhAnim(w.Grid(22, 20).Layer(4), w.Grh, 5, ColourCodeText(), 0);
    w.Grid.Walk(22, 20).Blocked = 1;
    InitGrhAnim(w.Grid(19, 21).ObjGrh, w.Grh, 6, ColourCodeText(), 1);
    InitGrhAnim(w.Grid(21, 20).ObjGrh, w.Grh, 6, ColourCodeText(), 1);
    // The user in the middle and five others, each in its own colours.
    const struct {
        int x, y, index;
        const char* code;
    } people[] = {{20, 20, 1, "01020304"}, {18, 19, 2, "05020304"}, {21, 21, 3, "06070809"},
                  {19, 22, 4, "10110304"}, {21, 20, 5, "0102"},     {17, 21, 6, "04030201"}};
    for (const auto& p : people)
        ASSERT_TRUE(MakeChar(w, p.x, p.y, p.index, 1, ColourCodeText(p.code), 1, 4));
    w.UserCharIndex = 1;
    w.UserX = 20;
    w.UserY = 20;
    InitGrhAnim(w.MapOverlayEven, w.Grh, 10, ColourCodeText(), 1);
    InitGrhAnim(w.MapOverlayOdd, w.Grh, 10, ColourCodeText(), 1);

    RenderFrame(w, g);
    const auto view = [&g](int x, int y) { return g.BackBuffer.At(g.ViewX + x, g.ViewY + y); };

    // The user's figure (30 x 60, centred) stands in its box at view (250, 125): it lands at (260, 115).
    EXPECT_EQ(view(260 + 10, 115 + 25) & 0x00FFFFFFu, RampColour(0, 8)); // shirt, own colours
    // Character 2 at (18, 19) wears ramp 5 for its shirt: its box is at view (150, 75), figure at (160, 65).
    EXPECT_EQ(view(160 + 10, 65 + 25) & 0x00FFFFFFu, RampColour(4, 8));
    EXPECT_EQ(view(160 + 10, 65 + 2) & 0x00FFFFFFu, RampColour(1, 7)); // hair kept (part 2 is 2)
    // Character 5 at (21, 20), right of the user, stands in front of the wall drawn after it.
    EXPECT_EQ(view(310 + 10, 90 + 25) & 0x00FFFFFFu, RampColour(0, 8));

    QImage picture(reinterpret_cast<const uchar*>(g.BackBuffer.Row(g.ViewY) + g.ViewX), ViewWidth, ViewHeight,
                   g.BackBuffer.Width * 4, QImage::Format_RGB32);
    const QString path = QString(VEYRA_BINARY_DIR) + "/world_scene.png";
    EXPECT_TRUE(picture.save(path, "PNG"));
    std::printf("scene saved to %s\n", qPrintable(path));
}

} // namespace
} // namespace veyra
