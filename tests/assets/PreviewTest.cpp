// Pictures of the demo world drawn by the client's own renderer, saved under assets-preview/ in the
// build folder for people to look at: frames of each map around its start, passages and characters, a
// whole-map overview, and sheets of every body in every action and heading with a few colour codes.
#include "AssetsTestSupport.h"

#include "DemoWorld.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "world/Graphics.h"
#include "world/MapFile.h"
#include "world/Scene.h"
#include "world/World.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace veyra::assets::test {
namespace {

namespace fs = std::filesystem;

const std::string PreviewFolder = VEYRA_ASSETS_PREVIEW_DIR;

struct Scene {
    std::unique_ptr<World> world = std::make_unique<World>();
    Graphics graphics;
    IniDocument ini = IniDocument::Load(DataFolder() + "server/World.ini");

    bool Start() { return StartGraphics(*world, graphics, DataFolder()).Ok; }

    int Number(const std::string& section, const std::string& key) const { return LenientInt32(ini.Get(section, key)); }

    // The map with its characters and the objects lying on it, as the server would show them.
    bool Populate(int map)
    {
        if (LoadMap(*world, DataFolder() + "server/Maps/", static_cast<std::int16_t>(map)) != MapLoad::Loaded)
            return false;
        int index = 0;
        for (const char* prefix : {"NPC", "MERCHANT"}) {
            for (int n = 1; ini.HasSection(prefix + std::to_string(n)); ++n) {
                const std::string s = prefix + std::to_string(n);
                if (Number(s, "Map") == map)
                    MakeChar(*world, Number(s, "X"), Number(s, "Y"), ++index, Number(s, "Body"), ini.Get(s, "Colour"), 1,
                             static_cast<std::uint8_t>(1 + index % 6));
            }
        }
        for (int n = 1; ini.HasSection("GROUND" + std::to_string(n)); ++n) {
            const std::string s = "GROUND" + std::to_string(n);
            if (Number(s, "Map") != map)
                continue;
            const std::string obj = "OBJ" + std::to_string(Number(s, "Obj"));
            veyra::MapCell& cell = world->Grid(Number(s, "X"), Number(s, "Y"));
            InitGrhAnim(cell.ObjGrh, world->Grh, static_cast<std::int16_t>(Number(obj, "Grh")), ini.Get(obj, "Colour"), 1);
        }
        if (Number("WORLD", "StartMap") == map) {
            MakeChar(*world, Number("WORLD", "StartX"), Number("WORLD", "StartY"), ++index, 1, ColourCodeText(), 1, 3);
            world->UserCharIndex = static_cast<std::int16_t>(index);
        }
        return true;
    }

    // A few frames around the cell, so that animations have moved on; the last one is kept.
    QImage View(int x, int y)
    {
        world->UserX = static_cast<std::int16_t>(x);
        world->UserY = static_cast<std::int16_t>(y);
        // The client never clears the back buffer; a preview starts from black so that nothing of the
        // previous picture can stand in for a hole.
        std::fill(graphics.BackBuffer.Pixels.begin(), graphics.BackBuffer.Pixels.end(), 0u);
        for (int frame = 0; frame < 7; ++frame) {
            RenderScene(*world, graphics, x, y);
            PresentView(*world, graphics);
        }
        QImage image(ViewWidth, ViewHeight, QImage::Format_RGB32);
        for (int row = 0; row < image.height(); ++row) {
            for (int col = 0; col < image.width(); ++col)
                image.setPixel(col, row, graphics.BackBuffer.At(graphics.ViewX + col, graphics.ViewY + row) | 0xFF000000u);
        }
        return image;
    }
};

void Save(const QImage& image, const std::string& name)
{
    fs::create_directories(PreviewFolder);
    EXPECT_TRUE(image.save(QString::fromStdString(PreviewFolder + "/" + name))) << name;
}

int BlackPixels(const QImage& image)
{
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            black += (image.pixel(x, y) & 0xFFFFFFu) == 0;
    }
    return black;
}

// Every view is wholly painted: the back buffer is never cleared, so a pixel no ground covers would
// show whatever the last frame left there.
TEST(AssetsPreview, MapViewsAreWhollyPaintedAndSaved)
{
    Scene scene;
    ASSERT_TRUE(scene.Start());
    for (int map = 1; scene.ini.HasSection("MAP" + std::to_string(map)); ++map) {
        ASSERT_TRUE(scene.Populate(map));
        std::vector<std::pair<std::string, std::pair<int, int>>> places;
        if (scene.Number("WORLD", "StartMap") == map)
            places.push_back({"start", {scene.Number("WORLD", "StartX"), scene.Number("WORLD", "StartY")}});
        for (int k = 1;; ++k) {
            const std::string exit = scene.ini.Get("MAP" + std::to_string(map), "Exit" + std::to_string(k));
            if (exit.empty())
                break;
            places.push_back({"exit" + std::to_string(k), {LenientInt32(exit), LenientInt32(exit.substr(exit.find(',') + 1))}});
        }
        for (const char* prefix : {"NPC", "MERCHANT"}) {
            for (int n = 1; scene.ini.HasSection(prefix + std::to_string(n)); ++n) {
                const std::string s = prefix + std::to_string(n);
                if (scene.Number(s, "Map") == map)
                    places.push_back({std::string(prefix) + std::to_string(n), {scene.Number(s, "X"), scene.Number(s, "Y")}});
            }
        }
        for (const auto& [label, cell] : places) {
            const int x = std::clamp(cell.first, LegalMinX, LegalMaxX), y = std::clamp(cell.second, LegalMinY, LegalMaxY);
            const QImage view = scene.View(x, y);
            EXPECT_EQ(BlackPixels(view), 0) << "map " << map << " around " << label;
            Save(view, "map" + std::to_string(map) + "-" + label + ".png");
        }

        // The whole map from views side by side, at half size.
        QImage whole(50 * 55, 50 * 56, QImage::Format_RGB32);
        whole.fill(Qt::black);
        for (int cy = 3; cy <= 52; cy += 7) {
            for (int cx = 5; cx <= 55; cx += 11) {
                const QImage view = scene.View(cx, cy);
                const int left = 50 * cx - 250, top = 50 * cy - 150 + ((cx & 1) == 0 ? 25 : 0);
                for (int row = 0; row < view.height(); ++row) {
                    for (int col = 0; col < view.width(); ++col) {
                        if (left + col >= 0 && left + col < whole.width() && top + row >= 0 && top + row < whole.height())
                            whole.setPixel(left + col, top + row, view.pixel(col, row));
                    }
                }
            }
        }
        Save(whole.scaled(whole.width() / 2, whole.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
             "map" + std::to_string(map) + "-overview.png");
    }
}

// Every body in every action and heading, frame by frame, in its own colours and recoloured.
TEST(AssetsPreview, BodySheetsShowAFigureInEveryFrame)
{
    Scene scene;
    ASSERT_TRUE(scene.Start());
    const char* const words[10] = {"Walk", "Pickup", "Manip", "Hit", "Die", "Sit", "Stand", "Shoot", "Fist", "PSI"};
    const IniDocument bodies = IniDocument::Load(DataFolder() + "Body.dat");
    for (const std::string code : {"", "10020506", "07110911"}) {
        for (int body = 1; body <= 4; ++body) {
            constexpr int CellW = 52, CellH = 82;
            QImage sheet(6 * 5 * CellW, 10 * CellH, QImage::Format_RGB32);
            sheet.fill(QColor(40, 60, 40));
            for (int word = 0; word < 10; ++word) {
                for (int heading = 1; heading <= 6; ++heading) {
                    const int grh = LenientInt16(bodies.Get("BODY" + std::to_string(body), words[word] + std::to_string(heading)));
                    const GrhEntry* e = scene.world->Grh.Find(grh);
                    ASSERT_NE(e, nullptr);
                    for (int f = 1; f <= e->NumFrames && f <= 5; ++f) {
                        GrhAnim anim;
                        InitGrhAnim(anim, scene.world->Grh, static_cast<std::int16_t>(grh), code, 0);
                        anim.FrameCounter = static_cast<std::uint8_t>(f);
                        const int left = ((heading - 1) * 5 + f - 1) * CellW, top = word * CellH;
                        PixelBuffer cell{reinterpret_cast<std::uint32_t*>(sheet.scanLine(top)) + left, CellW - 2, CellH - 2,
                                         static_cast<int>(sheet.bytesPerLine() / 4)};
                        DrawGrhToDC(scene.graphics, scene.world->Grh, cell, anim, 0, 0, false, false);
                        int figure = 0;
                        for (int y = 0; y < CellH - 2; ++y) {
                            for (int x = 0; x < CellW - 2; ++x)
                                figure += (sheet.pixel(left + x, top + y) & 0xFFFFFFu) != 0;
                        }
                        EXPECT_GT(figure, 150) << "body " << body << " " << words[word] << heading << " frame " << f;
                    }
                }
            }
            Save(sheet, "body" + std::to_string(body) + (code.empty() ? "" : "-" + code) + ".png");
        }
    }
}

} // namespace
} // namespace veyra::assets::test
