// What of a picture the window decodes when only some of it shows: the parts of the paint area
// that no control covers, and the part kept for the label.

#include "tests/support/PartsInUse.h"
#include "window/PictureDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace nimbora::test {
namespace {

bool contains(const RECT& rect, int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

struct CoverCase {
    const char* name;
    std::vector<RECT> covers;
};

const CoverCase kCovers[] = {
    {"None", {}},
    {"OneInside", {{10, 5, 20, 25}}},
    {"OneOverAnEdge", {{-5, 10, 15, 12}}},
    {"TwoOverlapping", {{5, 5, 25, 15}, {20, 10, 35, 28}}},
    {"TouchingSideBySide", {{0, 0, 20, 30}, {20, 0, 39, 30}}},
    {"AllOfIt", {{-1, -1, 41, 31}}},
    {"OutsideIt", {{50, 0, 60, 10}}},
    {"EmptyOnes", {{10, 10, 10, 20}, {30, 5, 20, 9}}},
};

class PartsNotCovered : public ::testing::TestWithParam<CoverCase> {};

// Every pixel of the area that no cover covers lies in exactly one part; no other pixel in any.
TEST_P(PartsNotCovered, AreTheAreaLessTheCoversWithoutOverlap)
{
    const RECT area{0, 0, 40, 30};
    const std::vector<RECT>& covers = GetParam().covers;
    const std::vector<RECT> parts = partsNotCovered(area, covers);
    for (int y = -10; y < 40; ++y) {
        for (int x = -10; x < 70; ++x) {
            const bool shows = contains(area, x, y) &&
                               std::ranges::none_of(covers, [&](const RECT& cover) { return contains(cover, x, y); });
            const auto inParts = std::ranges::count_if(parts, [&](const RECT& part) { return contains(part, x, y); });
            ASSERT_EQ(inParts, shows ? 1 : 0) << "at " << x << "," << y;
        }
    }
    EXPECT_TRUE(std::ranges::none_of(parts, [](const RECT& part) { return ::IsRectEmpty(&part); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, PartsNotCovered, ::testing::ValuesIn(kCovers),
                         [](const auto& tested) { return std::string{tested.param.name}; });

// The parts shown are given where they are on the device context; the picture's own pixels are
// counted from its corner.
TEST(PictureDrawing, UsesThePartsShownAndThePartKept)
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    std::vector<std::uint32_t> band;
    const RECT keep{5, 6, 300, 9};
    const std::vector<RECT> shown{{10, 20, 30, 40}, {50, 20, 60, 22}};

    Picture kept;
    PictureDrawing drawing{dc, {10, 20}, band, &keep, &kept};
    drawing.showOnly(shown);
    drawing.begin(100, 80);
    ASSERT_NE(drawing.usedAreas(), nullptr);
    const std::vector<PictureArea>& used = *drawing.usedAreas();
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(edgesOf(used[0]), std::vector<int>({0, 0, 20, 20}));
    EXPECT_EQ(edgesOf(used[1]), std::vector<int>({40, 0, 50, 2}));
    EXPECT_EQ(edgesOf(used[2]), std::vector<int>({5, 6, 100, 9})) << "the part kept, inside the picture";

    PictureDrawing everywhere{dc, {10, 20}, band};
    everywhere.begin(100, 80);
    EXPECT_EQ(everywhere.usedAreas(), nullptr) << "shown whole, all of it is used";

    PictureDrawing coveredAll{dc, {10, 20}, band};
    coveredAll.showOnly({});
    coveredAll.begin(100, 80);
    ASSERT_NE(coveredAll.usedAreas(), nullptr);
    EXPECT_TRUE(coveredAll.usedAreas()->empty()) << "shown nowhere, none of it is used";

    PictureDrawing onlyKept{nullptr, {0, 0}, band, &keep, &kept};
    onlyKept.begin(100, 80);
    ASSERT_NE(onlyKept.usedAreas(), nullptr);
    ASSERT_EQ(onlyKept.usedAreas()->size(), 1u);
    EXPECT_EQ(edgesOf(onlyKept.usedAreas()->front()), std::vector<int>({5, 6, 100, 9}));
    ::DeleteDC(dc);
}

} // namespace
} // namespace nimbora::test
