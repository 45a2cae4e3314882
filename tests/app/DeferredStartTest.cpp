// The connect dialog goes on the screen before start-up reads the bitmap sheets and opens the first
// piece of music: the dialog is really painted first, and the sheets read after it are the bitmaps on disk.
#include "app/FirstPaint.h"
#include "world/Graphics.h"
#include "world/World.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace veyra;
using namespace std::chrono_literals;

namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(DeferredStart, DialogIsPaintedBeforeStartUpGoesOn)
{
    CountingWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_EQ(window.paints, 0) << "showing alone paints nothing: the wait must do it";
    EXPECT_TRUE(WaitForFirstPaint(&window, 5s));
    EXPECT_GE(window.paints, 1);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(window.windowHandle()->isExposed());
}

TEST(DeferredStart, HiddenOrMissingWindowDoesNotHoldStartUp)
{
    CountingWindow hidden;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitForFirstPaint(&hidden, 5s));
    EXPECT_FALSE(WaitForFirstPaint(nullptr, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(hidden.paints, 0);
}

TEST(DeferredStart, SheetsReadAfterTheDialogAreTheBitmapsOnDisk)
{
    const std::string game = std::string(VEYRA_GAME_DIR) + "/";
    auto world = std::make_unique<World>();
    Graphics graphics;
    ASSERT_TRUE(OpenGraphics(*world, graphics, game).Ok);
    EXPECT_TRUE(graphics.GrhSurfaces.empty()) << "no sheet is read before the dialog";
    EXPECT_NE(world->Grh.Find(1), nullptr) << "the Grh index is";

    LoadGraphicsSheets(*world, graphics, game);
    EXPECT_EQ(graphics.BackBuffer.Width, 950);
    EXPECT_EQ(graphics.BackBuffer.Height, 750);
    // Every sheet, decoded on its own by Qt, holds the same colours.
    int sheets = 0;
    for (std::size_t n = 1; n < graphics.GrhSurfaces.size(); ++n) {
        const QString path = QString::fromStdString(game + "Graphics/Grh" + std::to_string(n) + ".bmp");
        if (!QFileInfo::exists(path))
            continue;
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        const Surface& sheet = graphics.GrhSurfaces[n];
        ASSERT_EQ(sheet.Width, image.width()) << "sheet " << n;
        ASSERT_EQ(sheet.Height, image.height()) << "sheet " << n;
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += (sheet.At(x, y) & 0xFFFFFFu) != (image.pixel(x, y) & 0xFFFFFFu);
        EXPECT_EQ(differing, 0) << "sheet " << n;
        ++sheets;
    }
    EXPECT_GT(sheets, 1);
    EXPECT_NE(graphics.RecolourTable[0][0], 0u) << "the ramps come from Grh 1";
}

TEST(DeferredStart, BrokenGrhIndexStillFailsBeforeTheDialog)
{
    // Another build's run of this test may be going on at the same time.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("veyra-deferred-start-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Grh.ini and the sheets are there; the index is not.
    for (const char* name : {"Grh.ini", "Body.dat"})
        std::filesystem::copy_file(std::filesystem::path(VEYRA_GAME_DIR) / name, folder / name);
    auto world = std::make_unique<World>();
    Graphics graphics;
    const GraphicsStart start = OpenGraphics(*world, graphics, folder.string() + "/");
    EXPECT_FALSE(start.Ok);
    EXPECT_FALSE(start.Message.empty());
    std::filesystem::remove_all(folder);
}
