// Where the window goes and how large it is laid out, as rules on rectangles: from a screen's
// density, the frame the system draws there and the work area it leaves to programs, to the layout's
// density and the window's outer rectangle. The Wine tests on small screens show that the window
// follows these rules; these show the rules themselves, each case worked out by hand.

#include "tests/support/Design.h"
#include "window/Placement.h"
#include "window/ScreenQuestions.h"

#include <gtest/gtest.h>

#include <climits>

namespace nimbora::test {
namespace {

// What Wine's frame adds to the launcher's client area at 96, 120 and 144 dpi.
constexpr SIZE FrameAt96{6, 25};
constexpr SIZE FrameAt120{6, 30};
constexpr SIZE FrameAt144{6, 34};

struct Case {
    const char* what;
    Screen screen;
    int layoutDpi;
    RECT frame;
};

void expectPlacement(const Placement& placed, const Case& expected)
{
    EXPECT_EQ(placed.layoutDpi, expected.layoutDpi);
    EXPECT_EQ(placed.frame, expected.frame);
    const SIZE client = atDensity(DesignedClient, placed.layoutDpi);
    EXPECT_EQ(placed.frame.right - placed.frame.left, client.cx + expected.screen.frame.cx) << "not the layout's size";
    EXPECT_EQ(placed.frame.bottom - placed.frame.top, client.cy + expected.screen.frame.cy) << "not the layout's size";
}

TEST(Placement, ANewWindowIsLaidOutAsLargeAsFitsAndCentredInTheWorkArea)
{
    for (const Case& expected : {
             Case{"a large screen at 96 dpi", {96, FrameAt96, {0, 0, 1600, 1250}}, 96, {543, 323, 1056, 926}},
             Case{"1024x600 with a taskbar below", {96, FrameAt96, {0, 0, 1024, 560}}, 88, {276, 2, 747, 557}},
             Case{"1280x720 at 120 dpi", {120, FrameAt120, {0, 0, 1280, 720}}, 114, {335, 1, 944, 718}},
             Case{"1366x768 at 144 dpi", {144, FrameAt144, {0, 0, 1366, 768}}, 121, {360, 2, 1006, 765}},
             Case{"a taskbar at the top", {96, FrameAt96, {0, 40, 1920, 1080}}, 96, {703, 258, 1216, 861}},
             Case{"a taskbar at the bottom", {96, FrameAt96, {0, 0, 1920, 1040}}, 96, {703, 218, 1216, 821}},
             Case{"a taskbar on the left", {96, FrameAt96, {60, 0, 1920, 1080}}, 96, {733, 238, 1246, 841}},
             Case{"a taskbar on the right", {96, FrameAt96, {0, 0, 1860, 1080}}, 96, {673, 238, 1186, 841}},
             Case{"a screen left of the main one", {96, FrameAt96, {-1280, 0, 0, 1024}}, 96, {-897, 210, -384, 813}},
             Case{"a screen above the main one", {96, FrameAt96, {0, -768, 1024, 0}}, 96, {255, -686, 768, -83}},
             Case{"exactly the window's size", {96, FrameAt96, {0, 0, 513, 603}}, 96, {0, 0, 513, 603}},
             Case{"a pixel short", {96, FrameAt96, {0, 0, 513, 602}}, 95, {2, 2, 510, 599}},
             Case{"a density of 288 on 1920x1080", {288, {6, 50}, {0, 0, 1920, 1080}}, 171, {505, 0, 1415, 1080}},
             Case{"a density of 72, never seen", {72, FrameAt96, {0, 0, 1600, 1250}}, 72, {606, 395, 993, 854}},
         }) {
        SCOPED_TRACE(expected.what);
        expectPlacement(placementOnOpening(expected.screen), expected);
    }
}

// Where even half the design does not fit, or the work area is nonsense, the window is laid out at
// half the design's size at the top-left corner of the work area, or of the main screen where the
// work area has no room at all: its caption and first controls show there.
TEST(Placement, WhereNothingFitsTheWindowIsHalfSizeWhereItsCaptionShows)
{
    for (const Case& expected : {
             Case{"smaller than half the design", {96, FrameAt96, {0, 0, 320, 240}}, 48, {0, 0, 260, 314}},
             Case{"smaller than half, on a second screen", {96, FrameAt96, {1920, 100, 2240, 340}}, 48, {1920, 100, 2180, 414}},
             Case{"no room at all", {144, FrameAt144, {0, 0, 0, 0}}, 48, {0, 0, 260, 323}},
             Case{"a work area turned inside out", {96, FrameAt96, {400, 300, 100, 50}}, 48, {0, 0, 260, 314}},
             Case{"a work area beyond any screen", {96, FrameAt96, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}}, 48, {0, 0, 260, 314}},
             Case{"no density at all", {0, FrameAt96, {0, 0, 1600, 1250}}, 96, {543, 323, 1056, 926}},
             Case{"a negative density", {-120, FrameAt96, {0, 0, 1600, 1250}}, 96, {543, 323, 1056, 926}},
             Case{"an absurd density", {INT_MAX, FrameAt96, {0, 0, 1600, 1250}}, 203, {260, 1, 1339, 1249}},
         }) {
        SCOPED_TRACE(expected.what);
        expectPlacement(placementOnOpening(expected.screen), expected);
    }
}

// Moved to a screen of another density, the window goes where the system suggests, across the edge
// between two screens if that is where it is dragged; one that must be laid out smaller to fit is
// moved inside the work area of the screen that holds most of it.
TEST(Placement, MovedToAnotherDensityItGoesWhereSuggestedOrInsideTheScreenIfMadeSmaller)
{
    const RECT acrossTwoScreens{1800, 100, 2567, 1001};
    for (const auto& [expected, suggested] : {
             std::pair{Case{"it fits, across two screens", {144, FrameAt144, {1920, 0, 3840, 1040}}, 144, {1800, 100, 2567, 1001}},
                       acrossTwoScreens},
             std::pair{Case{"made smaller, moved inside", {144, FrameAt144, {1920, 0, 3840, 800}}, 127, {1920, 1, 2597, 800}},
                       acrossTwoScreens},
             std::pair{Case{"a suggestion larger than the window", {120, FrameAt120, {0, 0, 1920, 1040}}, 120,
                            {111, 69, 751, 822}},
                       RECT{100, 30, 762, 862}},
         }) {
        SCOPED_TRACE(expected.what);
        expectPlacement(placementOnMove(expected.screen, suggested), expected);
    }
}

// The screen or its work area changed under the window: one that still fits stays exactly where it
// is; one that no longer fits is laid out smaller, centred where it was, then moved inside.
TEST(Placement, AfterTheScreenChangesAWindowThatStillFitsStaysWhereItIs)
{
    for (const auto& [expected, now] : {
             std::pair{Case{"still fits", {96, FrameAt96, {0, 0, 1920, 1040}}, 96, {100, 100, 613, 703}}, RECT{100, 100, 613, 703}},
             std::pair{Case{"still fits on a second screen", {96, FrameAt96, {-1280, 0, 0, 1024}}, 96, {-1200, 50, -687, 653}},
                       RECT{-1200, 50, -687, 653}},
             std::pair{Case{"half off the screen", {96, FrameAt96, {0, 0, 1024, 768}}, 96, {511, 165, 1024, 768}},
                       RECT{700, 400, 1213, 1003}},
             std::pair{Case{"no longer fits", {96, FrameAt96, {0, 0, 1024, 560}}, 88, {553, 5, 1024, 560}}, RECT{700, 400, 1213, 1003}},
             // Larger again, it grows from its top-left corner.
             std::pair{Case{"fits again at full size", {96, FrameAt96, {0, 0, 1920, 1040}}, 96, {121, 104, 634, 707}},
                       RECT{121, 104, 592, 659}},
         }) {
        SCOPED_TRACE(expected.what);
        expectPlacement(placementAfterChange(expected.screen, now), expected);
    }
}

// The watch for a screen described late, on its own: the window placed at a rectangle in a work area is
// looked at until it is moved, or for a minute; the work area it was placed in is told from another.
TEST(LateScreenWatch, LooksWhileTheWindowIsWherePlacedAndForAMinuteAtMost)
{
    const RECT placed{543, 323, 1056, 926};
    const RECT work{0, 0, 1600, 1250};
    LateScreenWatch watch;
    watch.placedAt(placed, work);
    EXPECT_FALSE(watch.describedAnew(work));
    EXPECT_TRUE(watch.describedAnew(RECT{0, 0, 1024, 560}));
    EXPECT_TRUE(watch.stillWorthALook(placed));
    EXPECT_FALSE(watch.stillWorthALook(RECT{343, 423, 856, 1026})) << "the player moved the window";

    LateScreenWatch untouched;
    untouched.placedAt(placed, work);
    int looks = 0;
    while (untouched.stillWorthALook(placed) && looks <= LateScreenWatch::Looks) ++looks;
    EXPECT_EQ(looks, LateScreenWatch::Looks - 1) << "not a minute's looks";

    // Placed again after a late screen, it is looked at where it lies now.
    const RECT again{276, 2, 747, 557};
    watch.placedAt(again, RECT{0, 0, 1024, 560});
    EXPECT_TRUE(watch.stillWorthALook(again));
    EXPECT_FALSE(watch.describedAnew(RECT{0, 0, 1024, 560}));
}

} // namespace
} // namespace nimbora::test
