#pragma once

// A receiver that uses only some parts of a picture, for the tests of what a decoder or a scaler
// leaves undone outside them.

#include "platform/Picture.h"
#include "platform/PictureRowSink.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace nimbora::test {

// Collects the rows, and says it uses only `areas` of the picture.
class PartsCollector final : public PictureRowSink {
public:
    explicit PartsCollector(std::vector<PictureArea> areas) : areas_(std::move(areas)) {}

    void begin(int width, int height) override { collector_.begin(width, height); }
    void rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride) override
    {
        collector_.rows(firstRow, rowCount, pixels, stride);
    }
    const std::vector<PictureArea>* usedAreas() const override { return &areas_; }

    bool complete() const { return collector_.complete(); }
    Picture take() { return collector_.take(); }

private:
    std::vector<PictureArea> areas_;
    PictureCollector collector_;
};

// The parts in use of a picture of a given size.
using PartsOf = std::function<std::vector<PictureArea>(int width, int height)>;

// Whether pixel (x, y) lies inside any of `areas`.
inline bool insideAny(const std::vector<PictureArea>& areas, int x, int y)
{
    return std::ranges::any_of(areas, [&](const PictureArea& area) { return area.contains(x, y); });
}

// An area's edges, to compare with those expected.
inline std::vector<int> edgesOf(const PictureArea& area) { return {area.left, area.top, area.right, area.bottom}; }

// How many pixels inside `areas` differ between two pictures of the same size.
inline int differencesInside(const Picture& actual, const Picture& expected, const std::vector<PictureArea>& areas)
{
    int differences = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x)
            if (insideAny(areas, x, y) && actual.at(x, y) != expected.at(x, y)) ++differences;
    }
    return differences;
}

// Ways of using parts of a picture, for tables of cases: nothing at all, single pixels, a frame
// around a hole (as a window's background around its controls), areas reaching past the edges,
// and areas that hold no pixel.
struct PartsCase {
    const char* name;
    PartsOf parts;
};

inline const std::vector<PartsCase>& partsCases()
{
    static const std::vector<PartsCase> cases{
        {"Nothing", [](int, int) { return std::vector<PictureArea>{}; }},
        {"FirstAndLastPixel", [](int w, int h) { return std::vector<PictureArea>{{0, 0, 1, 1}, {w - 1, h - 1, w, h}}; }},
        {"FrameAroundAHole",
         [](int w, int h) {
             return std::vector<PictureArea>{{0, 0, w, 3}, {0, h - 2, w, h}, {0, 0, 2, h}, {w - 5, 0, w, h}};
         }},
        {"TwoApartOverlappingAThird",
         [](int w, int h) {
             return std::vector<PictureArea>{{1, 1, w / 3, h / 2}, {w / 2, h / 2, w - 1, h - 1}, {w / 4, h / 3, w / 2 + 2, h / 2 + 1}};
         }},
        {"PastTheEdges", [](int w, int h) { return std::vector<PictureArea>{{-7, h / 2, w + 9, h + 40}}; }},
        {"EmptyAreasAndOnePixel",
         [](int w, int h) {
             return std::vector<PictureArea>{{w / 2, 0, w / 2, h}, {w, 0, 2 * w, h}, {5, 9, 2, 3}, {w / 2, h / 2, w / 2 + 1, h / 2 + 1}};
         }},
    };
    return cases;
}

} // namespace nimbora::test
