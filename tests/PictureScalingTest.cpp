#include "platform/BaselineJpegDecoder.h"
#include "platform/PictureScaling.h"
#include "platform/PlatformError.h"
#include "tests/support/Files.h"
#include "tests/support/PartsInUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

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

// The area average by its definition, plainly and slowly: each new pixel's channels summed over
// every original pixel it covers, in two dimensions at once, each weighted by the area covered,
// then divided by the area and rounded to the nearest whole number (halves up), in 64 bits.
Picture plainAreaAverage(const Picture& original, const Resampling& resampling)
{
    // The part of new pixel i along one axis that lies on the original, in 1/unit parts of a pixel.
    const auto span = [](const Sampling& along, long long i, int originalLength) {
        return std::pair{std::max(along.first + i * along.step, 0LL),
                         std::min(along.first + (i + 1) * along.step, originalLength * along.unit)};
    };
    const auto overlap = [](std::pair<long long, long long> part, long long pixel, long long unit) {
        return std::max(0LL, std::min(part.second, (pixel + 1) * unit) - std::max(part.first, pixel * unit));
    };
    return pictureOf(resampling.width, resampling.height, [&](int x, int y) {
        const auto across = span(resampling.across, x, original.width);
        const auto down = span(resampling.down, y, original.height);
        std::uint64_t sums[3]{}, area = 0;
        for (int j = 0; j < original.height; ++j) {
            for (int i = 0; i < original.width; ++i) {
                const auto weight = static_cast<std::uint64_t>(overlap(across, i, resampling.across.unit) *
                                                               overlap(down, j, resampling.down.unit));
                if (weight == 0) continue;
                area += weight;
                for (int c = 0; c < 3; ++c) sums[c] += weight * channel(original.at(i, j), 16 - 8 * c);
            }
        }
        std::uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c) pixel |= static_cast<std::uint32_t>((sums[c] + area / 2) / area) << (16 - 8 * c);
        return pixel;
    });
}

// Pictures drawn at twice the size shown at the densities between 96 and 192 dpi, as the launcher
// derives them ({0, 2 * 96, dpi}: the whole picture; a first pixel further on: a button's face),
// odd sizes among them; and areas too large for the narrow sums.
struct DerivedCase {
    const char* name;
    int width, height;  // the original's
    Resampling resampling;
};

const DerivedCase kDerivedCases[] = {
    {"At120", 94, 54, {59, 34, {0, 192, 120}, {0, 192, 120}}},
    {"At144OddSizes", 97, 61, {37, 23, {0, 192, 144}, {0, 192, 144}}},
    {"At144ButtonFace", 97, 61, {71, 44, {2 * (5 * 96 - 3 * 144), 192, 144}, {2 * (3 * 96 - 2 * 144), 192, 144}}},
    {"At168", 63, 41, {55, 36, {0, 192, 168}, {0, 192, 168}}},
    {"At125PercentOfAnOddPicture", 101, 57, {63, 36, {0, 192, 120}, {0, 192, 120}}},
    {"At216", 40, 30, {45, 34, {0, 192, 216}, {0, 192, 216}}},
    {"ReachingPastTheEdges", 31, 19, {24, 15, {-70, 192, 144}, {-50, 192, 144}}},
    {"AreasBeyondNarrowSums", 23, 17, {22, 16, {1, 10007, 10007}, {3, 10007, 9973}}},
    {"ShrunkToAFewPixels", 300, 200, {7, 5, {0, 300, 7}, {0, 200, 5}}},
};

void PrintTo(const DerivedCase& tested, std::ostream* out) { *out << tested.name; }

class DerivedPicture : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedPicture, IsThePlainAreaAverageOfTheOriginal)
{
    const DerivedCase& tested = GetParam();
    // Noise, and pictures at the ends of the scale, where a quotient one off shows first.
    for (const Picture& original : {noise(tested.width, tested.height, 7),
                                    pictureOf(tested.width, tested.height, [](int, int) { return 0xFFFFFFu; }),
                                    pictureOf(tested.width, tested.height, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0xFEFF01u; })}) {
        const Picture derived = resampled(original, tested.resampling, 5);
        const Picture expected = plainAreaAverage(original, tested.resampling);
        ASSERT_EQ(derived.width, expected.width);
        ASSERT_EQ(derived.height, expected.height);
        int differing = 0;
        for (std::size_t i = 0; i < expected.pixels.size(); ++i) differing += derived.pixels[i] != expected.pixels[i];
        EXPECT_EQ(differing, 0) << "of " << expected.pixels.size() << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DerivedPicture, ::testing::ValuesIn(kDerivedCases),
                         [](const auto& tested) { return std::string{tested.param.name}; });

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

// Where the receiver uses only parts of the new picture, the scaler asks the decoder only for the
// parts of the original those come from: whatever the rest of the original holds, the parts in
// use are as derived from the whole.
struct ResamplingCase {
    const char* name;
    Resampling resampling;  // of an original of 97x61
};

const ResamplingCase kResamplings[] = {
    {"ThreeQuarters", {73, 46, {0, 97, 73}, {0, 61, 46}}},
    {"Half", {48, 30, {0, 2, 1}, {0, 2, 1}}},
    {"Enlarged", {145, 91, {0, 2, 3}, {0, 2, 3}}},
    {"CutOutOneToOne", {50, 40, {30, 1, 1}, {7, 1, 1}}},
    {"ReachingPastTheEdges", {60, 40, {-5, 17, 10}, {-9, 17, 10}}},
};

class PartsInUseOfADerivedPicture : public ::testing::TestWithParam<std::tuple<ResamplingCase, PartsCase>> {};

TEST_P(PartsInUseOfADerivedPicture, ComeOnlyFromThePartsOfTheOriginalAskedFor)
{
    const auto& [resampling, parts] = GetParam();
    const Picture original = noise(97, 61, 5);
    const Picture whole = resampled(original, resampling.resampling);
    const std::vector<PictureArea> areas = parts.parts(whole.width, whole.height);

    PartsCollector collector{areas};
    ScaledRows scaler{resampling.resampling, collector};
    scaler.begin(original.width, original.height);
    const std::vector<PictureArea>* asked = scaler.usedAreas();
    ASSERT_NE(asked, nullptr);
    // The original as a decoder that makes only those parts might hand it over.
    const Picture elsewhere = noise(97, 61, 6);
    Picture partly = original;
    for (int y = 0; y < original.height; ++y) {
        for (int x = 0; x < original.width; ++x)
            if (!insideAny(*asked, x, y)) partly.pixels[static_cast<std::size_t>(y) * partly.width + x] = elsewhere.at(x, y);
    }
    for (int row = 0; row < original.height; ++row)
        scaler.rows(row, 1, partly.pixels.data() + static_cast<std::size_t>(row) * partly.width, static_cast<std::size_t>(partly.width));
    ASSERT_TRUE(scaler.complete() && collector.complete());
    EXPECT_EQ(differencesInside(collector.take(), whole, areas), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartsInUseOfADerivedPicture,
                         ::testing::Combine(::testing::ValuesIn(kResamplings), ::testing::ValuesIn(partsCases())),
                         [](const auto& tested) {
                             return std::string{std::get<0>(tested.param).name} + "_" + std::get<1>(tested.param).name;
                         });

// What is asked for is no more than what the parts in use cover: a new pixel at three quarters
// covers an original pixel and a third of the next, so those two.
TEST(PartsInUseOfADerivedPicture, AskForTheOriginalPixelsTheyCover)
{
    PartsCollector collector{{{3, 0, 4, 1}, {1, 2, 3, 3}}};
    ScaledRows scaler{{6, 6, {0, 4, 3}, {0, 4, 3}}, collector};
    scaler.begin(8, 8);
    ASSERT_NE(scaler.usedAreas(), nullptr);
    const std::vector<PictureArea>& asked = *scaler.usedAreas();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(edgesOf(asked[0]), std::vector<int>({4, 0, 6, 2}));
    EXPECT_EQ(edgesOf(asked[1]), std::vector<int>({1, 2, 4, 4}));

    PictureCollector all;  // uses the whole picture: asks for the whole original
    ScaledRows whole{{6, 6, {0, 4, 3}, {0, 4, 3}}, all};
    whole.begin(8, 8);
    EXPECT_EQ(whole.usedAreas(), nullptr);
}

} // namespace
} // namespace nimbora::test
