#include "platform/BaselineJpegDecoder.h"
#include "platform/PictureScaling.h"
#include "platform/PlatformError.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace nimbora::test {
namespace {

Picture pictureOf(int width, int height, const std::function<std::uint32_t(int, int)>& pixel)
{
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.pixels.push_back(pixel(x, y));
    return picture;
}

Picture noise(int width, int height, unsigned seed)
{
    std::mt19937 random{seed};
    return pictureOf(width, height, [&](int, int) { return static_cast<std::uint32_t>(random()) & 0xFFFFFF; });
}

std::uint32_t grey(std::uint32_t level) { return level << 16 | level << 8 | level; }

// The whole original at another size.
Resampling wholeAt(const Picture& original, int width, int height)
{
    return {width, height, {0, original.width, width}, {0, original.height, height}};
}

// Hands the picture over `rowsAtATime` rows at a time, as a decoder would.
Picture resampled(const Picture& original, const Resampling& resampling, int rowsAtATime = 8)
{
    ScaledPicture scaler{resampling};
    scaler.begin(original.width, original.height);
    for (int row = 0; row < original.height; row += rowsAtATime) {
        const int count = std::min(rowsAtATime, original.height - row);
        scaler.rows(row, count, original.pixels.data() + static_cast<std::size_t>(row) * original.width,
                    static_cast<std::size_t>(original.width));
    }
    return scaler.take();
}

Picture scaled(const Picture& original, int width, int height, int rowsAtATime = 8)
{
    return resampled(original, wholeAt(original, width, height), rowsAtATime);
}

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

TEST(ScaledPicture, AtTheOriginalSizeGivesItBackUnchanged)
{
    const Picture original = noise(37, 23, 1);
    EXPECT_EQ(scaled(original, 37, 23).pixels, original.pixels);
}

TEST(ScaledPicture, HalvedEachPixelIsTheRoundedAverageOfTheFourItCovers)
{
    const Picture original = noise(40, 30, 2);
    const Picture half = scaled(original, 20, 15);
    ASSERT_EQ(half.width, 20);
    ASSERT_EQ(half.height, 15);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 20; ++x) {
            for (const int shift : {16, 8, 0}) {
                const std::uint32_t sum = channel(original.at(2 * x, 2 * y), shift) + channel(original.at(2 * x + 1, 2 * y), shift) +
                                          channel(original.at(2 * x, 2 * y + 1), shift) +
                                          channel(original.at(2 * x + 1, 2 * y + 1), shift);
                ASSERT_EQ(channel(half.at(x, y), shift), (sum + 2) / 4) << "at " << x << "," << y;
            }
        }
    }
}

// Three quarters, as from pictures drawn at twice the size to a screen of 144 dpi: a hard edge
// that falls inside a new pixel is mixed by how much of that pixel each side covers.
TEST(ScaledPicture, AnEdgeInsideANewPixelIsMixedByHowMuchEachSideCovers)
{
    const Picture across = pictureOf(4, 4, [](int x, int) { return grey(x < 2 ? 0 : 255); });
    const Picture down = pictureOf(4, 4, [](int, int y) { return grey(y < 2 ? 0 : 255); });
    const Picture acrossScaled = scaled(across, 3, 3);
    const Picture downScaled = scaled(down, 3, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(acrossScaled.at(0, i), grey(0));
        EXPECT_EQ(acrossScaled.at(1, i), grey(128)) << "half and half, 127.5 rounded up";
        EXPECT_EQ(acrossScaled.at(2, i), grey(255));
        EXPECT_EQ(downScaled.at(i, 0), grey(0));
        EXPECT_EQ(downScaled.at(i, 1), grey(128));
        EXPECT_EQ(downScaled.at(i, 2), grey(255));
    }
}

TEST(ScaledPicture, EnlargedOnlyThePixelsAcrossAnEdgeAreMixed)
{
    const Picture original = pictureOf(2, 1, [](int x, int) { return grey(x == 0 ? 0 : 255); });
    const Picture enlarged = scaled(original, 5, 3);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(enlarged.at(0, y), grey(0));
        EXPECT_EQ(enlarged.at(1, y), grey(0));
        EXPECT_EQ(enlarged.at(2, y), grey(128));
        EXPECT_EQ(enlarged.at(3, y), grey(255));
        EXPECT_EQ(enlarged.at(4, y), grey(255));
    }
}

// As on a screen whose pixels fall between the original's: sampled from half a pixel on, a new pixel
// covers halves of two.
TEST(ScaledPicture, ThePixelsMayFallAnywhereOnTheOriginal)
{
    const Picture original = pictureOf(4, 1, [](int x, int) { return grey(x < 2 ? 0 : 255); });
    const Picture shifted = resampled(original, {3, 1, {1, 2, 2}, {0, 1, 1}});
    EXPECT_EQ(shifted.at(0, 0), grey(0));
    EXPECT_EQ(shifted.at(1, 0), grey(128));
    EXPECT_EQ(shifted.at(2, 0), grey(255));
}

TEST(ScaledPicture, APixelReachingPastTheEdgeShowsOnlyWhatIsInside)
{
    const Picture original = pictureOf(2, 2, [](int x, int) { return grey(x == 0 ? 100 : 200); });
    // From half a pixel before the original to half a pixel after it.
    const Picture wider = resampled(original, {3, 2, {-1, 2, 2}, {0, 1, 1}});
    EXPECT_EQ(wider.at(0, 0), grey(100));
    EXPECT_EQ(wider.at(1, 0), grey(150));
    EXPECT_EQ(wider.at(2, 0), grey(200));
    // Wholly beyond the edge: the edge's own pixel.
    EXPECT_EQ(resampled(original, {1, 1, {10, 2, 2}, {0, 1, 1}}).at(0, 0), grey(200));
}

TEST(ScaledPicture, TheRowsMayComeInRunsOfAnyLength)
{
    const Picture original = noise(61, 47, 3);
    const Picture allAtOnce = scaled(original, 45, 35, 47);
    for (const int rowsAtATime : {1, 3, 8, 16}) {
        SCOPED_TRACE(rowsAtATime);
        EXPECT_EQ(scaled(original, 45, 35, rowsAtATime).pixels, allAtOnce.pixels);
        EXPECT_EQ(scaled(original, 90, 70, rowsAtATime).pixels, scaled(original, 90, 70, 47).pixels);
    }
}

TEST(ScaledPicture, RowsOutOfOrderOrMissingAreRefused)
{
    const Picture original = noise(8, 8, 4);
    {
        ScaledPicture scaler{wholeAt(original, 6, 6)};
        scaler.begin(8, 8);
        EXPECT_THROW(scaler.rows(1, 1, original.pixels.data(), 8), PlatformError) << "a row was skipped";
    }
    {
        ScaledPicture scaler{wholeAt(original, 6, 6)};
        scaler.begin(8, 8);
        scaler.rows(0, 7, original.pixels.data(), 8);
        EXPECT_THROW(scaler.take(), PlatformError) << "the last row never came";
    }
    EXPECT_THROW(ScaledPicture(Resampling{0, 6, {0, 8, 1}, {0, 8, 6}}), PlatformError) << "no width";
    EXPECT_THROW(ScaledPicture(Resampling{6, 6, {0, 0, 6}, {0, 8, 6}}), PlatformError) << "pixels of no width";
}

// The decoder hands its rows over as it completes them: what is derived that way is what would be
// derived from the whole picture.
TEST(ScaledPicture, FedByTheDecoderItDerivesWhatTheWholePictureGives)
{
    const std::string bytes = readBytes(sourceFolder() / "resources" / "pictures" / "2x" / "background.jpg");
    const std::span<const std::uint8_t> jpeg{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    ScaledPicture streamed{{759, 867, {0, 1012, 759}, {0, 1156, 867}}};
    decodeBaselineJpeg(jpeg, streamed);
    EXPECT_EQ(streamed.take().pixels, scaled(decodeBaselineJpeg(jpeg), 759, 867).pixels);
}

} // namespace
} // namespace nimbora::test
