// Reads the launcher's resources back from its file: icon, version information, manifest and
// pictures.

#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "resources/AppIdentity.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nimbora::test {
namespace {

// Resources named by a string count as -1.
BOOL CALLBACK collectNumber(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR numbers)
{
    // The number travels as a pointer whose high bits are zero, so a numbered resource is told
    // from a named one without reading through the pointer. All named ones share the single entry
    // -1, enough to make a comparison with the expected numbers fail.
    reinterpret_cast<std::set<int>*>(numbers)->insert(
        IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1);
    // TRUE keeps the enumeration going; FALSE would stop it after the first resource.
    return TRUE;
}

// Opens the launcher's file once for each test suite and hands out views of its resources. The
// picture suites derive from it and so open and close the file again for themselves; the shared
// handle works because suites run one after another.
class LauncherFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Mapped as data, the launcher runs none of its code and loads none of its imports, yet
        // the resource functions can read it.
        module_ = ::LoadLibraryExW(launcherPath().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot open " << launcherPath();
    }
    static void TearDownTestSuite() { ::FreeLibrary(module_); }

    // The bytes of one numbered resource, as a view into the mapped file: nothing is copied or has
    // to be freed, but the view ends with the module. A resource that is not there gives an empty
    // view, so tests check the size before they read.
    static std::span<const std::uint8_t> resource(const wchar_t* type, int id)
    {
        const HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (!found) return {};
        return {static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module_, found))),
                ::SizeofResource(module_, found)};
    }

    static std::set<int> resourceNumbers(const wchar_t* type)
    {
        // Stays empty where the file has no resource of this type, which then shows as a
        // difference from the expected set.
        std::set<int> numbers;
        ::EnumResourceNamesW(module_, type, collectNumber, reinterpret_cast<LONG_PTR>(&numbers));
        return numbers;
    }

    static HMODULE module_;
};

HMODULE LauncherFile::module_ = nullptr;

// Copies the value out byte by byte, because fields in these formats need not be aligned for their
// type. The whole value must lie within the bytes, as no bounds are checked here.
template <typename T>
T read(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// --- icon --------------------------------------------------------------------------------------

TEST_F(LauncherFile, HasOneIconGroupWithThreeClassicImages)
{
    EXPECT_EQ(resourceNumbers(RT_GROUP_ICON), std::set<int>{1});
    EXPECT_EQ(resourceNumbers(RT_ICON), (std::set<int>{30001, 30002, 30003}));

    const auto group = resource(RT_GROUP_ICON, 1);
    // A header of 6 bytes and 14 for each image: 48 for three.
    ASSERT_EQ(group.size(), 6u + 3 * 14);
    EXPECT_EQ(read<WORD>(group, 2), 1) << "not an icon group";
    // Asserted, since the loop below reads three entries.
    ASSERT_EQ(read<WORD>(group, 4), 3);

    struct Expected {
        int width, height, colours, bitCount, id;
    };
    // In the order of the group's entries, which are compared by index.
    const Expected expected[] = {{32, 32, 2, 1, 30001}, {32, 32, 16, 4, 30002}, {16, 16, 16, 4, 30003}};
    for (int index = 0; index < 3; ++index) {
        // The entries begin at 6, 20 and 34.
        const std::size_t entry = 6 + 14 * static_cast<std::size_t>(index);
        const Expected& image = expected[index];
        SCOPED_TRACE(image.id);
        // Width, height and number of colours take one byte each; bit count, size and id follow at
        // 6, 8 and 12 within the entry.
        EXPECT_EQ(group[entry], image.width);
        EXPECT_EQ(group[entry + 1], image.height);
        EXPECT_EQ(group[entry + 2], image.colours);
        EXPECT_EQ(read<WORD>(group, entry + 6), image.bitCount);
        EXPECT_EQ(read<WORD>(group, entry + 12), image.id);

        const auto bits = resource(RT_ICON, image.id);
        ASSERT_GE(bits.size(), sizeof(BITMAPINFOHEADER));
        // The group repeats the size of each image, and the two must agree.
        EXPECT_EQ(read<DWORD>(group, entry + 8), bits.size());
        const auto header = read<BITMAPINFOHEADER>(bits, 0);
        EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER)) << "not a classic BMP icon image";
        EXPECT_EQ(header.biWidth, image.width);
        EXPECT_EQ(header.biHeight, 2 * image.height);  // colour bits, then the mask
        EXPECT_EQ(header.biBitCount, image.bitCount);
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        // One palette entry of 4 bytes for each colour: 2 at one bit, 16 at four.
        const std::size_t palette = std::size_t{1} << image.bitCount;
        // Rows are padded to whole 32-bit units: 32 pixels at 4 bits take 16 bytes, and 16 pixels
        // at 1 bit take 4 rather than 2.
        const auto row = [](int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; };
        // Header, palette, colour rows and mask rows must account for every byte. For 32 x 32 in
        // 16 colours that is 40 + 64 + (16 + 4) * 32 = 744.
        EXPECT_EQ(bits.size(), sizeof(BITMAPINFOHEADER) + 4 * palette +
                                   static_cast<std::size_t>(row(image.width, image.bitCount) + row(image.width, 1)) *
                                       image.height);
    }
}

// --- version information -------------------------------------------------------------------------

// One node of the version resource: a key, its value and its children.
struct VersionNode {
    std::wstring key;
    // A view into the resource's bytes, valid only as long as they are.
    std::span<const std::uint8_t> value;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of 4: 30 becomes 32, and 32 stays.
std::size_t alignedTo4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Reads the node at `offset` with everything below it, and moves `offset` to where its next
// sibling begins. Offsets count from the start of the whole block, also in the recursive calls,
// because the padding is measured from there.
VersionNode parseVersionNode(std::span<const std::uint8_t> block, std::size_t& offset)
{
    const std::size_t start = offset;
    // Each node opens with three 16-bit fields: its whole length with its children, the length of
    // its value, and the value's type.
    const WORD length = read<WORD>(block, start);
    const WORD valueLength = read<WORD>(block, start + 2);
    const WORD type = read<WORD>(block, start + 4);
    VersionNode node;
    std::size_t at = start + 6;
    for (wchar_t c; (c = read<wchar_t>(block, at)) != 0; at += 2) node.key += c;
    // Past the key's ending null, then past the padding. In a node at 0, the key FileVersion ends
    // at 28, its null at 30, and the value begins at 32.
    at = alignedTo4(at + 2);
    // Type 1 is text, whose length is counted in characters of two bytes; a binary value's length
    // is in bytes.
    const std::size_t valueBytes = type == 1 ? valueLength * std::size_t{2} : valueLength;
    node.value = block.subspan(at, valueBytes);
    // Children begin at the next multiple of 4 after the value. Each call below moves `at` past
    // one child, until this node's length is used up.
    at = alignedTo4(at + valueBytes);
    while (at < start + length) node.children.push_back(parseVersionNode(block, at));
    // The stored length leaves out the padding before the next sibling, so it is rounded up here.
    offset = alignedTo4(start + length);
    return node;
}

// Looks up one string by its path in the version information. A missing one comes back as a text
// of its own, so the comparison fails with a readable message instead of reading through a null
// pointer.
std::wstring queryString(const std::vector<std::uint8_t>& info, const std::wstring& path)
{
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length)) return L"(missing)";
    return static_cast<const wchar_t*>(value);
}

TEST_F(LauncherFile, CarriesExactlyTheVersionInformationOfTheRelease)
{
    const std::wstring path = launcherPath().wstring();
    // The size is 0 where the file has no version information, so the empty buffer is caught
    // before it is used.
    std::vector<std::uint8_t> info(::GetFileVersionInfoSizeW(path.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path of a single backslash asks for the fixed part. The pointer leads into `info`, which
    // has to outlive it.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The major number is in the high word and the minor in the low one, so this is 1.0; the LS
    // half holds the remaining two numbers.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);

    const std::map<std::wstring, std::wstring> expected{
        {L"ProductName", L"Nimbora 11 demo"},    {L"FileVersion", L"1.00"},
        {L"ProductVersion", L"1.00"},           {L"InternalName", L"Nimbora 11 demo"},
        {L"OriginalFilename", L"Nimbora 11 demo.exe"},
    };
    // The table's name is language and code page in hexadecimal: 0409, and 04B0, which is 1200.
    // The Translation value checked below must name the same pair.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(queryString(info, L"\\StringFileInfo\\040904B0\\" + key), value) << std::string(key.begin(), key.end());

    DWORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                 &length));
    // Four bytes are exactly one pair of language and code page, so no second language is
    // declared.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(LOWORD(*translation), 0x0409);  // U.S. English
    EXPECT_EQ(HIWORD(*translation), 1200);    // Unicode

    // No other string table and no other entry in it.
    const auto raw = resource(RT_VERSION, 1);
    // VerQueryValueW answers only for names it is asked about, so the tree is walked here to find
    // entries nobody expected. The parser moves this offset as it goes.
    std::size_t offset = 0;
    const VersionNode root = parseVersionNode(raw, offset);
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    std::set<std::wstring> tables;
    std::set<std::wstring> keys;
    for (const VersionNode& child : root.children) {
        // The root's other children, such as VarFileInfo, hold no string tables.
        if (child.key != L"StringFileInfo") continue;
        for (const VersionNode& table : child.children) {
            tables.insert(table.key);
            for (const VersionNode& entry : table.children) keys.insert(entry.key);
        }
    }
    EXPECT_EQ(tables, std::set<std::wstring>{L"040904B0"});
    EXPECT_EQ(keys, (std::set<std::wstring>{L"ProductName", L"FileVersion", L"ProductVersion", L"InternalName",
                                            L"OriginalFilename"}));
}

// --- manifest ------------------------------------------------------------------------------------

TEST_F(LauncherFile, ManifestRunsAsInvokerOnVistaToElevenAwareOfEachScreensDensity)
{
    const auto bytes = resource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST, the process manifest
    ASSERT_FALSE(bytes.empty()) << "no manifest";
    // Searched as plain text, so the spacing, quotes and order of attributes in the launcher's
    // manifest must match these strings exactly.
    const std::string manifest(bytes.begin(), bytes.end());
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos);
    EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
    // Windows 11 has no id of its own and goes by that of 10, so five ids reach from Vista to 11.
    for (const char* os : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                           "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                           "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(manifest.find(os), std::string::npos) << "supportedOS " << os;
    // Per monitor (V2, else V1) where Windows knows it; "true/pm" for 8.1, whose "true" older ones read.
    EXPECT_NE(manifest.find(R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
                            "PerMonitorV2, PerMonitor</dpiAwareness>"),
              std::string::npos);
    EXPECT_NE(manifest.find(R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)"),
              std::string::npos);
}

// --- pictures ------------------------------------------------------------------------------------

struct FrameHeader {
    int marker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
    int precision = 0;
    int height = 0;
    int width = 0;
    int components = 0;
};

// The first segment before the scan whose marker `wanted` accepts: its marker and what follows its
// length; marker 0 where there is none.
struct Segment {
    int marker = 0;
    std::span<const std::uint8_t> data;
};

// Steps from segment to segment by their stored lengths, without looking inside them. It gives up
// at the start of the scan, at a byte that is not 0xFF where a marker should be, and at a length
// that is too small or runs past the end. The data returned is a view into `jpeg`.
Segment firstSegment(std::span<const std::uint8_t> jpeg, const std::function<bool(int)>& wanted)
{
    std::size_t at = 2;  // after SOI
    // Four bytes must be left for the marker and its length. 0xDA starts the scan, after which
    // compressed data follows that has no such lengths.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const int marker = jpeg[at + 1];
        // High byte first, and counting its own two bytes: a length of 4 leaves 2 bytes of data,
        // and one below 2 cannot be right.
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        if (wanted(marker)) return {marker, jpeg.subspan(at + 4, length - 2)};
        // The marker's two bytes are not part of the length.
        at += 2 + length;
    }
    return {};
}

// The first start-of-frame header of a JPEG stream.
FrameHeader frameHeaderOf(std::span<const std::uint8_t> jpeg)
{
    // Frame headers use 0xC0 to 0xCF, except for three in that range that mean something else:
    // 0xC4 defines Huffman tables, 0xC8 is reserved and 0xCC sets arithmetic coding.
    const Segment frame = firstSegment(jpeg, [](int marker) {
        return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    });
    // Precision, height, width and component count take six bytes. Without them the header stays
    // all zero, which fails the test's comparisons.
    if (frame.data.size() < 6) return {};
    const auto& header = frame.data;
    // Height comes before width: 02 42 01 FA is 578 high and 506 wide.
    return {frame.marker, header[0], (header[1] << 8) | header[2], (header[3] << 8) | header[4], header[5]};
}

struct PictureCase {
    const char* name;
    int id;
    int width, height;
};

// Takes its parameter through WithParamInterface because LauncherFile is already a Test;
// TestWithParam would bring in a second one.
class EmbeddedPicture : public LauncherFile, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(EmbeddedPicture, IsABaselineColourJpegThatDecodesToItsSize)
{
    const auto jpeg = resource(RT_RCDATA, GetParam().id);
    // A missing picture is an empty view, so this comes before the first bytes are read.
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const FrameHeader frame = frameHeaderOf(jpeg);
    EXPECT_EQ(frame.marker, 0xC0) << "not baseline";
    EXPECT_EQ(frame.precision, 8);
    EXPECT_EQ(frame.components, 3);
    EXPECT_EQ(frame.width, GetParam().width);
    EXPECT_EQ(frame.height, GetParam().height);

    // The header only states a size; decoding shows that the data behind it gives a picture of
    // that size.
    Win32Platform platform{L"Nimbora 11 demo"};
    const Picture picture = platform.decodePicture(jpeg);
    EXPECT_EQ(picture.width, GetParam().width);
    EXPECT_EQ(picture.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, EmbeddedPicture,
                         ::testing::Values(PictureCase{"Background", NIMBORA_PICTURE_BACKGROUND, 506, 578},
                                           PictureCase{"Fine", NIMBORA_PICTURE_FINE, 471, 127},
                                           PictureCase{"Rain", NIMBORA_PICTURE_RAIN, 471, 127},
                                           PictureCase{"Snow", NIMBORA_PICTURE_SNOW, 471, 127},
                                           PictureCase{"About", NIMBORA_PICTURE_ABOUT, 88, 25},
                                           PictureCase{"BackgroundAtTwice", NIMBORA_PICTURE_BACKGROUND_2X, 1012, 1156},
                                           PictureCase{"FineAtTwice", NIMBORA_PICTURE_FINE_2X, 942, 254},
                                           PictureCase{"RainAtTwice", NIMBORA_PICTURE_RAIN_2X, 942, 254},
                                           PictureCase{"SnowAtTwice", NIMBORA_PICTURE_SNOW_2X, 942, 254},
                                           PictureCase{"AboutAtTwice", NIMBORA_PICTURE_ABOUT_2X, 176, 50}),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

// The restart interval of a JPEG stream, in MCUs; 0 where it has none.
int restartIntervalOf(std::span<const std::uint8_t> jpeg)
{
    // 0xDD defines the restart interval, in two bytes with the high one first.
    const Segment interval = firstSegment(jpeg, [](int marker) { return marker == 0xDD; });
    return interval.data.size() < 2 ? 0 : (interval.data[0] << 8) | interval.data[1];
}

// The buttons cover most of the background; short restart intervals let the decoder pass over
// what they cover without reading it (a row of MCUs is 64 at 96 dpi, 127 at twice the size).
TEST_F(LauncherFile, TheBackgroundsHaveShortRestartIntervals)
{
    // The longest interval allowed grows with the picture, so both get about 16 intervals to a
    // row: 64 / 4, and 127 / 8 rounded up.
    for (const auto& [id, longest] : {std::pair{NIMBORA_PICTURE_BACKGROUND, 4}, std::pair{NIMBORA_PICTURE_BACKGROUND_2X, 8}}) {
        const int interval = restartIntervalOf(resource(RT_RCDATA, id));
        // An interval of 0 means no restarts at all, and would pass the upper limit alone.
        EXPECT_GT(interval, 0) << "picture " << id;
        EXPECT_LE(interval, longest) << "picture " << id;
    }
}

struct PanelCase {
    const char* name;
    int background;
    int scale;  // 1 or 2: the size the pictures were drawn at
};

class WeatherPanels : public LauncherFile, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(WeatherPanels, EachPanelOfTheBackgroundIsItsPictureInsideTheButtonEdge)
{
    Win32Platform platform{L"Nimbora 11 demo"};
    const int scale = GetParam().scale;
    const Picture background = platform.decodePicture(resource(RT_RCDATA, GetParam().background));
    // `top` is in pixels of 96 dpi and is scaled along with the one-pixel edge: at twice the size
    // the Rain panel is compared from (34, 530). Inside the edge, the 473 x 129 button leaves 471
    // x 127, the size of the weather pictures.
    for (const auto& [name, id, idAtTwice, top] : {std::tuple{"Fine", NIMBORA_PICTURE_FINE, NIMBORA_PICTURE_FINE_2X, 128},
                                                   std::tuple{"Rain", NIMBORA_PICTURE_RAIN, NIMBORA_PICTURE_RAIN_2X, 264},
                                                   std::tuple{"Snow", NIMBORA_PICTURE_SNOW, NIMBORA_PICTURE_SNOW_2X, 400}}) {
        SCOPED_TRACE(name);
        const Picture weather = platform.decodePicture(resource(RT_RCDATA, scale == 1 ? id : idAtTwice));
        // The weather picture lies one pixel (of 96 dpi) inside the 473 x 129 button at (16, top).
        const PixelDifference difference = compare(weather, background, 17 * scale, (top + 1) * scale);
        // Printed when the test passes too, so that one can see how near the limits the pictures
        // are.
        std::cout << name << " panel against its picture, drawn at " << scale << "x: " << difference << "\n";
        // JPEG loses detail, and the panel was compressed as part of a larger picture, so the two
        // cannot be expected to match exactly. One limit holds the average difference down, the
        // other a single large one that an average would hide.
        EXPECT_LT(difference.worstMean(), 6.0) << difference;
        EXPECT_LE(difference.worstLargest(), 96) << difference;
    }
}

// The pictures at twice the size are separate resources, so a match at one size says nothing about
// the other.
INSTANTIATE_TEST_SUITE_P(Sizes, WeatherPanels,
                         ::testing::Values(PanelCase{"AsDrawnFor96Dpi", NIMBORA_PICTURE_BACKGROUND, 1},
                                           PanelCase{"AtTwiceTheSize", NIMBORA_PICTURE_BACKGROUND_2X, 2}),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

} // namespace
} // namespace nimbora::test
