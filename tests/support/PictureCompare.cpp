/*
 * Measures how far two pictures are apart, channel by channel, and where they differ. Pixels are
 * taken as 0xRRGGBB values through Picture::at. A comparison gathers sums and maxima in one pass,
 * then turns the sums into means; the worst values are the maxima over the three channels.
 */
#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace nimbora::test {

double PixelDifference::worstMean() const { return *std::max_element(mean.begin(), mean.end()); }
int PixelDifference::worstLargest() const { return *std::max_element(largest.begin(), largest.end()); }

PixelDifference compare(const Picture& actual, const Picture& expected, int left, int top)
{
    // The part must fit wholly: a picture 4 wide at left 7 of one 10 wide ends at 11 and throws.
    if (left < 0 || top < 0 || left + actual.width > expected.width || top + actual.height > expected.height)
        throw std::out_of_range("the compared part lies outside the picture");
    PixelDifference difference;
    std::array<double, 3> sums{};
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const std::uint32_t a = actual.at(x, y);
            const std::uint32_t e = expected.at(left + x, top + y);
            for (int channel = 0; channel < 3; ++channel) {
                // Channels 0, 1 and 2 give shifts 16, 8 and 0; the top byte is never compared.
                const int shift = 16 - 8 * channel;  // red, green, blue
                const int delta = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF));
                sums[channel] += delta;
                difference.largest[channel] = std::max(difference.largest[channel], delta);
            }
        }
    }
    // Widened before multiplying, so a large picture cannot overflow int. An empty picture has
    // count 0 and gets means of 0 instead of 0/0.
    const double count = static_cast<double>(actual.width) * actual.height;
    for (int channel = 0; channel < 3; ++channel) difference.mean[channel] = count > 0 ? sums[channel] / count : 0;
    return difference;
}

Picture crop(const Picture& picture, int left, int top, int width, int height)
{
    Picture part{width, height, {}};
    part.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) part.pixels.push_back(picture.at(x, y));
    return part;
}

RECT boundsOfDifference(const Picture& one, const Picture& other)
{
    // Starts inside out, so that the first differing pixel sets all four edges: in a 10 by 8
    // picture, pixel (3, 2) turns {10, 8, 0, 0} into {3, 2, 4, 3}. Right and bottom lie one past
    // the last differing pixel.
    RECT bounds{one.width, one.height, 0, 0};
    for (int y = 0; y < one.height; ++y) {
        for (int x = 0; x < one.width; ++x) {
            if (one.at(x, y) == other.at(x, y)) continue;
            bounds = {std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y), std::max<LONG>(bounds.right, x + 1),
                      std::max<LONG>(bounds.bottom, y + 1)};
        }
    }
    // With no difference left is still the width and right still 0, which becomes the all-zero
    // rectangle.
    return bounds.left < bounds.right ? bounds : RECT{};
}

std::ostream& operator<<(std::ostream& out, const PixelDifference& difference)
{
    return out << "mean R/G/B " << difference.mean[0] << "/" << difference.mean[1] << "/" << difference.mean[2]
               << ", largest " << difference.largest[0] << "/" << difference.largest[1] << "/"
               << difference.largest[2];
}

} // namespace nimbora::test
