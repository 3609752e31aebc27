#pragma once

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

} // namespace nimbora
