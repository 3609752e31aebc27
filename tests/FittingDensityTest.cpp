// The density the launcher's layout is drawn at on a screen too small for it: the largest, up to the
// screen's, at which the window fits in the work area with its frame; never below half the design's.

#include "tests/support/Design.h"
#include "window/Placement.h"

#include <gtest/gtest.h>

namespace nimbora::test {
namespace {

struct Screen {
    const char* what;
    int dpi;
    SIZE frame;  // what the frame adds to the client area
    SIZE work;
};

bool fits(int dpi, SIZE frame, SIZE work)
{
    const SIZE client = atDensity(DesignedClient, dpi);
    return client.cx + frame.cx <= work.cx && client.cy + frame.cy <= work.cy;
}

TEST(FittingDensity, IsTheLargestAtWhichTheWindowFitsAndNeverBelowHalfTheDesign)
{
    for (const Screen& screen : {
             Screen{"a large screen", 96, {6, 25}, {1600, 1250}},
             Screen{"exactly the window's size", 96, {6, 25}, {513, 603}},
             Screen{"a pixel short", 96, {6, 25}, {513, 602}},
             Screen{"1024x600 with a taskbar", 96, {6, 25}, {1024, 560}},
             Screen{"1280x720 at 120 dpi", 120, {8, 32}, {1280, 720}},
             Screen{"1920x1080 at 175 dpi", 168, {10, 40}, {1920, 1040}},
             Screen{"narrow and tall", 144, {10, 38}, {600, 1400}},
             Screen{"smaller than half the window", 96, {6, 25}, {320, 240}},
             Screen{"no room at all", 144, {10, 38}, {0, 0}},
         }) {
        SCOPED_TRACE(screen.what);
        const int dpi = fittingDpi(screen.dpi, screen.frame, screen.work);
        EXPECT_LE(dpi, screen.dpi);
        EXPECT_GE(dpi, 48);
        if (dpi > 48) {
            EXPECT_TRUE(fits(dpi, screen.frame, screen.work)) << "at " << dpi << " dpi it does not fit";
        }
        if (dpi < screen.dpi) {
            EXPECT_FALSE(fits(dpi + 1, screen.frame, screen.work)) << "it fits at " << dpi + 1 << " dpi";
        }
    }
}

} // namespace
} // namespace nimbora::test
