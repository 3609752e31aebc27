// Our own decoder for the JPEG pictures the launcher embeds. Decoding them through the Windows
// Imaging Component means loading COM and the imaging machinery, which costs most of the start-up
// time and several MiB of memory; the pixel work itself takes a few milliseconds.
//
// It handles Huffman-coded sequential JPEG with 8-bit samples (SOF0, and SOF1 used the same way):
// one greyscale component or three YCbCr (or Adobe RGB) components with sampling factors of 1 or 2,
// 8- or 16-bit quantisation tables, restart intervals, one or more sequential scans, and APPn/COM
// segments (skipped). Progressive, lossless, hierarchical, arithmetic-coded and 12-bit pictures are
// refused with ERROR_NOT_SUPPORTED, anything malformed with ERROR_INVALID_DATA; every read of the
// input is bounds-checked.
//
// The arithmetic follows libjpeg 9 with its default settings, on which the Windows Imaging Component
// of Wine is built: the accurate integer inverse DCT, chroma of half resolution enlarged by a 16-point
// inverse DCT, and the JFIF YCbCr to RGB conversion in 16-bit fixed point. Pictures without
// subsampled chroma come out the same as from that decoder; enlarged chroma may differ by a step now
// and then, as our 16-point transform rounds its own way.

#include "platform/BaselineJpegDecoder.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbora {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Marker codes (the byte after 0xFF).
constexpr int kSof0 = 0xC0;  // baseline
constexpr int kSof1 = 0xC1;  // extended sequential, Huffman coded
constexpr int kDht = 0xC4;
constexpr int kRst0 = 0xD0;
constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;
constexpr int kDqt = 0xDB;
constexpr int kDri = 0xDD;
constexpr int kApp0 = 0xE0;
constexpr int kApp14 = 0xEE;
constexpr int kApp15 = 0xEF;
constexpr int kCom = 0xFE;

constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 1LL << 25;  // 128 MiB of pixels
constexpr int kTableSlots = 4;
constexpr int kMaxBlocksPerMcu = 10;
constexpr int kMaxDcCategory = 11;  // for 8-bit samples
constexpr int kMaxAcCategory = 10;
constexpr int kFastBits = 9;        // Huffman codes up to this long are found with one look-up

// Where the k-th coefficient in zigzag order lies in the 8x8 block.
constexpr std::array<std::uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

[[noreturn]] void fail(DWORD code) { throw makePlatformError(code, Operation::DecodePicture, L"", L""); }
void require(bool condition)
{
    if (!condition) fail(ERROR_INVALID_DATA);
}
void requireSupported(bool condition)
{
    if (!condition) fail(ERROR_NOT_SUPPORTED);
}

int ceilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }
int clampSample(int value) { return std::clamp(value, 0, 255); }

// Reads bytes of a segment, or of the whole stream, failing instead of running past its end.
class ByteReader {
public:
    explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

    std::uint8_t byte()
    {
        require(position_ < bytes_.size());
        return bytes_[position_++];
    }
    int word()
    {
        const int high = byte();
        return high << 8 | byte();
    }
    Bytes take(std::size_t count)
    {
        require(count <= bytes_.size() - position_);
        const Bytes taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }
    bool atEnd() const { return position_ == bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - position_; }
    std::size_t position() const { return position_; }
    void moveTo(std::size_t position) { position_ = std::min(position, bytes_.size()); }

private:
    Bytes bytes_;
    std::size_t position_ = 0;
};

struct HuffmanTable {
    bool defined = false;
    std::array<std::uint16_t, 1 << kFastBits> fast{};  // (length << 8) | symbol; 0 where the code is longer
    std::array<int, 17> maxCode{};                      // largest code of each length, -1 where there is none
    std::array<int, 17> firstIndex{};                   // index in `symbols` of a code: code + firstIndex
    std::array<std::uint8_t, 256> symbols{};
};

// Builds a table from its code counts per length and its symbols; codes are assigned in order.
void readHuffmanTable(ByteReader& in, HuffmanTable& table)
{
    std::array<int, 17> counts{};
    int total = 0;
    for (int length = 1; length <= 16; ++length) total += counts[length] = in.byte();
    require(total <= 256);
    const Bytes symbols = in.take(static_cast<std::size_t>(total));

    table = HuffmanTable{};
    table.defined = true;
    std::copy(symbols.begin(), symbols.end(), table.symbols.begin());
    int code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        table.firstIndex[length] = index - code;
        for (int n = 0; n < counts[length]; ++n, ++code, ++index) {
            require(code + 1 < (1 << length));  // codes must fit, and none may be all ones
            if (length > kFastBits) continue;
            const int shift = kFastBits - length;
            const auto entry = static_cast<std::uint16_t>(length << 8 | table.symbols[index]);
            std::fill_n(table.fast.begin() + (code << shift), 1 << shift, entry);
        }
        table.maxCode[length] = counts[length] > 0 ? code - 1 : -1;
        code <<= 1;
    }
}

using QuantTable = std::array<std::uint16_t, 64>;  // in zigzag order

// The entropy-coded data of a scan, read bit by bit. Stuffed zero bytes are dropped; at a marker
// or the end of the input it supplies zero bits for look-ahead, but taking any of them is an error.
class BitReader {
public:
    BitReader(Bytes data, std::size_t position) : data_(data), position_(position) {}

    int decode(const HuffmanTable& table)
    {
        const unsigned window = peek(16);
        if (const unsigned entry = table.fast[window >> (16 - kFastBits)]; entry != 0) {
            consume(static_cast<int>(entry >> 8));
            return static_cast<int>(entry & 0xFF);
        }
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const int code = static_cast<int>(window >> (16 - length));
            if (code <= table.maxCode[length]) {
                consume(length);
                return table.symbols[static_cast<std::size_t>(code + table.firstIndex[length])];
            }
        }
        fail(ERROR_INVALID_DATA);  // no such code
    }

    // The signed value that the next `count` bits stand for.
    int receiveExtend(int count)
    {
        if (count == 0) return 0;
        const int value = static_cast<int>(peek(count));
        consume(count);
        return value < (1 << (count - 1)) ? value - (1 << count) + 1 : value;
    }

    // Drops the rest of the current byte and reads the restart marker that must follow.
    void restart(int number)
    {
        const std::size_t next = finish();
        require(next < data_.size() && data_[next] == 0xFF);
        position_ = next + 1;
        while (position_ < data_.size() && data_[position_] == 0xFF) ++position_;
        require(position_ < data_.size() && data_[position_] == kRst0 + number);
        ++position_;
    }

    // Ends the entropy-coded data; returns where the marker after it starts.
    std::size_t finish()
    {
        buffer_ = 0;
        count_ = 0;
        padding_ = 0;
        atMarker_ = false;
        return position_;
    }

private:
    // The next `count` bits (at most 16). Filling up only when fewer than 32 are left means that a
    // code and the value after it are usually read without filling up in between.
    unsigned peek(int count)
    {
        if (count_ < 32) {
            while (count_ <= 56) {
                buffer_ = buffer_ << 8 | nextByte();
                count_ += 8;
            }
        }
        return static_cast<unsigned>(buffer_ >> (count_ - count)) & ((1u << count) - 1);
    }

    std::uint64_t nextByte()
    {
        if (!atMarker_ && position_ < data_.size()) {
            const std::uint8_t byte = data_[position_];
            if (byte != 0xFF) {
                ++position_;
                return byte;
            }
            if (position_ + 1 < data_.size() && data_[position_ + 1] == 0x00) {
                position_ += 2;
                return 0xFF;
            }
            atMarker_ = true;  // stay on the marker
        }
        padding_ += 8;
        return 0;
    }

    void consume(int bits)
    {
        require(bits <= count_ - padding_);  // the data ended inside a code
        count_ -= bits;
    }

    Bytes data_;
    std::size_t position_;
    std::uint64_t buffer_ = 0;  // the lowest count_ bits are unread, the lowest padding_ of them made up
    int count_ = 0;
    int padding_ = 0;
    bool atMarker_ = false;
};

// ---------------------------------------------------------------------------------------------
// The inverse DCT: libjpeg's accurate integer algorithm (Loeffler, Ligtenberg and Moschytz) in
// 13-bit fixed point, columns first, with two extra bits of precision kept in between.
//
// A block of a component that has half the resolution of the picture across or down is enlarged to
// 16 samples that way in the transform itself, taking its 8 frequencies as the lowest of 16, as
// libjpeg 9 does by default (and so the Windows Imaging Component of Wine, which is built on it).

using Coefficients = std::array<std::int32_t, 64>;  // dequantised, in natural order

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int kFinalBits = kConstBits + kPass1Bits + 3;

constexpr std::int32_t fix(double value) { return static_cast<std::int32_t>(value * (1 << kConstBits) + 0.5); }

template <typename Sum>
constexpr Sum descale(Sum value, int bits)
{
    return (value + (Sum{1} << (bits - 1))) >> bits;
}

// The inputs and the values between the two passes are kept within 16 bits: valid pictures never
// come near that, and it keeps every sum of inverse8 within 32 bits, whatever the input.
template <typename Sum>
std::int32_t clamp16(Sum value)
{
    return static_cast<std::int32_t>(std::clamp<Sum>(value, -32768, 32767));
}

template <typename Sum>
std::uint8_t finalSample(Sum value)
{
    return static_cast<std::uint8_t>(std::clamp<Sum>(descale(value, kFinalBits) + 128, 0, 255));
}

// The 8-point inverse transform of in[0], in[step], ... in[7 * step], scaled up by 2^kConstBits.
std::array<std::int32_t, 8> inverse8(const std::int32_t* in, int step)
{
    const auto at = [&](int index) { return in[index * step]; };
    // The even inputs: 0, 2, 4 and 6.
    const std::int32_t rotation = (at(2) + at(6)) * fix(0.541196100);
    const std::int32_t even2 = rotation + at(6) * -fix(1.847759065);
    const std::int32_t even3 = rotation + at(2) * fix(0.765366865);
    const std::int32_t even0 = (at(0) + at(4)) * (1 << kConstBits);
    const std::int32_t even1 = (at(0) - at(4)) * (1 << kConstBits);
    const std::int32_t sum0 = even0 + even3;
    const std::int32_t sum3 = even0 - even3;
    const std::int32_t sum1 = even1 + even2;
    const std::int32_t sum2 = even1 - even2;

    // The odd inputs: 7, 5, 3 and 1.
    std::int32_t odd0 = at(7);
    std::int32_t odd1 = at(5);
    std::int32_t odd2 = at(3);
    std::int32_t odd3 = at(1);
    std::int32_t z1 = odd0 + odd3;
    std::int32_t z2 = odd1 + odd2;
    std::int32_t z3 = odd0 + odd2;
    std::int32_t z4 = odd1 + odd3;
    const std::int32_t z5 = (z3 + z4) * fix(1.175875602);
    odd0 *= fix(0.298631336);
    odd1 *= fix(2.053119869);
    odd2 *= fix(3.072711026);
    odd3 *= fix(1.501321110);
    z1 *= -fix(0.899976223);
    z2 *= -fix(2.562915447);
    z3 = z3 * -fix(1.961570560) + z5;
    z4 = z4 * -fix(0.390180644) + z5;
    odd0 += z1 + z3;
    odd1 += z2 + z4;
    odd2 += z2 + z3;
    odd3 += z1 + z4;

    return {sum0 + odd3, sum1 + odd2, sum2 + odd1, sum3 + odd0,
            sum3 - odd0, sum2 - odd1, sum1 - odd2, sum0 - odd3};
}

// sqrt(2) * cos(k * pi / 32) for k = 0 to 16.
constexpr std::array<double, 17> kScaledCosines = {
    1.414213562, 1.407403738, 1.387039845, 1.353318001, 1.306562965, 1.247225013,
    1.175875602, 1.093201867, 1.000000000, 0.897167586, 0.785694958, 0.666655658,
    0.541196100, 0.410524528, 0.275899379, 0.138617169, 0.0};

// What frequency u adds to output x of 16: sqrt(2) * cos((2x + 1) * u * pi / 32), and 1 for u = 0.
constexpr auto kInverse16 = [] {
    std::array<std::array<std::int32_t, 8>, 16> weights{};
    for (int x = 0; x < 16; ++x) {
        weights[x][0] = 1 << kConstBits;
        for (int u = 1; u < 8; ++u) {
            int k = (2 * x + 1) * u % 64;  // the cosine repeats every 64
            if (k > 32) k = 64 - k;        // and is even
            weights[x][u] = k <= 16 ? fix(kScaledCosines[k]) : -fix(kScaledCosines[32 - k]);
        }
    }
    return weights;
}();

// The 16-point inverse transform of 8 inputs, scaled up by 2^kConstBits. Its sums need 64 bits.
std::array<std::int64_t, 16> inverse16(const std::int32_t* in, int step)
{
    std::array<std::int64_t, 16> out{};
    for (int x = 0; x < 16; ++x)
        for (int u = 0; u < 8; ++u) out[x] += std::int64_t{in[u * step]} * kInverse16[x][u];
    return out;
}

template <int Points>
auto inverse1d(const std::int32_t* in, int step)
{
    if constexpr (Points == 8) return inverse8(in, step);
    else return inverse16(in, step);
}

// Turns the coefficients of one block into Width x Height samples.
template <int Width, int Height>
void inverseDct(const Coefficients& coefficients, std::uint8_t* out, std::size_t stride)
{
    std::array<std::int32_t, 8 * Height> work;
    for (int column = 0; column < 8; ++column) {
        const std::int32_t* in = &coefficients[static_cast<std::size_t>(column)];
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            const std::int32_t flat = clamp16(in[0] * (1 << kPass1Bits));
            for (int row = 0; row < Height; ++row) work[static_cast<std::size_t>(row * 8 + column)] = flat;
            continue;
        }
        const auto values = inverse1d<Height>(in, 8);
        for (int row = 0; row < Height; ++row)
            work[static_cast<std::size_t>(row * 8 + column)] = clamp16(descale(values[row], kConstBits - kPass1Bits));
    }
    for (int row = 0; row < Height; ++row, out += stride) {
        const std::int32_t* in = &work[static_cast<std::size_t>(row * 8)];
        if ((in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]) == 0) {
            std::fill_n(out, Width, finalSample(in[0] * (1 << kConstBits)));
            continue;
        }
        const auto values = inverse1d<Width>(in, 1);
        for (int x = 0; x < Width; ++x) out[x] = finalSample(values[x]);
    }
}

using InverseDct = void (*)(const Coefficients&, std::uint8_t*, std::size_t);

InverseDct inverseDctFor(bool doubleWidth, bool doubleHeight)
{
    if (doubleWidth) return doubleHeight ? inverseDct<16, 16> : inverseDct<16, 8>;
    return doubleHeight ? inverseDct<8, 16> : inverseDct<8, 8>;
}

// ---------------------------------------------------------------------------------------------
// YCbCr to RGB as JFIF defines it, in 16-bit fixed point with libjpeg's rounding. The green
// weights are the exact ratios of the luma weights, as libjpeg 9 has them.

struct ColourTables {
    std::array<int, 256> crToRed{};
    std::array<int, 256> cbToBlue{};
    std::array<int, 256> crToGreen{};  // scaled up by 2^16
    std::array<int, 256> cbToGreen{};  // scaled up by 2^16, with the rounding half included
};

constexpr int kColourBits = 16;

constexpr ColourTables makeColourTables()
{
    constexpr auto fixed = [](double value) { return static_cast<int>(value * (1 << kColourBits) + 0.5); };
    constexpr int half = 1 << (kColourBits - 1);
    ColourTables tables;
    for (int i = 0; i < 256; ++i) {
        const int chroma = i - 128;
        tables.crToRed[i] = (fixed(1.40200) * chroma + half) >> kColourBits;
        tables.cbToBlue[i] = (fixed(1.77200) * chroma + half) >> kColourBits;
        tables.crToGreen[i] = -fixed(0.299 * 1.40200 / 0.587) * chroma;
        tables.cbToGreen[i] = -fixed(0.114 * 1.77200 / 0.587) * chroma + half;
    }
    return tables;
}

constexpr ColourTables kColour = makeColourTables();

// ---------------------------------------------------------------------------------------------

struct Component {
    int id = 0;
    int h = 1;  // sampling factors
    int v = 1;
    int quantTable = 0;
    int width = 0;   // samples of the picture in this component, before enlarging
    int height = 0;
    bool doubleWidth = false;  // whether the component has half the resolution of the picture across
    bool doubleHeight = false;
    int stride = 0;
    // At the resolution of the picture, for one row of MCUs or all of them; left uninitialised, as
    // every block the picture shows is written before it is read.
    std::unique_ptr<std::uint8_t[]> samples;
    bool decoded = false;
};

enum class ColourSpace { Grey, YCbCr, Rgb };

class Decoder {
public:
    explicit Decoder(Bytes jpeg) : jpeg_(jpeg), in_(jpeg) {}

    Picture decode()
    {
        require(in_.byte() == 0xFF && in_.byte() == kSoi);
        for (int code = readMarker(); code != kEoi; code = readMarker()) {
            const int length = in_.word();
            require(length >= 2);
            ByteReader segment{in_.take(static_cast<std::size_t>(length - 2))};
            if (code == kSof0 || code == kSof1) readFrame(segment);
            else if (code == kDht) readHuffmanTables(segment);
            else if (code == kDqt) readQuantTables(segment);
            else if (code == kDri) readRestartInterval(segment);
            else if (code == kSos) decodeScan(segment);
            else if (code >= kApp0 && code <= kApp15) readApplicationData(code, segment);
            else if (code == kCom) continue;
            else if ((code >= 0xC2 && code <= 0xCF) || code == 0xDC || code == 0xDE || code == 0xDF)
                fail(ERROR_NOT_SUPPORTED);  // other frames, arithmetic coding, a height given later, hierarchy
            else fail(ERROR_INVALID_DATA);
        }
        require(!components_.empty());
        for (const Component& component : components_) require(component.decoded);
        if (picture_.pixels.empty()) appendRows(0, height_, 0);  // after several scans
        return std::move(picture_);
    }

private:
    int readMarker()
    {
        require(in_.byte() == 0xFF);
        int code = in_.byte();
        while (code == 0xFF) code = in_.byte();  // fill bytes
        return code;
    }

    void readFrame(ByteReader& in)
    {
        require(components_.empty());
        requireSupported(in.byte() == 8);
        height_ = in.word();
        width_ = in.word();
        const int count = in.byte();
        require(width_ > 0 && count > 0);
        requireSupported(height_ > 0);  // a height of 0 would be given by a DNL segment after the first scan
        requireSupported(width_ <= kMaxSide && height_ <= kMaxSide && 1LL * width_ * height_ <= kMaxPixels);
        requireSupported(count == 1 || count == 3);
        for (int i = 0; i < count; ++i) {
            Component component;
            component.id = in.byte();
            const int factors = in.byte();
            component.h = factors >> 4;
            component.v = factors & 15;
            component.quantTable = in.byte();
            require(component.h >= 1 && component.h <= 4 && component.v >= 1 && component.v <= 4);
            requireSupported(component.h <= 2 && component.v <= 2);
            require(component.quantTable < kTableSlots);
            for (const Component& other : components_) require(other.id != component.id);
            maxH_ = std::max(maxH_, component.h);
            maxV_ = std::max(maxV_, component.v);
            components_.push_back(std::move(component));
        }
        require(in.atEnd());
        mcusAcross_ = ceilDiv(width_, 8 * maxH_);
        mcusDown_ = ceilDiv(height_, 8 * maxV_);
        for (Component& component : components_) {
            component.width = ceilDiv(width_ * component.h, maxH_);
            component.height = ceilDiv(height_ * component.v, maxV_);
            component.doubleWidth = component.h < maxH_;
            component.doubleHeight = component.v < maxV_;
            component.stride = mcusAcross_ * maxH_ * 8;
        }
    }

    void readHuffmanTables(ByteReader& in)
    {
        do {
            const int kindAndSlot = in.byte();
            const int kind = kindAndSlot >> 4;
            const int slot = kindAndSlot & 15;
            require(kind <= 1 && slot < kTableSlots);
            readHuffmanTable(in, kind == 0 ? dcTables_[slot] : acTables_[slot]);
        } while (!in.atEnd());
    }

    void readQuantTables(ByteReader& in)
    {
        do {
            const int precisionAndSlot = in.byte();
            const int precision = precisionAndSlot >> 4;
            const int slot = precisionAndSlot & 15;
            require(precision <= 1 && slot < kTableSlots);
            for (auto& value : quantTables_[slot]) value = static_cast<std::uint16_t>(precision == 0 ? in.byte() : in.word());
            quantDefined_[slot] = true;
        } while (!in.atEnd());
    }

    void readRestartInterval(ByteReader& in)
    {
        restartInterval_ = in.word();
        require(in.atEnd());
    }

    // Notes the JFIF and Adobe segments, which tell how three components are to be read.
    void readApplicationData(int code, ByteReader& in)
    {
        const Bytes data = in.take(in.remaining());
        const auto startsWith = [&](std::string_view name, std::size_t minimumSize) {
            return data.size() >= minimumSize && std::equal(name.begin(), name.end(), data.begin());
        };
        if (code == kApp0 && startsWith({"JFIF\0", 5}, 14)) sawJfif_ = true;
        if (code == kApp14 && startsWith("Adobe", 12)) adobeTransform_ = data[11];
    }

    struct ScanComponent {
        Component* component;
        const HuffmanTable* dc;
        const HuffmanTable* ac;
        const QuantTable* quant;
        InverseDct inverseDct;
        int h;  // blocks per MCU
        int v;
        std::int16_t prediction;
    };

    void decodeScan(ByteReader& in)
    {
        require(!components_.empty());
        const int count = in.byte();
        require(count >= 1 && count <= static_cast<int>(components_.size()));
        std::array<ScanComponent, 3> scan{};
        int blocksPerMcu = 0;
        for (int i = 0; i < count; ++i) {
            const int id = in.byte();
            const int tables = in.byte();
            const auto found = std::find_if(components_.begin(), components_.end(),
                                            [&](const Component& component) { return component.id == id; });
            require(found != components_.end() && !found->decoded);
            for (int j = 0; j < i; ++j) require(scan[j].component != &*found);
            const int dc = tables >> 4;
            const int ac = tables & 15;
            require(dc < kTableSlots && ac < kTableSlots && dcTables_[dc].defined && acTables_[ac].defined &&
                    quantDefined_[found->quantTable]);
            // A scan of one component goes through its blocks one at a time, left to right.
            const int h = count == 1 ? 1 : found->h;
            const int v = count == 1 ? 1 : found->v;
            scan[i] = {&*found, &dcTables_[dc], &acTables_[ac], &quantTables_[found->quantTable],
                       inverseDctFor(found->doubleWidth, found->doubleHeight), h, v, 0};
            blocksPerMcu += h * v;
        }
        const int spectralStart = in.byte();
        const int spectralEnd = in.byte();
        const int approximation = in.byte();
        require(in.atEnd() && spectralStart == 0 && spectralEnd == 63 && approximation == 0);
        require(blocksPerMcu <= kMaxBlocksPerMcu);

        const int across = count == 1 ? ceilDiv(scan[0].component->width, 8) : mcusAcross_;
        const int down = count == 1 ? ceilDiv(scan[0].component->height, 8) : mcusDown_;
        // Every block takes at least two bits, which bounds what a small input can make us allocate.
        const long long blocks = 1LL * across * down * blocksPerMcu;
        require((blocks + 3) / 4 <= static_cast<long long>(in_.remaining()));

        // A scan of every component is the only one: its rows of MCUs are turned into pixels as they
        // come, so only one of them is kept. Otherwise the components are kept whole until the end.
        const bool onlyScan = count == static_cast<int>(components_.size());
        const int mcuHeight = count == 1 ? (scan[0].component->doubleHeight ? 16 : 8) : 8 * maxV_;
        const int keptRows = onlyScan ? mcuHeight : mcusDown_ * maxV_ * 8;
        for (int i = 0; i < count; ++i) {
            Component& component = *scan[i].component;
            component.samples.reset(new std::uint8_t[static_cast<std::size_t>(component.stride) * keptRows]);
        }

        BitReader bits{jpeg_, in_.position()};
        int restartNumber = 0;
        for (int mcuY = 0; mcuY < down; ++mcuY) {
            for (int mcuX = 0; mcuX < across; ++mcuX) {
                const int mcu = mcuY * across + mcuX;
                if (restartInterval_ > 0 && mcu > 0 && mcu % restartInterval_ == 0) {
                    bits.restart(restartNumber);
                    restartNumber = (restartNumber + 1) % 8;
                    for (int i = 0; i < count; ++i) scan[i].prediction = 0;
                }
                for (int i = 0; i < count; ++i) {
                    ScanComponent& scanned = scan[i];
                    const Component& component = *scanned.component;
                    const auto stride = static_cast<std::size_t>(component.stride);
                    const int blockWidth = component.doubleWidth ? 16 : 8;
                    const int blockHeight = component.doubleHeight ? 16 : 8;
                    for (int y = 0; y < scanned.v; ++y) {
                        for (int x = 0; x < scanned.h; ++x) {
                            const auto row = static_cast<std::size_t>((onlyScan ? 0 : mcuY * mcuHeight) + y * blockHeight);
                            const auto column = static_cast<std::size_t>((mcuX * scanned.h + x) * blockWidth);
                            decodeBlock(bits, scanned, component.samples.get() + row * stride + column, stride);
                        }
                    }
                }
            }
            if (onlyScan) appendRows(mcuY * mcuHeight, std::min((mcuY + 1) * mcuHeight, height_), mcuY * mcuHeight);
        }
        in_.moveTo(bits.finish());
        for (int i = 0; i < count; ++i) scan[i].component->decoded = true;
    }

    static void decodeBlock(BitReader& bits, ScanComponent& scanned, std::uint8_t* out, std::size_t stride)
    {
        const QuantTable& quant = *scanned.quant;
        const auto dequantise = [&](int value, int k) { return clamp16(value * quant[static_cast<std::size_t>(k)]); };
        Coefficients coefficients{};

        const int category = bits.decode(*scanned.dc);
        require(category <= kMaxDcCategory);
        // The prediction wraps at 16 bits, as libjpeg's coefficients do.
        scanned.prediction = static_cast<std::int16_t>(scanned.prediction + bits.receiveExtend(category));
        coefficients[0] = dequantise(scanned.prediction, 0);
        for (int k = 1; k < 64;) {
            const int symbol = bits.decode(*scanned.ac);
            const int run = symbol >> 4;
            const int size = symbol & 15;
            if (size == 0) {
                if (run != 15) break;  // end of block
                k += 16;               // sixteen zeros
                require(k <= 64);
                continue;
            }
            require(size <= kMaxAcCategory);
            k += run;
            require(k < 64);
            coefficients[kZigzag[static_cast<std::size_t>(k)]] = dequantise(bits.receiveExtend(size), k);
            ++k;
        }
        scanned.inverseDct(coefficients, out, stride);
    }

    ColourSpace colourSpace() const
    {
        if (components_.size() == 1) return ColourSpace::Grey;
        if (sawJfif_) return ColourSpace::YCbCr;
        if (adobeTransform_ >= 0) return adobeTransform_ == 0 ? ColourSpace::Rgb : ColourSpace::YCbCr;
        const bool namedRgb = components_[0].id == 'R' && components_[1].id == 'G' && components_[2].id == 'B';
        return namedRgb ? ColourSpace::Rgb : ColourSpace::YCbCr;
    }

    // One row of samples into pixels. The colour space is settled per row, not per pixel.
    static void convertRow(ColourSpace space, const std::array<const std::uint8_t*, 3>& rows, std::uint32_t* out,
                           int width)
    {
        switch (space) {
        case ColourSpace::Grey:
            for (int x = 0; x < width; ++x) out[x] = rows[0][x] * 0x010101u;
            return;
        case ColourSpace::Rgb:
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<std::uint32_t>(rows[0][x] << 16 | rows[1][x] << 8 | rows[2][x]);
            return;
        case ColourSpace::YCbCr:
            for (int x = 0; x < width; ++x) {
                const int luma = rows[0][x];
                const int cb = rows[1][x];
                const int cr = rows[2][x];
                const int red = clampSample(luma + kColour.crToRed[cr]);
                const int green = clampSample(luma + ((kColour.cbToGreen[cb] + kColour.crToGreen[cr]) >> kColourBits));
                const int blue = clampSample(luma + kColour.cbToBlue[cb]);
                out[x] = static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
            }
            return;
        }
    }

    // Turns rows [top, bottom) of the picture into pixels; the samples kept start at row `keptFrom`.
    void appendRows(int top, int bottom, int keptFrom)
    {
        if (picture_.pixels.empty()) {
            picture_ = Picture{width_, height_, {}};
            picture_.pixels.reserve(static_cast<std::size_t>(width_) * height_);  // filling it with zeros costs
            row_.resize(static_cast<std::size_t>(width_));
        }
        const ColourSpace space = colourSpace();
        for (int y = top; y < bottom; ++y) {
            std::array<const std::uint8_t*, 3> rows{};
            for (std::size_t c = 0; c < components_.size(); ++c)
                rows[c] = components_[c].samples.get() + static_cast<std::size_t>(y - keptFrom) * components_[c].stride;
            convertRow(space, rows, row_.data(), width_);
            picture_.pixels.insert(picture_.pixels.end(), row_.begin(), row_.end());
        }
    }

    Bytes jpeg_;
    ByteReader in_;
    std::array<QuantTable, kTableSlots> quantTables_{};
    std::array<bool, kTableSlots> quantDefined_{};
    std::array<HuffmanTable, kTableSlots> dcTables_{};
    std::array<HuffmanTable, kTableSlots> acTables_{};
    int restartInterval_ = 0;
    bool sawJfif_ = false;
    int adobeTransform_ = -1;
    int width_ = 0;
    int height_ = 0;
    int maxH_ = 1;
    int maxV_ = 1;
    int mcusAcross_ = 0;
    int mcusDown_ = 0;
    std::vector<Component> components_;
    std::vector<std::uint32_t> row_;  // one row of pixels on its way into the picture
    Picture picture_;
};

} // namespace

Picture decodeBaselineJpeg(std::span<const std::uint8_t> jpeg)
{
    return Decoder{jpeg}.decode();
}

} // namespace nimbora
