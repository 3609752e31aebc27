#pragma once

#include "platform/Picture.h"

#include <windows.h>

#include <array>
#include <ostream>

namespace nimbora::test {

// How far two pictures of the same size are apart, per channel (red, green, blue).
struct PixelDifference {
    std::array<double, 3> mean{};
    std::array<int, 3> largest{};

    double worstMean() const;
    int worstLargest() const;
};

// Compares `actual` with the part of `expected` whose top-left corner is (left, top).
PixelDifference compare(const Picture& actual, const Picture& expected, int left = 0, int top = 0);

// The smallest rectangle that holds every pixel where two pictures of the same size differ; empty
// where they are the same.
RECT boundsOfDifference(const Picture& one, const Picture& other);

// A part of a picture.
Picture crop(const Picture& picture, int left, int top, int width, int height);

std::ostream& operator<<(std::ostream& out, const PixelDifference& difference);

} // namespace nimbora::test
