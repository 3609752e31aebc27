// Our own decoder for the JPEG pictures the launcher embeds. Decoding them through the Windows
// Imaging Component means loading COM and the imaging machinery, which costs most of the start-up
// time and several MiB of memory; the pixel work itself takes a few milliseconds.
//
// It handles Huffman-coded sequential JPEG with 8-bit samples (SOF0, and SOF1 used the same way):
// one greyscale component or three YCbCr (or Adobe RGB) components with sampling factors of 1 or 2,
// 8- or 16-bit quantisation tables, restart intervals, one or more sequential scans, and APPn/COM
// segments (skipped). Progressive, lossless, hierarchical, arithmetic-coded and 12-bit pictures are
// refused with ERROR_NOT_SUPPORTED, anything malformed with ERROR_INVALID_DATA; every read of the
// input is bounds-checked, and every loop is bounded by the size of the input or of the picture.
//
// The arithmetic follows libjpeg 9 with its default settings, on which the Windows Imaging Component
// of Wine is built: the accurate integer inverse DCT, chroma of half resolution enlarged by a 16-point
// inverse DCT, and the JFIF YCbCr to RGB conversion in 16-bit fixed point. Pictures without
// subsampled chroma come out the same as from that decoder; enlarged chroma may differ by a step now
// and then, as our 16-point transform rounds its own way.
//
// Where the time goes, for pictures like ours (4:4:4, quality 90): reading the Huffman codes takes
// some three fifths of it, the inverse DCT a quarter, the colour conversion a tenth. Each shortcut
// below gives exactly the result of the long way, so that the pixels do not depend on which one a
// block takes; and the bytes read from the input, and so the errors, are the same as before them.

#include "platform/BaselineJpegDecoder.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// Huffman codes up to this long are found with one look-up, and with them the value that follows
// when its bits fit in the same window.
constexpr int kFastBits = 10;

// Where the k-th coefficient in zigzag order lies in the 8x8 block.
constexpr std::array<std::uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The same as bits of a mask of the 64 places.
constexpr auto kZigzagBit = [] {
    std::array<std::uint64_t, 64> bits{};
    for (std::size_t k = 0; k < 64; ++k) bits[k] = std::uint64_t{1} << kZigzag[k];
    return bits;
}();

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

// The signed value that `count` bits stand for after a symbol of that size.
constexpr int extend(int bits, int count) { return bits < (1 << (count - 1)) ? bits - (1 << count) + 1 : bits; }

// What the next kFastBits bits of the data say, if they hold a whole code: its length (0 where
// the code is longer) and symbol, and where the value after it lies in the window too and is
// small, that value and its length (otherwise 0). Four bytes, to keep the tables small.
struct FastCode {
    std::uint8_t codeLength = 0;
    std::uint8_t symbol = 0;
    std::uint8_t valueLength = 0;
    std::int8_t value = 0;
};
constexpr int kMaxFastValueLength = 7;

struct HuffmanTable {
    bool defined = false;
    std::array<FastCode, 1 << kFastBits> fast{};
    std::array<int, 17> maxCode{};     // largest code of each length, -1 where there is none
    std::array<int, 17> firstIndex{};  // index in `symbols` of a code: code + firstIndex
    std::array<std::uint8_t, 256> symbols{};
};

enum class TableKind { Dc, Ac };

// Builds a table from its code counts per length and its symbols; codes are assigned in order.
void readHuffmanTable(ByteReader& in, HuffmanTable& table, TableKind kind)
{
    std::array<int, 17> counts{};
    int total = 0;
    for (int length = 1; length <= 16; ++length) total += counts[length] = in.byte();
    require(total <= 256);
    const Bytes symbols = in.take(static_cast<std::size_t>(total));

    table.defined = true;
    table.fast.fill(FastCode{});
    table.maxCode.fill(0);
    table.firstIndex.fill(0);
    table.symbols.fill(0);
    std::copy(symbols.begin(), symbols.end(), table.symbols.begin());
    int code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        table.firstIndex[length] = index - code;
        for (int n = 0; n < counts[length]; ++n, ++code, ++index) {
            require(code + 1 < (1 << length));  // codes must fit, and none may be all ones
            if (length > kFastBits) continue;
            const int symbol = table.symbols[static_cast<std::size_t>(index)];
            const int size = kind == TableKind::Ac ? symbol & 15 : symbol;
            const int shift = kFastBits - length;
            for (int window = code << shift; window < (code + 1) << shift; ++window) {
                FastCode& fast = table.fast[static_cast<std::size_t>(window)];
                fast.codeLength = static_cast<std::uint8_t>(length);
                fast.symbol = static_cast<std::uint8_t>(symbol);
                if (size == 0 || size > kMaxFastValueLength || length + size > kFastBits) continue;
                const int bits = window >> (shift - size) & ((1 << size) - 1);
                fast.valueLength = static_cast<std::uint8_t>(size);
                fast.value = static_cast<std::int8_t>(extend(bits, size));
            }
        }
        table.maxCode[length] = counts[length] > 0 ? code - 1 : -1;
        code <<= 1;
    }
}

using QuantTable = std::array<std::uint16_t, 64>;  // in zigzag order

// The eight bytes from `bytes` on, the first one highest. (Compilers make this one load.)
std::uint64_t bigEndian64(const std::uint8_t* bytes)
{
    return std::uint64_t{bytes[0]} << 56 | std::uint64_t{bytes[1]} << 48 | std::uint64_t{bytes[2]} << 40 |
           std::uint64_t{bytes[3]} << 32 | std::uint64_t{bytes[4]} << 24 | std::uint64_t{bytes[5]} << 16 |
           std::uint64_t{bytes[6]} << 8 | std::uint64_t{bytes[7]};
}

// The bytes of the entropy-coded data of a scan. Stuffed zero bytes are dropped; at a marker or
// the end of the input, zero bytes are made up for look-ahead, and counted, as taking any of their
// bits is an error.
class EntropyData {
public:
    EntropyData(Bytes data, std::size_t position) : data_(data), position_(position) {}

    // The next `count` bytes (1 to 8), the first one highest in the word, below them zeros.
    std::uint64_t take(int count);

    // The bits made up so far.
    int padding() const { return padding_; }

    // Reads the restart marker that must come next.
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
        padding_ = 0;
        atMarker_ = false;
        return position_;
    }

    // Passes over the rest of a restart interval unread: on to the marker after it, or to the end.
    void skipToMarker()
    {
        finish();
        while (position_ < data_.size()) {
            const auto* found = static_cast<const std::uint8_t*>(
                std::memchr(data_.data() + position_, 0xFF, data_.size() - position_));
            if (!found) break;
            position_ = static_cast<std::size_t>(found - data_.data());
            if (position_ + 1 < data_.size() && data_[position_ + 1] == 0x00) {
                position_ += 2;  // a stuffed 0xFF of the data
                continue;
            }
            return;  // a marker, or fill bytes before one
        }
        position_ = data_.size();
    }

private:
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

    Bytes data_;
    std::size_t position_;
    int padding_ = 0;
    bool atMarker_ = false;
};

// Not written in the class, so that compilers keep it out of line: the test before it is what
// belongs in the loops that read a block.
std::uint64_t EntropyData::take(int count)
{
    // Usually the next eight bytes hold no 0xFF, and those wanted are taken in one go, without a
    // branch that depends on how many they are. (At a marker, position_ stays on its 0xFF.)
    if (data_.size() - position_ >= 8) {
        const std::uint64_t next = bigEndian64(data_.data() + position_);
        const std::uint64_t inverted = ~next;  // 0xFF bytes become zero bytes
        const std::uint64_t zeroBytes = (inverted - 0x0101010101010101) & ~inverted & 0x8080808080808080;
        const std::uint64_t wanted = ~std::uint64_t{0} << (64 - 8 * count);
        if ((zeroBytes & wanted) == 0) {  // may see a zero byte that is not one, which is harmless
            position_ += static_cast<std::size_t>(count);
            return next & wanted;
        }
    }
    std::uint64_t bytes = 0;
    for (int i = 0; i < count; ++i) bytes |= nextByte() << (56 - 8 * i);
    return bytes;
}

// The entropy-coded data read bit by bit. Taking made-up bits is found out with overran() after
// each block: decoding them until then does no harm, and it saves a test on every code.
//
// The buffer is filled up before every code and every value whose bits are read, whenever fewer
// than 32 bits are left, with as many bytes as fit. Where the data ends, and so whether a marker
// follows at the right place, depends on when it is filled, so a faster way of reading must fill
// it at those same moments.
//
// It is small and copied into the loop that reads a block, where it can live in registers. The
// next bit is the highest of the buffer, so that looking up a code takes a constant shift.
class BitReader {
public:
    explicit BitReader(EntropyData& data) : data_(&data) {}

    void fill()
    {
        if (count_ < 32) {
            const int bytes = (64 - count_) / 8;
            buffer_ |= data_->take(bytes) >> count_;
            count_ += 8 * bytes;
        }
    }

    // What the next kFastBits bits say; fill() must have been called since the last skip.
    const FastCode& lookUp(const HuffmanTable& table) const
    {
        return table.fast[static_cast<std::size_t>(buffer_ >> (64 - kFastBits))];
    }

    void skip(int bits)
    {
        buffer_ <<= bits;
        count_ -= bits;
    }

    // Skips a code and the value after it, filling up in between if the buffer runs low there.
    void skip(int codeLength, int valueLength)
    {
        if (count_ - codeLength >= 32) {
            skip(codeLength + valueLength);
        } else {
            skip(codeLength);
            fill();
            skip(valueLength);
        }
    }

    // The symbol of the next code, which is longer than kFastBits.
    int decodeLong(const HuffmanTable& table)
    {
        const auto window = static_cast<unsigned>(buffer_ >> 48);
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const int code = static_cast<int>(window >> (16 - length));
            if (code <= table.maxCode[length]) {
                skip(length);
                return table.symbols[static_cast<std::size_t>(code + table.firstIndex[length])];
            }
        }
        fail(ERROR_INVALID_DATA);  // no such code
    }

    // The signed value that the next `count` bits stand for.
    int receiveExtend(int count)
    {
        if (count == 0) return 0;
        fill();
        const auto bits = static_cast<int>(buffer_ >> (64 - count));
        skip(count);
        return extend(bits, count);
    }

    // Whether made-up bits have been taken.
    bool overran() const { return count_ < data_->padding(); }

    // Drops the rest of the current byte and reads the restart marker that must follow.
    void restart(int number)
    {
        empty();
        data_->restart(number);
    }

    // Drops the rest of the restart interval, unread, up to the marker after it.
    void skipInterval()
    {
        empty();
        data_->skipToMarker();
    }

    // Ends the entropy-coded data; returns where the marker after it starts.
    std::size_t finish()
    {
        empty();
        return data_->finish();
    }

private:
    void empty()
    {
        buffer_ = 0;
        count_ = 0;
    }

    EntropyData* data_;
    // The highest count_ bits are unread, the lowest data_->padding() of those made up, and the bits
    // below them zero. After a block that overran, count_ is below data_->padding(), and stays so.
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

// The coefficients of one block, dequantised, in natural order. Each is kept within 16 bits, as
// libjpeg's are: valid pictures never come near that, and it bounds every sum of the transform.
struct Block {
    std::array<std::int16_t, 64> coefficients;
    std::uint64_t present;  // bit n set where coefficient n was coded; all others are zero
};

std::int16_t clamp16(std::int32_t value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }

// ---------------------------------------------------------------------------------------------
// The inverse DCT: libjpeg's accurate integer algorithm (Loeffler, Ligtenberg and Moschytz) in
// 13-bit fixed point, columns first, with two extra bits of precision kept in between.
//
// A block of a component that has half the resolution of the picture across or down is enlarged to
// 16 samples that way in the transform itself, taking its 8 frequencies as the lowest of 16, as
// libjpeg 9 does by default (and so the Windows Imaging Component of Wine, which is built on it).
//
// Most blocks of a picture have coefficients in their first few rows and columns only; the
// transform of those leaves the zeros out, which changes no sum.

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int kFinalBits = kConstBits + kPass1Bits + 3;

constexpr std::int32_t fix(double value) { return static_cast<std::int32_t>(value * (1 << kConstBits) + 0.5); }

template <typename Sum>
constexpr Sum descale(Sum value, int bits)
{
    return (value + (Sum{1} << (bits - 1))) >> bits;
}

// The values between the two passes are kept within 16 bits too, which keeps every sum of inverse8
// within 32 bits, whatever the input. Only damaged pictures come near that limit.
template <typename Sum>
std::int32_t clampBetweenPasses(Sum value)
{
    if (value < -32768 || value > 32767) [[unlikely]] return value < 0 ? -32768 : 32767;
    return static_cast<std::int32_t>(value);
}

template <typename Sum>
std::uint8_t finalSample(Sum value)
{
    return static_cast<std::uint8_t>(std::clamp<Sum>(descale(value, kFinalBits) + 128, 0, 255));
}

// Every output of inverse8 has its first input times 2^kConstBits in it once, so a constant added
// there is added to every output: the rounding of the descaling after a pass, and after the second
// pass the level shift of 128 too. The sums stay below 2^31 with that. A flat block or row, which
// takes no transform, adds the same.
constexpr std::int32_t kFirstPassBias = 1 << (kConstBits - kPass1Bits - 1);
constexpr std::int32_t kSecondPassBias = (1 << (kFinalBits - 1)) + (128 << kFinalBits);

// Samples for every 32-bit output of the second pass with its bias: the output shifted down by
// kFinalBits, clamped to 0..255, looked up by the top 32 - kFinalBits bits of the output as they
// are (so a negative output comes after the positive ones). Clamping each sample by comparison
// costs more than the rest of its work. Made once, when first needed: 16 KiB that the program file
// does not have to carry.
class SampleLimit {
public:
    static const SampleLimit& get()
    {
        static const auto limit = std::make_unique<const SampleLimit>();
        return *limit;
    }

    SampleLimit()
    {
        for (int i = 0; i < kSize; ++i)
            samples_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(i < kSize / 2 ? i : i - kSize, 0, 255));
    }

    std::uint8_t operator()(std::int32_t value) const { return samples_[static_cast<std::uint32_t>(value) >> kFinalBits]; }

private:
    static constexpr int kSize = 1 << (32 - kFinalBits);

    std::array<std::uint8_t, kSize> samples_;
};

// The 8-point inverse transform of in[0], in[step], ... in[7 * step], scaled up by 2^kConstBits,
// of which only the first `Inputs` can be other than zero, with `bias` added to every output. Each
// output goes to output(index, value): every caller has a transform of its own, made in place.
template <int Inputs, typename Input, typename Output>
void inverse8(const Input* in, int step, std::int32_t bias, Output output)
{
    const auto at = [&](int index) -> std::int32_t { return index < Inputs ? in[index * step] : 0; };
    // The even inputs: 0, 2, 4 and 6.
    const std::int32_t rotation = (at(2) + at(6)) * fix(0.541196100);
    const std::int32_t even2 = rotation + at(6) * -fix(1.847759065);
    const std::int32_t even3 = rotation + at(2) * fix(0.765366865);
    const std::int32_t even0 = (at(0) + at(4)) * (1 << kConstBits) + bias;
    const std::int32_t even1 = (at(0) - at(4)) * (1 << kConstBits) + bias;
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

    output(0, sum0 + odd3);
    output(1, sum1 + odd2);
    output(2, sum2 + odd1);
    output(3, sum3 + odd0);
    output(4, sum3 - odd0);
    output(5, sum2 - odd1);
    output(6, sum1 - odd2);
    output(7, sum0 - odd3);
}

// A block at the resolution of the picture, 8 x 8 samples, whose coefficients all lie in its first
// Rows rows and Columns columns. Each size of that corner has a transform of its own, with no
// decisions inside: a decision per column or row that depends on the picture goes wrong often
// enough to cost more than the work it saves.
//
// Leaves the block's coefficients zero, as the next block expects them, clearing only that corner.
template <int Rows, int Columns>
void inverseDct8x8(Block& block, std::uint8_t* out, std::size_t stride)
{
    const SampleLimit& limit = SampleLimit::get();
    std::int16_t* coefficients = block.coefficients.data();
    std::array<std::int32_t, 64> work;
    const auto secondPassRow = [&](const std::int32_t* in, std::uint8_t* to) {
        if constexpr (Columns == 1) {
            std::fill_n(to, 8, limit(in[0] * (1 << kConstBits) + kSecondPassBias));
        } else {
            inverse8<Columns>(in, 1, kSecondPassBias, [&](int x, std::int32_t value) { to[x] = limit(value); });
        }
    };
    if constexpr (Rows == 1) {
        // Every column is flat, and so every row the same.
        for (int column = 0; column < Columns; ++column)
            work[static_cast<std::size_t>(column)] = clampBetweenPasses(coefficients[column] * (1 << kPass1Bits));
        secondPassRow(work.data(), out);
        for (int row = 1; row < 8; ++row) std::copy_n(out, 8, out + row * stride);
    } else {
        for (int column = 0; column < Columns; ++column) {
            std::int32_t* to = work.data() + column;
            inverse8<Rows>(coefficients + column, 8, kFirstPassBias, [&](int row, std::int32_t value) {
                to[row * 8] = clampBetweenPasses(value >> (kConstBits - kPass1Bits));
            });
        }
        for (int row = 0; row < 8; ++row) secondPassRow(work.data() + row * 8, out + row * stride);
    }
    for (int row = 0; row < Rows; ++row) std::fill_n(coefficients + row * 8, Columns, 0);
}

using InverseDct = void (*)(Block&, std::uint8_t*, std::size_t);

// The transforms for each size of the corner that holds the coefficients: 1, 2, 4 or 8 rows, and as
// many columns.
template <int Rows>
constexpr std::array<InverseDct, 4> kTransformsWithRows = {inverseDct8x8<Rows, 1>, inverseDct8x8<Rows, 2>,
                                                           inverseDct8x8<Rows, 4>, inverseDct8x8<Rows, 8>};
constexpr std::array<std::array<InverseDct, 4>, 4> kTransforms = {kTransformsWithRows<1>, kTransformsWithRows<2>,
                                                                  kTransformsWithRows<4>, kTransformsWithRows<8>};
// Which of those covers a last row or column.
constexpr std::array<std::uint8_t, 8> kCornerSize = {0, 1, 2, 2, 3, 3, 3, 3};

void inverseDctFullSize(Block& block, std::uint8_t* out, std::size_t stride)
{
    const std::uint64_t present = block.present;
    // The columns that have coefficients, folded into one byte.
    std::uint64_t columns = present | present >> 32;
    columns |= columns >> 16;
    columns |= columns >> 8;
    const int lastColumn = std::bit_width(static_cast<unsigned>(columns & 0xFF)) - 1;
    const int lastRow = (std::bit_width(present) - 1) / 8;
    kTransforms[kCornerSize[static_cast<std::size_t>(lastRow)]][kCornerSize[static_cast<std::size_t>(lastColumn)]](block, out, stride);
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
template <typename Input>
std::array<std::int64_t, 16> inverse16(const Input* in, int step)
{
    std::array<std::int64_t, 16> out{};
    for (int x = 0; x < 16; ++x)
        for (int u = 0; u < 8; ++u) out[x] += std::int64_t{in[u * step]} * kInverse16[x][u];
    return out;
}

template <int Points, typename Input>
auto inverse1d(const Input* in, int step)
{
    if constexpr (Points == 8) {
        std::array<std::int32_t, 8> out;
        inverse8<8>(in, step, 0, [&](int x, std::int32_t value) { out[static_cast<std::size_t>(x)] = value; });
        return out;
    } else {
        return inverse16(in, step);
    }
}

// A block of a component with half the resolution of the picture across or down, or both: Width x
// Height samples. Such components are rare, so this is the plain way, skipping zeros only where a
// column or row of the first pass holds nothing but its first value.
template <int Width, int Height>
void inverseDctEnlarged(Block& block, std::uint8_t* out, std::size_t stride)
{
    std::array<std::int32_t, 8 * Height> work;
    for (int column = 0; column < 8; ++column) {
        const std::int16_t* in = &block.coefficients[static_cast<std::size_t>(column)];
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            const std::int32_t flat = clampBetweenPasses(in[0] * (1 << kPass1Bits));
            for (int row = 0; row < Height; ++row) work[static_cast<std::size_t>(row * 8 + column)] = flat;
            continue;
        }
        const auto values = inverse1d<Height>(in, 8);
        for (int row = 0; row < Height; ++row)
            work[static_cast<std::size_t>(row * 8 + column)] =
                clampBetweenPasses(descale(values[static_cast<std::size_t>(row)], kConstBits - kPass1Bits));
    }
    for (int row = 0; row < Height; ++row, out += stride) {
        const std::int32_t* in = &work[static_cast<std::size_t>(row * 8)];
        if ((in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]) == 0) {
            std::fill_n(out, Width, finalSample(in[0] * (1 << kConstBits)));
            continue;
        }
        const auto values = inverse1d<Width>(in, 1);
        for (int x = 0; x < Width; ++x) out[x] = finalSample(values[static_cast<std::size_t>(x)]);
    }
    block.coefficients = {};
}

InverseDct inverseDctFor(bool doubleWidth, bool doubleHeight)
{
    if (doubleWidth) return doubleHeight ? inverseDctEnlarged<16, 16> : inverseDctEnlarged<16, 8>;
    return doubleHeight ? inverseDctEnlarged<8, 16> : inverseDctFullSize;
}

// ---------------------------------------------------------------------------------------------
// YCbCr to RGB as JFIF defines it, in 16-bit fixed point with libjpeg's rounding. The green
// weights are the exact ratios of the luma weights, as libjpeg 9 has them.

constexpr int kColourBits = 16;
// Sums of luma and a chroma term lie within [-kLimitOffset, 255 + kLimitOffset).
constexpr int kLimitOffset = 256;

// The chroma terms, each with an offset that makes it positive, so that the sums index the
// clamping tables below as they are: red and blue with kLimitOffset, green (scaled up by
// 2^kColourBits) with kLimitOffset shared between its two terms and the rounding half.
struct ColourTables {
    std::array<std::uint32_t, 256> crToRed{};
    std::array<std::uint32_t, 256> cbToBlue{};
    std::array<std::uint32_t, 256> crToGreen{};
    std::array<std::uint32_t, 256> cbToGreen{};
};

constexpr ColourTables makeColourTables()
{
    constexpr auto fixed = [](double value) { return static_cast<int>(value * (1 << kColourBits) + 0.5); };
    constexpr int half = 1 << (kColourBits - 1);
    constexpr int greenOffset = (kLimitOffset / 2) << kColourBits;
    ColourTables tables;
    for (int i = 0; i < 256; ++i) {
        const int chroma = i - 128;
        tables.crToRed[i] = static_cast<std::uint32_t>(((fixed(1.40200) * chroma + half) >> kColourBits) + kLimitOffset);
        tables.cbToBlue[i] = static_cast<std::uint32_t>(((fixed(1.77200) * chroma + half) >> kColourBits) + kLimitOffset);
        tables.crToGreen[i] = static_cast<std::uint32_t>(-fixed(0.299 * 1.40200 / 0.587) * chroma + greenOffset);
        tables.cbToGreen[i] = static_cast<std::uint32_t>(-fixed(0.114 * 1.77200 / 0.587) * chroma + half + greenOffset);
    }
    return tables;
}

constexpr ColourTables kColour = makeColourTables();

// Red, green and blue clamped to 0..255 and put in their places in a pixel, from -kLimitOffset
// on. Made once, when first needed, like SampleLimit.
class ChannelLimits {
public:
    static const ChannelLimits& get()
    {
        static const auto limits = std::make_unique<const ChannelLimits>();
        return *limits;
    }

    std::array<std::uint32_t, 256 + 2 * kLimitOffset> red;
    std::array<std::uint32_t, 256 + 2 * kLimitOffset> green;
    std::array<std::uint32_t, 256 + 2 * kLimitOffset> blue;

    ChannelLimits()
    {
        for (std::size_t i = 0; i < blue.size(); ++i) {
            const auto value = static_cast<std::uint32_t>(std::clamp(static_cast<int>(i) - kLimitOffset, 0, 255));
            red[i] = value << 16;
            green[i] = value << 8;
            blue[i] = value;
        }
    }
};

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
    Decoder(Bytes jpeg, PictureRowSink& sink) : jpeg_(jpeg), in_(jpeg), sink_(sink) {}

    void decode()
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
        if (!begun_) handOverRows(0, height_, 0);  // after several scans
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
            if (kind == 0) readHuffmanTable(in, tables_->dc[static_cast<std::size_t>(slot)], TableKind::Dc);
            else readHuffmanTable(in, tables_->ac[static_cast<std::size_t>(slot)], TableKind::Ac);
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

    struct Scan {
        std::array<ScanComponent, 3> components;
        int count;
        int across;  // MCUs
        int down;
        int mcuHeight;  // rows of samples
        bool onlyScan;  // of every component
    };

    // Whether AC values, at most 10 bits, times these quantisers may need more than 16 bits.
    static bool needsClamping(const QuantTable& quant)
    {
        return std::any_of(quant.begin() + 1, quant.end(), [](int value) { return value > 32; });
    }

    void decodeScan(ByteReader& in)
    {
        require(!components_.empty());
        const int count = in.byte();
        require(count >= 1 && count <= static_cast<int>(components_.size()));
        Scan scan{};
        scan.count = count;
        int blocksPerMcu = 0;
        bool clamped = false;
        for (int i = 0; i < count; ++i) {
            const int id = in.byte();
            const int tables = in.byte();
            const auto found = std::find_if(components_.begin(), components_.end(),
                                            [&](const Component& component) { return component.id == id; });
            require(found != components_.end() && !found->decoded);
            for (int j = 0; j < i; ++j) require(scan.components[j].component != &*found);
            const int dc = tables >> 4;
            const int ac = tables & 15;
            require(dc < kTableSlots && ac < kTableSlots && tables_->dc[static_cast<std::size_t>(dc)].defined &&
                    tables_->ac[static_cast<std::size_t>(ac)].defined && quantDefined_[found->quantTable]);
            // A scan of one component goes through its blocks one at a time, left to right.
            const int h = count == 1 ? 1 : found->h;
            const int v = count == 1 ? 1 : found->v;
            const QuantTable& quant = quantTables_[found->quantTable];
            scan.components[i] = {&*found, &tables_->dc[static_cast<std::size_t>(dc)], &tables_->ac[static_cast<std::size_t>(ac)],
                                  &quant, inverseDctFor(found->doubleWidth, found->doubleHeight), h, v, 0};
            blocksPerMcu += h * v;
            clamped = clamped || needsClamping(quant);
        }
        const int spectralStart = in.byte();
        const int spectralEnd = in.byte();
        const int approximation = in.byte();
        require(in.atEnd() && spectralStart == 0 && spectralEnd == 63 && approximation == 0);
        require(blocksPerMcu <= kMaxBlocksPerMcu);

        const Component& first = *scan.components[0].component;
        scan.across = count == 1 ? ceilDiv(first.width, 8) : mcusAcross_;
        scan.down = count == 1 ? ceilDiv(first.height, 8) : mcusDown_;
        // Every block takes at least two bits, which bounds what a small input can make us allocate.
        const long long blocks = 1LL * scan.across * scan.down * blocksPerMcu;
        require((blocks + 3) / 4 <= static_cast<long long>(in_.remaining()));

        // A scan of every component is the only one: its rows of MCUs are turned into pixels as they
        // come, so only one of them is kept. Otherwise the components are kept whole until the end.
        scan.onlyScan = count == static_cast<int>(components_.size());
        scan.mcuHeight = count == 1 ? (first.doubleHeight ? 16 : 8) : 8 * maxV_;
        const int keptRows = scan.onlyScan ? scan.mcuHeight : mcusDown_ * maxV_ * 8;
        for (int i = 0; i < count; ++i) {
            Component& component = *scan.components[i].component;
            component.samples = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(component.stride) * keptRows);
        }

        if (scan.onlyScan) {
            beginPicture();
            noteUsedMcus(scan);
        }
        EntropyData data{jpeg_, in_.position()};
        in_.moveTo(clamped ? decodeMcus<true>(scan, data) : decodeMcus<false>(scan, data));
        for (int i = 0; i < count; ++i) scan.components[i].component->decoded = true;
    }

    // Where the sink uses only parts of the picture, which MCUs of the only scan make pixels there.
    void noteUsedMcus(const Scan& scan)
    {
        usedMcus_.clear();
        const std::vector<PictureArea>* areas = sink_.usedAreas();
        if (!areas) return;
        mcuWidth_ = scan.count == 1 ? 8 : 8 * maxH_;
        mcuHeight_ = scan.mcuHeight;
        usedMcus_.assign(static_cast<std::size_t>(scan.across) * static_cast<std::size_t>(scan.down), 0);
        for (const PictureArea& area : *areas) {
            const PictureArea inside = area.inside(width_, height_);
            if (inside.empty()) continue;
            for (int mcuY = inside.top / mcuHeight_; mcuY <= (inside.bottom - 1) / mcuHeight_; ++mcuY)
                for (int mcuX = inside.left / mcuWidth_; mcuX <= (inside.right - 1) / mcuWidth_; ++mcuX)
                    usedMcus_[static_cast<std::size_t>(mcuY) * scan.across + mcuX] = 1;
        }
        mcusPerRow_ = scan.across;
    }

    bool mcuUsed(int mcu) const { return usedMcus_.empty() || usedMcus_[static_cast<std::size_t>(mcu)]; }

    // Whether any of MCUs [first, end) makes a pixel in use.
    bool anyMcuUsed(int first, int end) const
    {
        if (usedMcus_.empty()) return true;
        const auto last = std::min(static_cast<std::size_t>(end), usedMcus_.size());
        return std::any_of(usedMcus_.begin() + first, usedMcus_.begin() + static_cast<std::ptrdiff_t>(last),
                           [](std::uint8_t used) { return used != 0; });
    }

    // Decodes the MCUs of a scan; returns where the marker after them starts. A restart interval
    // whose pixels are all unused is passed over unread; a block whose pixels are all unused is read
    // but not transformed.
    template <bool Clamped>
    std::size_t decodeMcus(Scan& scan, EntropyData& data)
    {
        BitReader bits{data};  // in registers, as long as no function but these sees it
        int restartNumber = 0;
        bool skipping = false;  // through an interval that no pixel in use needs
        Block block{};  // each transform leaves it zero again
        for (int mcuY = 0; mcuY < scan.down; ++mcuY) {
            for (int mcuX = 0; mcuX < scan.across; ++mcuX) {
                const int mcu = mcuY * scan.across + mcuX;
                if (restartInterval_ > 0 && mcu % restartInterval_ == 0) {
                    if (mcu > 0) {
                        bits.restart(restartNumber);
                        restartNumber = (restartNumber + 1) % 8;
                        for (int i = 0; i < scan.count; ++i) scan.components[i].prediction = 0;
                    }
                    skipping = !anyMcuUsed(mcu, mcu + restartInterval_);
                    if (skipping) bits.skipInterval();
                }
                if (skipping) continue;
                const bool used = mcuUsed(mcu);
                for (int i = 0; i < scan.count; ++i) {
                    ScanComponent& scanned = scan.components[i];
                    const Component& component = *scanned.component;
                    const auto stride = static_cast<std::size_t>(component.stride);
                    const int blockWidth = component.doubleWidth ? 16 : 8;
                    const int blockHeight = component.doubleHeight ? 16 : 8;
                    for (int y = 0; y < scanned.v; ++y) {
                        for (int x = 0; x < scanned.h; ++x) {
                            const auto row = static_cast<std::size_t>((scan.onlyScan ? 0 : mcuY * scan.mcuHeight) + y * blockHeight);
                            const auto column = static_cast<std::size_t>((mcuX * scanned.h + x) * blockWidth);
                            decodeBlock<Clamped>(bits, scanned, block);
                            if (used) scanned.inverseDct(block, component.samples.get() + row * stride + column, stride);
                            else block.coefficients = {};
                        }
                    }
                }
            }
            if (scan.onlyScan)
                handOverRows(mcuY * scan.mcuHeight, std::min((mcuY + 1) * scan.mcuHeight, height_), mcuY * scan.mcuHeight);
        }
        return bits.finish();
    }

    // Reads the next block of a component into `block`, which is all zero. Coefficients are
    // dequantised within 16 bits; a small value times a small quantiser stays within them anyway,
    // which saves the clamping of every AC coefficient of most pictures (Clamped false, where all
    // of the scan's quantisers are at most 32).
    template <bool Clamped>
    static void decodeBlock(BitReader& bits, ScanComponent& scanned, Block& block)
    {
        const QuantTable& quant = *scanned.quant;
        bits.fill();
        const FastCode& dcCode = bits.lookUp(*scanned.dc);
        int difference = 0;
        if (dcCode.valueLength != 0) {
            bits.skip(dcCode.codeLength, dcCode.valueLength);
            difference = dcCode.value;
        } else {
            int category = 0;
            if (dcCode.codeLength != 0) {
                bits.skip(dcCode.codeLength);
                category = dcCode.symbol;
            } else {
                category = bits.decodeLong(*scanned.dc);
            }
            require(category <= kMaxDcCategory);
            difference = bits.receiveExtend(category);
        }
        // The prediction wraps at 16 bits, as libjpeg's coefficients do.
        scanned.prediction = static_cast<std::int16_t>(scanned.prediction + difference);
        block.coefficients[0] = clamp16(scanned.prediction * quant[0]);
        std::uint64_t present = 1;

        const HuffmanTable& ac = *scanned.ac;
        for (int k = 1; k < 64;) {
            bits.fill();
            const FastCode& code = bits.lookUp(ac);
            int value = 0;
            if (code.valueLength != 0) {  // the most common case: a short code and a small value
                bits.skip(code.codeLength, code.valueLength);
                k += code.symbol >> 4;
                require(k < 64);
                value = code.value;
            } else {
                int symbol = 0;
                if (code.codeLength != 0) {
                    bits.skip(code.codeLength);
                    symbol = code.symbol;
                } else {
                    symbol = bits.decodeLong(ac);
                }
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
                value = bits.receiveExtend(size);
            }
            const auto at = static_cast<std::size_t>(kZigzag[static_cast<std::size_t>(k)]);
            const int dequantised = value * quant[static_cast<std::size_t>(k)];
            block.coefficients[at] = Clamped ? clamp16(dequantised) : static_cast<std::int16_t>(dequantised);
            present |= kZigzagBit[static_cast<std::size_t>(k)];
            ++k;
        }
        require(!bits.overran());  // the data ended inside the block
        block.present = present;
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
        case ColourSpace::YCbCr: {
            const std::uint8_t* luma = rows[0];
            const std::uint8_t* cb = rows[1];
            const std::uint8_t* cr = rows[2];
            const ChannelLimits& limits = ChannelLimits::get();
            for (int x = 0; x < width; ++x) {
                const std::uint32_t y = luma[x];
                const std::uint32_t green = (kColour.cbToGreen[cb[x]] + kColour.crToGreen[cr[x]]) >> kColourBits;
                out[x] = limits.red[y + kColour.crToRed[cr[x]]] | limits.green[y + green] | limits.blue[y + kColour.cbToBlue[cb[x]]];
            }
            return;
        }
        }
    }

    // Turns rows [top, bottom) of the picture into pixels and hands them over, one at a time, which
    // keeps what the decoder touches small; the samples kept start at row `keptFrom`.
    void handOverRows(int top, int bottom, int keptFrom)
    {
        beginPicture();
        const ColourSpace space = colourSpace();
        for (int y = top; y < bottom; ++y) {
            std::array<const std::uint8_t*, 3> rows{};
            for (std::size_t c = 0; c < components_.size(); ++c)
                rows[c] = components_[c].samples.get() + static_cast<std::size_t>(y - keptFrom) * components_[c].stride;
            forEachUsedRun(y, [&](int left, int right) {
                std::array<const std::uint8_t*, 3> from{};
                for (std::size_t c = 0; c < components_.size(); ++c) from[c] = rows[c] + left;
                convertRow(space, from, pixels_.data() + left, right - left);
            });
            sink_.rows(y, 1, pixels_.data(), static_cast<std::size_t>(width_));
        }
    }

    void beginPicture()
    {
        if (begun_) return;
        sink_.begin(width_, height_);
        begun_ = true;
        pixels_.resize(static_cast<std::size_t>(width_));
    }

    // Calls `convert(left, right)` for each run of columns of row y that MCUs in use made.
    template <typename Convert>
    void forEachUsedRun(int y, Convert convert) const
    {
        if (usedMcus_.empty()) {
            convert(0, width_);
            return;
        }
        const std::uint8_t* used = usedMcus_.data() + static_cast<std::size_t>(y / mcuHeight_) * mcusPerRow_;
        for (int mcuX = 0; mcuX < mcusPerRow_;) {
            if (!used[mcuX]) {
                ++mcuX;
                continue;
            }
            const int first = mcuX;
            while (mcuX < mcusPerRow_ && used[mcuX]) ++mcuX;
            convert(first * mcuWidth_, std::min(mcuX * mcuWidth_, width_));
        }
    }

    struct HuffmanTables {
        std::array<HuffmanTable, kTableSlots> dc;
        std::array<HuffmanTable, kTableSlots> ac;
    };

    Bytes jpeg_;
    ByteReader in_;
    PictureRowSink& sink_;
    std::array<QuantTable, kTableSlots> quantTables_{};
    std::array<bool, kTableSlots> quantDefined_{};
    std::unique_ptr<HuffmanTables> tables_ = std::make_unique<HuffmanTables>();  // too large for the stack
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
    bool begun_ = false;                 // whether the sink has been told the size
    std::vector<std::uint32_t> pixels_;  // a row of pixels on its way to the sink
    // Where the sink uses only parts of the picture: for each MCU of the only scan, whether it makes
    // a pixel there. Empty: all are used.
    std::vector<std::uint8_t> usedMcus_;
    int mcusPerRow_ = 0;
    int mcuWidth_ = 8;  // pixels
    int mcuHeight_ = 8;
};

} // namespace

void decodeBaselineJpeg(std::span<const std::uint8_t> jpeg, PictureRowSink& sink) { Decoder{jpeg, sink}.decode(); }

Picture decodeBaselineJpeg(std::span<const std::uint8_t> jpeg)
{
    PictureCollector collector;
    decodeBaselineJpeg(jpeg, collector);
    return collector.take();
}

} // namespace nimbora
