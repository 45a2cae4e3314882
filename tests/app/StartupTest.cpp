/*
 * Checks the minimum screen that start-up accepts, and the splash form's fixed size and label
 * texts.
 */
#include "app/Startup.h"
#include "ui/frmSplash.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace veyra;

// Each rejected case falls one step short on a single measure, either width, height or colour
// depth (8 bits), while the others pass.
TEST(Startup, ScreenCheckNeeds800By600At16Bits)
{
    struct Case {
        int w, h, depth;
        bool ok;
    } cases[] = {{800, 600, 16, true}, {1024, 768, 8, false}, {799, 600, 32, false},
                 {800, 599, 32, false}, {1920, 1080, 24, true}};
    for (const Case& c : cases)
        EXPECT_EQ(ScreenIsLargeEnough(c.w, c.h, c.depth), c.ok) << c.w << "x" << c.h << "x" << c.depth;
}

TEST(Startup, SplashShowsTheVersion)
{
    // The three version numbers come out as "Version 0.2.0".
    frmSplash splash(0, 2, 0);
    EXPECT_EQ(splash.size(), QSize(469, 279));
    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("Version 0.2.0"));
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("Loading Please Wait......"));
    EXPECT_EQ(splash.Label3->text(), QStringLiteral("Re-Alpha Test"));
}
