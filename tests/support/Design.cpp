/*
 * Looks up the designed window's controls by name, scales rectangles and sizes from 96 dpi to
 * another density, and measures or resamples pictures. Sizes are scaled through the rectangle
 * function, so both round alike. The two operators stand outside the namespace because RECT is a
 * global type, and argument-dependent lookup searches for them there.
 */
#include "tests/support/Design.h"

#include "window/Layout.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace nimbora::test {

// The name must be one in the table, here and in designedId: the search's result is dereferenced
// as it is.
RECT designed(std::wstring_view name) { return std::ranges::find(Design, name, &DesignedControl::name)->area; }

int designedId(std::wstring_view name) { return std::ranges::find(Form1Controls, name, &ControlLayout::name)->id; }

RECT atDensity(const RECT& at96, int dpi)
{
    const double scale = dpi / 96.0;
    // At 120 dpi the scale is 1.25: a left edge of 408 becomes 510, and a right edge of 481
    // becomes 601.25, so 602.
    return {static_cast<LONG>(std::floor(at96.left * scale)), static_cast<LONG>(std::floor(at96.top * scale)),
            static_cast<LONG>(std::ceil(at96.right * scale)), static_cast<LONG>(std::ceil(at96.bottom * scale))};
}

SIZE atDensity(SIZE at96, int dpi)
{
    // With its corner at 0,0 the rectangle's right and bottom are the size, rounded up: 507 by 578
    // at 144 dpi gives 761 by 867.
    const RECT scaled = atDensity(RECT{0, 0, at96.cx, at96.cy}, dpi);
    return {scaled.right, scaled.bottom};
}

// 120 dpi is 1.25 and gives 1; 144 dpi is 1.5 and gives 2, as lround takes halves away from zero.
int edgeWidthAt(int dpi) { return std::max(1, static_cast<int>(std::lround(dpi / 96.0))); }

double meanGradient(const Picture& picture)
{
    double total = 0;
    long long count = 0;
    const auto difference = [](std::uint32_t one, std::uint32_t other) {
        int sum = 0;
        for (const int shift : {16, 8, 0})
            sum += std::abs(static_cast<int>((one >> shift) & 0xFF) - static_cast<int>((other >> shift) & 0xFF));
        return sum;
    };
    // The last row and column serve only as neighbours, so x + 1 and y + 1 stay inside the
    // picture. A picture one pixel wide or high has no pairs here and yields 0.
    for (int y = 0; y + 1 < picture.height; ++y) {
        for (int x = 0; x + 1 < picture.width; ++x) {
            total += difference(picture.at(x, y), picture.at(x + 1, y)) + difference(picture.at(x, y), picture.at(x, y + 1));
            count += 2;
        }
    }
    return count ? total / static_cast<double>(count) : 0.0;
}

Picture stretched(const Picture& picture, int width, int height)
{
    Picture result{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        // The centre of the new pixel, in the original's pixels.
        const double sourceY = std::clamp((y + 0.5) * picture.height / height - 0.5, 0.0, picture.height - 1.0);
        const int top = static_cast<int>(sourceY);
        const int bottom = std::min(top + 1, picture.height - 1);
        const double down = sourceY - top;
        for (int x = 0; x < width; ++x) {
            // Two pixels stretched to four are read at -0.25, 0.25, 0.75 and 1.25; the clamp turns
            // the outer two into 0 and 1, so the edges repeat.
            const double sourceX = std::clamp((x + 0.5) * picture.width / width - 0.5, 0.0, picture.width - 1.0);
            const int left = static_cast<int>(sourceX);
            const int right = std::min(left + 1, picture.width - 1);
            const double across = sourceX - left;
            std::uint32_t pixel = 0;
            for (const int shift : {16, 8, 0}) {
                const auto at = [&](int px, int py) { return static_cast<double>((picture.at(px, py) >> shift) & 0xFF); };
                const double value = (at(left, top) * (1 - across) + at(right, top) * across) * (1 - down) +
                                     (at(left, bottom) * (1 - across) + at(right, bottom) * across) * down;
                // The four weights add up to 1, so the value stays within 0 to 255 and can't spill
                // into the next colour's bits.
                pixel |= static_cast<std::uint32_t>(std::lround(value)) << shift;
            }
            result.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    return result;
}

} // namespace nimbora::test

bool operator==(const RECT& one, const RECT& other)
{
    return one.left == other.left && one.top == other.top && one.right == other.right && one.bottom == other.bottom;
}

std::ostream& operator<<(std::ostream& out, const RECT& rect)
{
    return out << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
}
