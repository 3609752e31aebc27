#include "platform/BaselineJpegDecoder.h"
#include "platform/PlatformError.h"
#include "tests/support/WicJpegDecoder.h"
#include "tests/support/PartsInUse.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

// Every allocation of this test program is counted, so that a test can see how much memory the
// decoder holds at most. (A replaced operator new serves the whole program.)
namespace {

std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> peakAllocatedBytes{0};

// Room before each block for its size, keeping the block aligned as malloc's are.
constexpr std::size_t kSizeRoom = alignof(std::max_align_t);

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size + kSizeRoom);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = allocatedBytes += size;
    for (std::size_t peak = peakAllocatedBytes; now > peak && !peakAllocatedBytes.compare_exchange_weak(peak, now);) {
    }
    return static_cast<char*>(block) + kSizeRoom;
}

void operator delete(void* pointer) noexcept
{
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kSizeRoom;
    allocatedBytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace nimbora::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

fs::path fixtureFolder() { return sourceFolder() / "tests" / "fixtures" / "jpeg"; }

Bytes readFile(const fs::path& file)
{
    const std::string bytes = readBytes(file);
    return {bytes.begin(), bytes.end()};
}

// A copy of some bytes that ends exactly where an inaccessible page begins, so that reading even
// one byte past the end crashes the test program.
class GuardedCopy {
public:
    explicit GuardedCopy(std::span<const std::uint8_t> bytes)
    {
        SYSTEM_INFO system{};
        ::GetSystemInfo(&system);
        const std::size_t page = system.dwPageSize;
        const std::size_t dataPages = (bytes.size() + page - 1) / page;
        base_ = static_cast<std::uint8_t*>(
            ::VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (base_ == nullptr) throw std::bad_alloc();
        std::uint8_t* const guard = base_ + dataPages * page;
        DWORD previous = 0;
        if (!::VirtualProtect(guard, page, PAGE_NOACCESS, &previous)) {
            ::VirtualFree(base_, 0, MEM_RELEASE);
            throw std::runtime_error("VirtualProtect failed");
        }
        std::copy(bytes.begin(), bytes.end(), guard - bytes.size());
        bytes_ = {guard - bytes.size(), bytes.size()};
    }
    GuardedCopy(const GuardedCopy&) = delete;
    GuardedCopy& operator=(const GuardedCopy&) = delete;
    ~GuardedCopy() { ::VirtualFree(base_, 0, MEM_RELEASE); }

    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::uint8_t* base_ = nullptr;
    std::span<const std::uint8_t> bytes_;
};

Picture decodeGuarded(std::span<const std::uint8_t> jpeg) { return decodeBaselineJpeg(GuardedCopy{jpeg}.bytes()); }

TEST(GuardedCopy, TheByteAfterTheCopyCannotBeRead)
{
    const Bytes bytes(5000, 0x5A);
    const GuardedCopy copy{bytes};
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.bytes().begin(), copy.bytes().end()));
    MEMORY_BASIC_INFORMATION after{};
    ASSERT_NE(::VirtualQuery(copy.bytes().data() + copy.bytes().size(), &after, sizeof after), 0u);
    EXPECT_EQ(after.Protect, static_cast<DWORD>(PAGE_NOACCESS));
}

// ---------------------------------------------------------------------------------------------
// Pictures decoded by ours and by the Windows Imaging Component.

struct PictureCase {
    const char* file;  // under the source folder
    int width;
    int height;
    // Chroma of half resolution both ways is enlarged by a 16x16 inverse DCT that rounds a little
    // differently from libjpeg's, by a step now and then.
    bool enlargedChroma = false;
};

std::string caseName(const std::string& file)
{
    std::string name = fs::path(file).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class MatchesWic : public ::testing::TestWithParam<PictureCase> {};

TEST_P(MatchesWic, SameSizeAndSamePixels)
{
    const PictureCase& picture = GetParam();
    const Bytes jpeg = readFile(sourceFolder() / picture.file);
    const Picture ours = decodeGuarded(jpeg);
    const Picture wic = decodeWithWic(jpeg);
    ASSERT_EQ(wic.width, picture.width);
    ASSERT_EQ(wic.height, picture.height);
    ASSERT_EQ(ours.width, wic.width);
    ASSERT_EQ(ours.height, wic.height);
    ASSERT_EQ(ours.pixels.size(), wic.pixels.size());
    const PixelDifference difference = compare(ours, wic);
    RecordProperty("largest_difference", difference.worstLargest());
    if (picture.enlargedChroma) {
        EXPECT_LE(difference.worstLargest(), 2) << difference;
        // Rare: a rounding bias would show in the mean. A tiny picture may have its one such step.
        EXPECT_LE(difference.worstMean(), 0.02 + 2.0 / static_cast<double>(ours.pixels.size())) << difference;
    } else {
        EXPECT_EQ(difference.worstLargest(), 0) << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(OurPictures, MatchesWic,
                         ::testing::Values(PictureCase{"resources/pictures/background.jpg", 506, 578},
                                           PictureCase{"resources/pictures/fine.jpg", 471, 127},
                                           PictureCase{"resources/pictures/rain.jpg", 471, 127},
                                           PictureCase{"resources/pictures/snow.jpg", 471, 127},
                                           PictureCase{"resources/pictures/about.jpg", 88, 25}),
                         [](const auto& tested) { return caseName(tested.param.file); });

// Made by tools/jpeg-fixtures/make_fixtures.py; the names say the sampling, the size and the
// particular feature.
const PictureCase kFixtures[] = {
    {"tests/fixtures/jpeg/grey-7x9.jpg", 7, 9},
    {"tests/fixtures/jpeg/grey-restart1-24x16.jpg", 24, 16},
    {"tests/fixtures/jpeg/grey-sampled2x2-33x17.jpg", 33, 17},
    {"tests/fixtures/jpeg/rgb-17x9.jpg", 17, 9},
    {"tests/fixtures/jpeg/ycc-mixed-sampling-23x19.jpg", 23, 19, true},
    {"tests/fixtures/jpeg/ycc420-100x1.jpg", 100, 1, true},
    {"tests/fixtures/jpeg/ycc420-17x33.jpg", 17, 33, true},
    {"tests/fixtures/jpeg/ycc420-1x1.jpg", 1, 1, true},
    {"tests/fixtures/jpeg/ycc420-4x4.jpg", 4, 4, true},
    {"tests/fixtures/jpeg/ycc420-5x3.jpg", 5, 3, true},
    {"tests/fixtures/jpeg/ycc420-extra-segments-19x11.jpg", 19, 11, true},
    {"tests/fixtures/jpeg/ycc420-quality5-16bit-tables-35x21.jpg", 35, 21, true},
    {"tests/fixtures/jpeg/ycc420-restart1-40x24.jpg", 40, 24, true},
    {"tests/fixtures/jpeg/ycc420-three-scans-33x17.jpg", 33, 17, true},
    {"tests/fixtures/jpeg/ycc422-17x33.jpg", 17, 33},
    {"tests/fixtures/jpeg/ycc422-2x5.jpg", 2, 5},
    {"tests/fixtures/jpeg/ycc440-17x33.jpg", 17, 33},
    {"tests/fixtures/jpeg/ycc444-17x33.jpg", 17, 33},
    {"tests/fixtures/jpeg/ycc444-1x1.jpg", 1, 1},
    {"tests/fixtures/jpeg/ycc444-quality100-16x16.jpg", 16, 16},
    {"tests/fixtures/jpeg/ycc444-restart3-41x29.jpg", 41, 29},
    {"tests/fixtures/jpeg/ycc444-restarts-wrap-72x24.jpg", 72, 24},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, MatchesWic, ::testing::ValuesIn(kFixtures),
                         [](const auto& tested) { return caseName(tested.param.file); });

TEST(Fixtures, EveryFixtureFileIsCompared)
{
    std::set<std::wstring> listed;
    for (const PictureCase& fixture : kFixtures) listed.insert(fs::path(fixture.file).filename().wstring());
    EXPECT_EQ(entriesOf(fixtureFolder()), listed);
}

// ---------------------------------------------------------------------------------------------
// Input that cannot be decoded fails with PlatformError and reads nothing outside the input.

// Where the segment with `marker` starts (its 0xFF), among those before the first scan.
std::size_t segmentAt(const Bytes& jpeg, std::uint8_t marker)
{
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (jpeg[at] != 0xFF) break;
        if (jpeg[at + 1] == 0xFF) {  // a fill byte
            ++at;
            continue;
        }
        if (jpeg[at + 1] == marker) return at;
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    throw std::runtime_error("no such segment");
}

std::size_t segmentLength(const Bytes& jpeg, std::size_t at) { return 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]); }

std::size_t scanDataAt(const Bytes& jpeg)
{
    const std::size_t sos = segmentAt(jpeg, 0xDA);
    return sos + segmentLength(jpeg, sos);
}

std::size_t findBytes(const Bytes& jpeg, std::initializer_list<std::uint8_t> pattern, std::size_t from)
{
    const auto found = std::search(jpeg.begin() + static_cast<std::ptrdiff_t>(from), jpeg.end(), pattern.begin(), pattern.end());
    if (found == jpeg.end()) throw std::runtime_error("pattern not found");
    return static_cast<std::size_t>(found - jpeg.begin());
}

Bytes withoutAll(Bytes jpeg, std::uint8_t marker)
{
    for (;;) {
        std::size_t at = 0;
        try {
            at = segmentAt(jpeg, marker);
        } catch (const std::runtime_error&) {
            return jpeg;
        }
        jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(at + segmentLength(jpeg, at)));
    }
}

Bytes inserted(Bytes jpeg, std::size_t at, std::initializer_list<std::uint8_t> bytes)
{
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), bytes);
    return jpeg;
}

// Sets the byte `offset` bytes into the segment with `marker`.
Bytes withSegmentByte(Bytes jpeg, std::uint8_t marker, std::size_t offset, std::uint8_t value)
{
    jpeg.at(segmentAt(jpeg, marker) + offset) = value;
    return jpeg;
}

// In the first Huffman table: two codes of length 1 (one of them all ones), taken from longer lengths.
Bytes withOverfullHuffmanTable(Bytes jpeg)
{
    const std::size_t counts = segmentAt(jpeg, 0xC4) + 5;
    int moved = 2 - jpeg[counts];
    jpeg[counts] = 2;
    for (std::size_t length = 1; length < 16 && moved > 0; ++length) {
        const int taken = std::min<int>(moved, jpeg[counts + length]);
        jpeg[counts + length] = static_cast<std::uint8_t>(jpeg[counts + length] - taken);
        moved -= taken;
    }
    return jpeg;
}

constexpr std::uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kDht = 0xC4, kDqt = 0xDB, kDri = 0xDD, kSos = 0xDA;

struct MalformedCase {
    const char* name;
    std::function<Bytes(const Bytes&)> damage;
    DWORD code;
};

// SOF0 layout: FF C0, length (2), precision, height (2), width (2), count, then 3 bytes per component.
// SOS layout: FF DA, length (2), count, then (id, tables) per component, then Ss, Se, Ah/Al.
const MalformedCase kMalformed[] = {
    {"NotStartingWithStartOfImage", [](Bytes j) { j[1] = 0xD9; return j; }, ERROR_INVALID_DATA},
    {"GarbageAfterStartOfImage", [](const Bytes& j) { return inserted(j, 2, {0x12, 0x34, 0x56, 0x78}); }, ERROR_INVALID_DATA},
    {"SegmentLengthBelowTwo", [](const Bytes& j) { return withSegmentByte(withSegmentByte(j, kDqt, 2, 0), kDqt, 3, 1); }, ERROR_INVALID_DATA},
    {"SegmentLengthPastTheEnd", [](const Bytes& j) { return withSegmentByte(withSegmentByte(j, kDqt, 2, 0xFF), kDqt, 3, 0xFF); }, ERROR_INVALID_DATA},
    {"QuantTableLongerThanItsSegment", [](const Bytes& j) { return withSegmentByte(j, kDqt, 3, static_cast<std::uint8_t>(j[segmentAt(j, kDqt) + 3] - 1)); }, ERROR_INVALID_DATA},
    {"NoHuffmanTables", [](const Bytes& j) { return withoutAll(j, kDht); }, ERROR_INVALID_DATA},
    {"NoQuantTables", [](const Bytes& j) { return withoutAll(j, kDqt); }, ERROR_INVALID_DATA},
    {"OverfullHuffmanTable", withOverfullHuffmanTable, ERROR_INVALID_DATA},
    {"HuffmanTableSlotOutOfRange", [](const Bytes& j) { return withSegmentByte(j, kDht, 4, 0x04); }, ERROR_INVALID_DATA},
    {"ProgressiveFrame", [](const Bytes& j) { return withSegmentByte(j, kSof0, 1, 0xC2); }, ERROR_NOT_SUPPORTED},
    {"LosslessFrame", [](const Bytes& j) { return withSegmentByte(j, kSof0, 1, 0xC3); }, ERROR_NOT_SUPPORTED},
    {"ArithmeticCodedFrame", [](const Bytes& j) { return withSegmentByte(j, kSof0, 1, 0xC9); }, ERROR_NOT_SUPPORTED},
    {"TwelveBitSamples", [](const Bytes& j) { return withSegmentByte(j, kSof0, 4, 12); }, ERROR_NOT_SUPPORTED},
    {"ZeroWidth", [](const Bytes& j) { return withSegmentByte(withSegmentByte(j, kSof0, 7, 0), kSof0, 8, 0); }, ERROR_INVALID_DATA},
    {"HugeSize", [](const Bytes& j) { return withSegmentByte(withSegmentByte(j, kSof0, 5, 0xFF), kSof0, 7, 0xFF); }, ERROR_NOT_SUPPORTED},
    {"TooManyPixels", [](const Bytes& j) {
         return withSegmentByte(withSegmentByte(withSegmentByte(withSegmentByte(j, kSof0, 5, 0x40), kSof0, 6, 0), kSof0, 7, 0x10), kSof0, 8, 0);
     }, ERROR_NOT_SUPPORTED},
    {"LargerThanTheDataCanFill", [](const Bytes& j) { return withSegmentByte(withSegmentByte(j, kSof0, 5, 0x10), kSof0, 7, 0x10); }, ERROR_INVALID_DATA},
    {"SamplingFactorZero", [](const Bytes& j) { return withSegmentByte(j, kSof0, 11, 0x20); }, ERROR_INVALID_DATA},
    {"SamplingFactorFour", [](const Bytes& j) { return withSegmentByte(j, kSof0, 11, 0x44); }, ERROR_NOT_SUPPORTED},
    {"QuantTableSlotOutOfRange", [](const Bytes& j) { return withSegmentByte(j, kSof0, 12, 4); }, ERROR_INVALID_DATA},
    {"TwoFrames", [](const Bytes& j) {
         const std::size_t sof = segmentAt(j, kSof0);
         Bytes twice = j;
         twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(sof), j.begin() + static_cast<std::ptrdiff_t>(sof),
                      j.begin() + static_cast<std::ptrdiff_t>(sof + segmentLength(j, sof)));
         return twice;
     }, ERROR_INVALID_DATA},
    {"RestartIntervalSegmentTooLong", [](const Bytes& j) { return withSegmentByte(j, kDri, 3, 5); }, ERROR_INVALID_DATA},
    {"ScanComponentNotInFrame", [](const Bytes& j) { return withSegmentByte(j, kSos, 5, 9); }, ERROR_INVALID_DATA},
    {"ScanComponentTwice", [](const Bytes& j) { return withSegmentByte(j, kSos, 7, j[segmentAt(j, kSos) + 5]); }, ERROR_INVALID_DATA},
    {"ScanHuffmanTableSlotOutOfRange", [](const Bytes& j) { return withSegmentByte(j, kSos, 6, 0x40); }, ERROR_INVALID_DATA},
    {"ScanHuffmanTableNotDefined", [](const Bytes& j) { return withSegmentByte(j, kSos, 6, 0x22); }, ERROR_INVALID_DATA},
    {"ScanNotSequential", [](const Bytes& j) { return withSegmentByte(j, kSos, 12, 5); }, ERROR_INVALID_DATA},
    {"CodeThatNoTableHas", [](const Bytes& j) { return inserted(j, scanDataAt(j), {0xFF, 0x00, 0xFF, 0x00}); }, ERROR_INVALID_DATA},
    {"RestartMarkerOutOfOrder", [](Bytes j) { j[findBytes(j, {0xFF, 0xD0}, scanDataAt(j)) + 1] = 0xD1; return j; }, ERROR_INVALID_DATA},
    {"RestartMarkerMissing", [](Bytes j) {
         const std::size_t at = findBytes(j, {0xFF, 0xD0}, scanDataAt(j));
         j.erase(j.begin() + static_cast<std::ptrdiff_t>(at), j.begin() + static_cast<std::ptrdiff_t>(at + 2));
         return j;
     }, ERROR_INVALID_DATA},
    {"EndOfImageInsideTheScan", [](Bytes j) {
         j.resize(scanDataAt(j) + 40);
         j.insert(j.end(), {0xFF, 0xD9});
         return j;
     }, ERROR_INVALID_DATA},
};

// 40x24, 4:2:0, a restart marker after every MCU.
Bytes malformedBase() { return readFile(fixtureFolder() / "ycc420-restart1-40x24.jpg"); }

// A decoder that loops without bound fails these at the time limit that every test has.
class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, FailsWithPlatformError)
{
    const Bytes damaged = GetParam().damage(malformedBase());
    try {
        decodeGuarded(damaged);
        FAIL() << "decoded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), GetParam().code);
        EXPECT_EQ(error.operation(), Operation::DecodePicture);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Malformed, ::testing::ValuesIn(kMalformed),
                         [](const auto& tested) { return std::string{tested.param.name}; });

TEST(Malformed, TheUndamagedBaseDecodes)
{
    EXPECT_EQ(decodeGuarded(malformedBase()).pixels.size(), 40u * 24u);
}

class Truncated : public ::testing::TestWithParam<const char*> {};

TEST_P(Truncated, EveryShorterPrefixFailsAsInvalidData)
{
    const Bytes jpeg = readFile(fixtureFolder() / GetParam());
    ASSERT_NO_THROW(decodeGuarded(jpeg));
    for (std::size_t length = 0; length < jpeg.size(); ++length) {
        try {
            decodeGuarded(std::span{jpeg}.first(length));
            ADD_FAILURE() << "a prefix of " << length << " of " << jpeg.size() << " bytes decoded";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.code(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "prefix of " << length << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Truncated,
                         ::testing::Values("ycc420-restart1-40x24.jpg", "grey-7x9.jpg", "ycc420-three-scans-33x17.jpg",
                                           "ycc420-extra-segments-19x11.jpg", "ycc444-restarts-wrap-72x24.jpg"),
                         [](const auto& tested) { return caseName(tested.param); });

// Random damage may or may not be detectable; either way the decoder must fail cleanly or give a
// picture of the size the stream declares.
class RandomlyDamaged : public ::testing::TestWithParam<const char*> {};

TEST_P(RandomlyDamaged, FailsCleanlyOrGivesAPictureOfTheDeclaredSize)
{
    const Bytes original = readFile(fixtureFolder() / GetParam());
    int decoded = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random{seed};
        Bytes damaged = original;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i) damaged[2 + random() % (damaged.size() - 2)] ^= static_cast<std::uint8_t>(1 + random() % 255);
        try {
            const Picture picture = decodeGuarded(damaged);
            std::size_t sof = 0;
            try {
                sof = segmentAt(damaged, kSof0);
            } catch (const std::runtime_error&) {
                sof = segmentAt(damaged, kSof1);  // the damage turned it into the other frame we decode
            }
            EXPECT_EQ(picture.height, damaged[sof + 5] << 8 | damaged[sof + 6]) << "seed " << seed;
            EXPECT_EQ(picture.width, damaged[sof + 7] << 8 | damaged[sof + 8]) << "seed " << seed;
            EXPECT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height) << "seed " << seed;
            ++decoded;
        } catch (const PlatformError& error) {
            EXPECT_TRUE(error.code() == ERROR_INVALID_DATA || error.code() == ERROR_NOT_SUPPORTED) << "seed " << seed;
        }
    }
    RecordProperty("decoded", decoded);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RandomlyDamaged,
                         ::testing::Values("ycc420-restart1-40x24.jpg", "grey-sampled2x2-33x17.jpg",
                                           "ycc-mixed-sampling-23x19.jpg", "ycc420-three-scans-33x17.jpg",
                                           "ycc444-restart3-41x29.jpg", "ycc444-restarts-wrap-72x24.jpg"),
                         [](const auto& tested) { return caseName(tested.param); });

// ---------------------------------------------------------------------------------------------
// An 8x8 greyscale picture built here with tiny Huffman tables, to code blocks exactly as a case
// needs. DC: "0" = difference 0, "10" = category 12 (and "11" = category 1 where the table may have
// a code of all ones). AC: "00" = end of block, "01" = sixteen zeros, "10" = one zero then a 1-bit
// value, "110" = fourteen zeros then a 1-bit value, "1110" = size 11.

Bytes tinyJpeg(const std::string& bits, int components = 1, bool allOnesDcCode = false)
{
    Bytes jpeg = {0xFF, 0xD8};
    jpeg.insert(jpeg.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    jpeg.insert(jpeg.end(), 64, 64);
    jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0x00, static_cast<std::uint8_t>(8 + 3 * components), 8, 0, 8, 0, 8,
                             static_cast<std::uint8_t>(components)});
    for (int c = 1; c <= components; ++c) jpeg.insert(jpeg.end(), {static_cast<std::uint8_t>(c), 0x11, 0});
    if (allOnesDcCode)
        jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0x00, 0x16, 0x00, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x0C, 0x01});
    else
        jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0x00, 0x15, 0x00, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x0C});
    jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0x00, 0x18, 0x10, 0, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0x00, 0xF0, 0x11, 0xE1, 0x0B});
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0});
    std::string padded = bits;
    padded.append((8 - padded.size() % 8) % 8, '1');
    for (std::size_t at = 0; at < padded.size(); at += 8) {
        const auto byte = static_cast<std::uint8_t>(std::stoi(padded.substr(at, 8), nullptr, 2));
        jpeg.push_back(byte);
        if (byte == 0xFF) jpeg.push_back(0x00);
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

TEST(TinyPicture, AnEmptyBlockIsMidGrey)
{
    const Picture picture = decodeGuarded(tinyJpeg("0" "00"));
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 8);
    EXPECT_EQ(picture.pixels, std::vector<std::uint32_t>(64, 0x808080));
}

struct TinyCase {
    const char* name;
    const char* bits;
    int components = 1;
    DWORD code = 0;
    bool allOnesDcCode = false;
};

// Blocks that end right at the last coefficient, which is allowed.
class TinyPictureDecodes : public ::testing::TestWithParam<TinyCase> {};

TEST_P(TinyPictureDecodes, AsTheSystemDecodesIt)
{
    const Bytes jpeg = tinyJpeg(GetParam().bits);
    const Picture picture = decodeGuarded(jpeg);
    EXPECT_NE(std::count(picture.pixels.begin(), picture.pixels.end(), 0x808080u), 64) << "the value was lost";
    EXPECT_EQ(compare(picture, decodeWithWic(jpeg)).worstLargest(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TinyPictureDecodes,
    ::testing::Values(TinyCase{"ValueInTheLastPlace", "0" "01" "01" "01" "110" "1"},
                      TinyCase{"SixteenZerosUpToTheEnd", "0" "01" "01" "110" "1" "01"}),
    [](const auto& tested) { return std::string{tested.param.name}; });

// A decoder that loops without bound fails these at the time limit that every test has.
class TinyPictureFails : public ::testing::TestWithParam<TinyCase> {};

TEST_P(TinyPictureFails, WithTheCode)
{
    try {
        decodeGuarded(tinyJpeg(GetParam().bits, GetParam().components, GetParam().allOnesDcCode));
        FAIL() << "decoded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), GetParam().code);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TinyPictureFails,
    ::testing::Values(TinyCase{"ZerosPastTheEndOfTheBlock", "0" "01" "01" "01" "01" "00", 1, ERROR_INVALID_DATA},
                      TinyCase{"ValueOnePastTheEndOfTheBlock", "0" "10" "1" "01" "01" "110" "1" "110" "1", 1, ERROR_INVALID_DATA},
                      TinyCase{"DcCategoryTooLarge", "10" "000000000000" "00", 1, ERROR_INVALID_DATA},
                      TinyCase{"AcSizeTooLarge", "0" "1110" "00000000000" "00", 1, ERROR_INVALID_DATA},
                      // A whole byte: the end of block would need a bit from past the end of the data.
                      TinyCase{"DataEndsInsideTheBlock", "0" "01" "01" "01" "0", 1, ERROR_INVALID_DATA},
                      TinyCase{"HuffmanCodeOfAllOnes", "0" "00", 1, ERROR_INVALID_DATA, true},
                      TinyCase{"TwoComponents", "0" "00", 2, ERROR_NOT_SUPPORTED},
                      TinyCase{"FourComponents", "0" "00", 4, ERROR_NOT_SUPPORTED}),
    [](const auto& tested) { return std::string{tested.param.name}; });

// ---------------------------------------------------------------------------------------------
// Row by row: the rows of the Picture, each once and in order, and for a picture coded in one
// scan, without the decoder ever holding the whole picture.

// Keeps the rows it is handed, and notes anything out of order.
class RowRecorder final : public PictureRowSink {
public:
    void begin(int pictureWidth, int pictureHeight) override
    {
        ++begins;
        if (!pixels.empty()) problems.push_back("begin after rows");
        width = pictureWidth;
        height = pictureHeight;
    }

    void rows(int firstRow, int rowCount, const std::uint32_t* rowPixels, std::size_t stride) override
    {
        if (begins != 1) problems.push_back("rows before begin");
        if (firstRow != rowsSoFar) problems.push_back("row " + std::to_string(firstRow) + " after " + std::to_string(rowsSoFar));
        if (rowCount < 1 || firstRow + rowCount > height) problems.push_back("rows past the picture");
        if (stride < static_cast<std::size_t>(width)) problems.push_back("rows overlap");
        for (int row = 0; row < rowCount; ++row, rowPixels += stride) pixels.insert(pixels.end(), rowPixels, rowPixels + width);
        rowsSoFar = firstRow + rowCount;
    }

    int begins = 0;
    int width = 0;
    int height = 0;
    int rowsSoFar = 0;
    std::vector<std::uint32_t> pixels;  // the rows as they came
    std::vector<std::string> problems;
};

class RowByRow : public ::testing::TestWithParam<PictureCase> {};

TEST_P(RowByRow, TheRowsOfThePictureEachOnceInOrder)
{
    const Bytes jpeg = readFile(sourceFolder() / GetParam().file);
    const Picture picture = decodeGuarded(jpeg);
    RowRecorder recorder;
    decodeBaselineJpeg(GuardedCopy{jpeg}.bytes(), recorder);
    EXPECT_EQ(recorder.problems, std::vector<std::string>{});
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.width, picture.width);
    EXPECT_EQ(recorder.height, picture.height);
    EXPECT_EQ(recorder.rowsSoFar, picture.height);
    EXPECT_TRUE(recorder.pixels == picture.pixels) << "the rows differ from the picture's";
}

INSTANTIATE_TEST_SUITE_P(OurPictures, RowByRow,
                         ::testing::Values(PictureCase{"resources/pictures/background.jpg", 506, 578},
                                           PictureCase{"resources/pictures/fine.jpg", 471, 127},
                                           PictureCase{"resources/pictures/rain.jpg", 471, 127},
                                           PictureCase{"resources/pictures/snow.jpg", 471, 127},
                                           PictureCase{"resources/pictures/about.jpg", 88, 25}),
                         [](const auto& tested) { return caseName(tested.param.file); });
INSTANTIATE_TEST_SUITE_P(Fixtures, RowByRow, ::testing::ValuesIn(kFixtures),
                         [](const auto& tested) { return caseName(tested.param.file); });

// The scan data of a picture, cut off halfway.
Bytes cutInTheMiddleOfItsScan(const Bytes& jpeg)
{
    const std::size_t scan = scanDataAt(jpeg);
    return {jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan + (jpeg.size() - scan) / 2)};
}

TEST(RowByRow, APictureInOneScanHandsOverItsFirstRowsBeforeItsDataIsRead)
{
    const Bytes jpeg = readFile(sourceFolder() / "resources" / "pictures" / "background.jpg");
    const Picture picture = decodeGuarded(jpeg);
    RowRecorder recorder;
    try {
        decodeBaselineJpeg(GuardedCopy{cutInTheMiddleOfItsScan(jpeg)}.bytes(), recorder);
        FAIL() << "decoded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    EXPECT_EQ(recorder.problems, std::vector<std::string>{});
    EXPECT_GT(recorder.rowsSoFar, picture.height / 4);
    EXPECT_LT(recorder.rowsSoFar, picture.height);
    ASSERT_LE(recorder.pixels.size(), picture.pixels.size());
    EXPECT_TRUE(std::equal(recorder.pixels.begin(), recorder.pixels.end(), picture.pixels.begin()));
}

TEST(RowByRow, APictureInSeveralScansHandsOverRowsOnlyOnceAllAreRead)
{
    const Bytes jpeg = readFile(fixtureFolder() / "ycc420-three-scans-33x17.jpg");
    RowRecorder recorder;
    EXPECT_THROW(decodeBaselineJpeg(GuardedCopy{std::span{jpeg}.first(jpeg.size() - 8)}.bytes(), recorder), PlatformError);
    EXPECT_EQ(recorder.begins, 0);
    EXPECT_EQ(recorder.rowsSoFar, 0);
}

// The most the program allocated, above what it held when this was made.
class AllocationPeak {
public:
    AllocationPeak() : base_(allocatedBytes) { peakAllocatedBytes = base_; }
    std::size_t bytes() const { return peakAllocatedBytes - base_; }

private:
    std::size_t base_;
};

// Looks at each row and keeps nothing.
class RowChecker final : public PictureRowSink {
public:
    explicit RowChecker(std::uint32_t expected = 0) : expected_(expected) {}
    void begin(int width, int height) override
    {
        width_ = width;
        height_ = height;
    }
    void rows(int, int rowCount, const std::uint32_t* pixels, std::size_t stride) override
    {
        for (int row = 0; row < rowCount; ++row, pixels += stride)
            allExpected_ = allExpected_ && std::all_of(pixels, pixels + width_, [&](std::uint32_t pixel) { return pixel == expected_; });
        rows_ += rowCount;
    }
    int height() const { return height_; }
    int rows() const { return rows_; }
    bool allExpected() const { return allExpected_; }

private:
    std::uint32_t expected_;
    int width_ = 0;
    int height_ = 0;
    int rows_ = 0;
    bool allExpected_ = true;
};

TEST(RowByRow, APictureInOneScanIsNeverHeldWhole)
{
    const Bytes jpeg = readFile(sourceFolder() / "resources" / "pictures" / "background.jpg");
    const std::size_t pictureBytes = 506 * 578 * sizeof(std::uint32_t);
    RowChecker once;
    decodeBaselineJpeg(jpeg, once);  // so that what is made once, at first use, is not counted

    const AllocationPeak intoAPicture;
    EXPECT_EQ(decodeBaselineJpeg(jpeg).pixels.size(), 506u * 578u);
    EXPECT_GE(intoAPicture.bytes(), pictureBytes) << "the allocations are not counted";

    const AllocationPeak rowByRow;
    RowChecker checker;
    decodeBaselineJpeg(jpeg, checker);
    EXPECT_EQ(checker.rows(), 578);
    // Tables, and a row of 8x8 blocks of each component: some 60 KiB.
    EXPECT_LT(rowByRow.bytes(), pictureBytes / 8);
}

// ---------------------------------------------------------------------------------------------
// Restart markers: numbered 0 to 7 and again from 0, one after every interval.

// 72x24, 4:4:4, a restart marker after each of its 27 MCUs.
Bytes wrappingRestarts() { return readFile(fixtureFolder() / "ycc444-restarts-wrap-72x24.jpg"); }

// Where the n-th restart marker (from 0) starts.
std::size_t restartMarkerAt(const Bytes& jpeg, int n)
{
    for (std::size_t at = scanDataAt(jpeg); at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7 && n-- == 0) return at;
    }
    throw std::runtime_error("no such restart marker");
}

Bytes withRestartMarker(Bytes jpeg, int n, std::uint8_t code)
{
    jpeg[restartMarkerAt(jpeg, n) + 1] = code;
    return jpeg;
}

Bytes withoutRestartMarker(Bytes jpeg, int n)
{
    const auto at = static_cast<std::ptrdiff_t>(restartMarkerAt(jpeg, n));
    jpeg.erase(jpeg.begin() + at, jpeg.begin() + at + 2);
    return jpeg;
}

Bytes withRestartInterval(Bytes jpeg, std::uint8_t mcus) { return withSegmentByte(jpeg, kDri, 5, mcus); }

TEST(Restarts, TheFixtureWrapsMoreThanOnce)
{
    const Bytes jpeg = wrappingRestarts();
    EXPECT_EQ(jpeg[restartMarkerAt(jpeg, 7) + 1], 0xD7);
    EXPECT_EQ(jpeg[restartMarkerAt(jpeg, 8) + 1], 0xD0);
    EXPECT_EQ(jpeg[restartMarkerAt(jpeg, 16) + 1], 0xD0);
    EXPECT_EQ(jpeg[restartMarkerAt(jpeg, 25) + 1], 0xD1);
    EXPECT_THROW(restartMarkerAt(jpeg, 26), std::runtime_error);
}

TEST(Restarts, FillBytesBeforeAMarkerChangeNothing)
{
    const Bytes jpeg = wrappingRestarts();
    const Picture expected = decodeGuarded(jpeg);
    const Picture filled = decodeGuarded(inserted(jpeg, restartMarkerAt(jpeg, 8), {0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(compare(filled, expected).worstLargest(), 0);
}

const MalformedCase kDamagedRestarts[] = {
    // A decoder that did not wrap would expect 0xD8 here, the code of the start of an image.
    {"NinthMarkerNumberedEight", [](const Bytes& j) { return withRestartMarker(j, 8, 0xD8); }, ERROR_INVALID_DATA},
    {"NinthMarkerNumberedOne", [](const Bytes& j) { return withRestartMarker(j, 8, 0xD1); }, ERROR_INVALID_DATA},
    {"LastMarkerNumberedZero", [](const Bytes& j) { return withRestartMarker(j, 25, 0xD0); }, ERROR_INVALID_DATA},
    {"MarkerAfterTheWrapMissing", [](const Bytes& j) { return withoutRestartMarker(j, 9); }, ERROR_INVALID_DATA},
    {"LastMarkerMissing", [](const Bytes& j) { return withoutRestartMarker(j, 25); }, ERROR_INVALID_DATA},
    {"MarkerTwice", [](const Bytes& j) { return inserted(j, restartMarkerAt(j, 12), {0xFF, 0xD4}); }, ERROR_INVALID_DATA},
    {"EveryMarkerNumberedZero", [](Bytes j) {
         for (int n = 0; n < 26; ++n) j = withRestartMarker(j, n, 0xD0);
         return j;
     }, ERROR_INVALID_DATA},
    {"OtherMarkerForARestart", [](const Bytes& j) { return withRestartMarker(j, 10, 0xD9); }, ERROR_INVALID_DATA},
    {"IntervalLongerThanCoded", [](const Bytes& j) { return withRestartInterval(j, 2); }, ERROR_INVALID_DATA},
    {"IntervalLongerThanThePicture", [](const Bytes& j) { return withRestartInterval(j, 100); }, ERROR_INVALID_DATA},
    {"NoIntervalDeclared", [](const Bytes& j) { return withRestartInterval(j, 0); }, ERROR_INVALID_DATA},
    {"DataBetweenMarkersCut", [](Bytes j) {
         const auto from = static_cast<std::ptrdiff_t>(restartMarkerAt(j, 14) + 2);
         j.erase(j.begin() + from, j.begin() + static_cast<std::ptrdiff_t>(restartMarkerAt(j, 15)));
         return j;
     }, ERROR_INVALID_DATA},
    {"EndOfImageForARestart", [](Bytes j) {
         j.resize(restartMarkerAt(j, 20));
         j.insert(j.end(), {0xFF, 0xD9});
         return j;
     }, ERROR_INVALID_DATA},
};

// A decoder that loops without bound fails these at the time limit that every test has.
class DamagedRestarts : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DamagedRestarts, FailAsInvalidData)
{
    try {
        decodeGuarded(GetParam().damage(wrappingRestarts()));
        FAIL() << "decoded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), GetParam().code);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRestarts, ::testing::ValuesIn(kDamagedRestarts),
                         [](const auto& tested) { return std::string{tested.param.name}; });

// ---------------------------------------------------------------------------------------------
// Parts in use: where the receiver uses only parts of the picture, those parts come out as in the
// whole picture, whatever is left undone elsewhere (blocks read but not transformed, restart
// intervals passed over unread, pixels not made).

class PartsInUse : public ::testing::TestWithParam<std::tuple<const char*, PartsCase>> {};

TEST_P(PartsInUse, AreAsInTheWholePicture)
{
    const auto& [file, parts] = GetParam();
    const Bytes jpeg = readFile(fixtureFolder() / file);
    const Picture whole = decodeGuarded(jpeg);
    const std::vector<PictureArea> areas = parts.parts(whole.width, whole.height);
    PartsCollector collector{areas};
    decodeBaselineJpeg(GuardedCopy{jpeg}.bytes(), collector);
    ASSERT_TRUE(collector.complete()) << "every row comes, whole";
    EXPECT_EQ(differencesInside(collector.take(), whole, areas), 0);
}

// Restart intervals of one and of three MCUs, 4:4:4, 4:2:0 and grey, none, and several scans.
INSTANTIATE_TEST_SUITE_P(Pictures, PartsInUse,
                         ::testing::Combine(::testing::Values("ycc444-restarts-wrap-72x24.jpg", "ycc444-restart3-41x29.jpg",
                                                              "ycc420-restart1-40x24.jpg", "grey-restart1-24x16.jpg",
                                                              "ycc420-17x33.jpg", "ycc-mixed-sampling-23x19.jpg",
                                                              "ycc420-three-scans-33x17.jpg"),
                                            ::testing::ValuesIn(partsCases())),
                         [](const auto& tested) {
                             return caseName(std::get<0>(tested.param)) + "_" + std::get<1>(tested.param).name;
                         });

// The fixture with a restart marker after every MCU of 8x8 pixels, 9 across and 3 down, with the
// data of one MCU made undecodable (a run of ones, which begins no code of its tables), and every
// part of the picture in use but that MCU.
struct SkippedMcu {
    const char* name;
    int mcu;
};

class UnusedInterval : public ::testing::TestWithParam<SkippedMcu> {};

TEST_P(UnusedInterval, IsNotRead)
{
    const Bytes intact = wrappingRestarts();
    const int mcu = GetParam().mcu;
    // MCU n lies between restart markers n - 1 and n; the first starts the data, the last ends it.
    const std::size_t from = mcu == 0 ? scanDataAt(intact) : restartMarkerAt(intact, mcu - 1) + 2;
    const std::size_t to = mcu == 26 ? findBytes(intact, {0xFF, 0xD9}, from) : restartMarkerAt(intact, mcu);
    Bytes damaged{intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(from)};
    damaged.insert(damaged.end(), {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00});
    damaged.insert(damaged.end(), intact.begin() + static_cast<std::ptrdiff_t>(to), intact.end());
    EXPECT_THROW(decodeGuarded(damaged), PlatformError) << "read, the damage is found";

    const int left = mcu % 9 * 8;
    const int top = mcu / 9 * 8;
    const std::vector<PictureArea> allButTheMcu{
        {0, 0, 72, top}, {0, top + 8, 72, 24}, {0, top, left, top + 8}, {left + 8, top, 72, top + 8}};
    PartsCollector collector{allButTheMcu};
    decodeBaselineJpeg(GuardedCopy{damaged}.bytes(), collector);
    ASSERT_TRUE(collector.complete());
    EXPECT_EQ(differencesInside(collector.take(), decodeGuarded(intact), allButTheMcu), 0);
}

INSTANTIATE_TEST_SUITE_P(Intervals, UnusedInterval,
                         ::testing::Values(SkippedMcu{"First", 0}, SkippedMcu{"AfterTheWrap", 13}, SkippedMcu{"Last", 26}),
                         [](const auto& tested) { return std::string{tested.param.name}; });

// Passed over, the intervals still have to end at the markers, numbered in turn.
const MalformedCase kMarkersOfUnusedIntervals[] = {
    {"NinthMarkerNumberedOne", [](const Bytes& j) { return withRestartMarker(j, 8, 0xD1); }, ERROR_INVALID_DATA},
    {"MarkerAfterTheWrapMissing", [](const Bytes& j) { return withoutRestartMarker(j, 9); }, ERROR_INVALID_DATA},
    {"OtherMarkerForARestart", [](const Bytes& j) { return withRestartMarker(j, 10, 0xD9); }, ERROR_INVALID_DATA},
    {"EndOfImageMissing", [](Bytes j) {
         j.resize(j.size() - 2);
         return j;
     }, ERROR_INVALID_DATA},
};

class MarkersOfUnusedIntervals : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MarkersOfUnusedIntervals, AreStillChecked)
{
    PartsCollector onlyTheFirstMcu{{{0, 0, 8, 8}}};
    try {
        decodeBaselineJpeg(GuardedCopy{GetParam().damage(wrappingRestarts())}.bytes(), onlyTheFirstMcu);
        FAIL() << "decoded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), GetParam().code);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkersOfUnusedIntervals, ::testing::ValuesIn(kMarkersOfUnusedIntervals),
                         [](const auto& tested) { return std::string{tested.param.name}; });

// ---------------------------------------------------------------------------------------------
// Every loop of the decoder is bounded by the size of its input or of the picture: hostile input
// takes time in proportion to its size, whatever it declares. (The deadlines only turn a decoder
// that would not stop into a quick failure.)

// The largest picture we decode, 16384 x 2048 grey, as compactly as it can be coded: each block a
// DC difference of 0 and the end of the block, 3 bits of zeros, so 192 KiB of zero bytes.
Bytes largestPicture()
{
    Bytes jpeg = tinyJpeg("");
    jpeg = withSegmentByte(withSegmentByte(jpeg, kSof0, 5, 2048 >> 8), kSof0, 6, 0);
    jpeg = withSegmentByte(withSegmentByte(jpeg, kSof0, 7, 16384 >> 8), kSof0, 8, 0);
    jpeg.resize(jpeg.size() - 2);  // the end of the image
    jpeg.insert(jpeg.end(), 16384 / 8 * 2048 / 8 * 3 / 8, 0x00);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

TEST(Bounded, TheLargestPictureFromAsLittleDataAsCanCodeIt)
{
    RowChecker checker{0x808080};
    decodeBaselineJpeg(GuardedCopy{largestPicture()}.bytes(), checker);
    EXPECT_EQ(checker.height(), 2048);
    EXPECT_EQ(checker.rows(), 2048);
    EXPECT_TRUE(checker.allExpected());
}

TEST(Bounded, TheLargestPictureWithAByteTooFew)
{
    Bytes jpeg = largestPicture();
    jpeg.erase(jpeg.end() - 3);
    RowChecker checker;
    EXPECT_THROW(decodeBaselineJpeg(GuardedCopy{jpeg}.bytes(), checker), PlatformError);
}

struct BoundedCase {
    const char* name;
    std::function<Bytes(const Bytes&)> make;
    DWORD code;  // 0: decodes to the same picture as the base
};

const BoundedCase kBounded[] = {
    {"MillionFillBytesBeforeAMarker", [](const Bytes& j) {
         Bytes filled = j;
         filled.insert(filled.begin() + static_cast<std::ptrdiff_t>(segmentAt(j, kSos)), 1 << 20, 0xFF);
         return filled;
     }, 0},
    {"MillionFillBytesAndNoMarker", [](const Bytes& j) {
         Bytes filled{j.begin(), j.begin() + static_cast<std::ptrdiff_t>(segmentAt(j, kSos))};
         filled.insert(filled.end(), 1 << 20, 0xFF);
         return filled;
     }, ERROR_INVALID_DATA},
    {"HundredThousandComments", [](const Bytes& j) {
         Bytes commented{j.begin(), j.begin() + 2};
         for (int i = 0; i < 100000; ++i) commented.insert(commented.end(), {0xFF, 0xFE, 0x00, 0x03, 0x2A});
         commented.insert(commented.end(), j.begin() + 2, j.end());
         return commented;
     }, 0},
    {"MillionStuffedBytesForData", [](const Bytes& j) {
         Bytes stuffed{j.begin(), j.begin() + static_cast<std::ptrdiff_t>(scanDataAt(j))};
         for (int i = 0; i < 1 << 19; ++i) stuffed.insert(stuffed.end(), {0xFF, 0x00});
         stuffed.insert(stuffed.end(), {0xFF, 0xD9});
         return stuffed;
     }, ERROR_INVALID_DATA},
    {"RestartMarkersForData", [](const Bytes& j) {
         Bytes restarts{j.begin(), j.begin() + static_cast<std::ptrdiff_t>(scanDataAt(j))};
         for (int i = 0; i < 1 << 18; ++i) restarts.insert(restarts.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + i % 8)});
         restarts.insert(restarts.end(), {0xFF, 0xD9});
         return restarts;
     }, ERROR_INVALID_DATA},
};

// A decoder that loops without bound fails these at the time limit that every test has.
class Bounded : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(Bounded, DecodesOrFails)
{
    const Bytes base = wrappingRestarts();
    const Bytes jpeg = GetParam().make(base);
    if (GetParam().code == 0) {
        EXPECT_EQ(compare(decodeGuarded(jpeg), decodeGuarded(base)).worstLargest(), 0);
        return;
    }
    try {
        decodeGuarded(jpeg);
        FAIL() << "decoded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), GetParam().code);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Bounded, ::testing::ValuesIn(kBounded),
                         [](const auto& tested) { return std::string{tested.param.name}; });

} // namespace
} // namespace nimbora::test
