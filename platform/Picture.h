#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nimbora {

// A decoded picture: rows from the top, one 0x00RRGGBB value per pixel, which is the memory
// layout of a top-down 32-bit device-independent bitmap.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A part of a picture: columns left to right - 1 of rows top to bottom - 1.
struct PictureArea {
    int left;
    int top;
    int right;
    int bottom;

    bool empty() const { return left >= right || top >= bottom; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // What of it lies inside a picture of that size.
    PictureArea inside(int width, int height) const
    {
        return {std::max(left, 0), std::max(top, 0), std::min(right, width), std::min(bottom, height)};
    }
};

} // namespace nimbora

namespace nimbora {

// Where the pixels of a picture derived from another fall on the original, along one axis: new
// pixel i covers the original from (first + i * step) / unit to (first + (i + 1) * step) / unit,
// counted in the original's pixels. The whole original at n pixels is {0, originalLength, n}.
struct Sampling {
    long long first;
    long long step;
    long long unit;
};

// A picture to derive from another: its size, and where its pixels fall on the original.
struct Resampling {
    int width;
    int height;
    Sampling across;
    Sampling down;
};

} // namespace nimbora
