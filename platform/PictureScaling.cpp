#include "platform/PictureScaling.h"

#include "platform/SystemError.h"

#include <algorithm>

namespace nimbora {
namespace {

[[noreturn]] void fail(DWORD code) { throw makePlatformError(code, Operation::DecodePicture, L"", L""); }

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Lengths up to this keep every sum well inside 64 bits.
constexpr long long MaxLength = 1 << 20;

} // namespace

ScaledPicture::Covers ScaledPicture::coversAlong(int originalLength, int newLength, const Sampling& sampling)
{
    // New pixel i spans [first + i * step, first + (i + 1) * step) and original pixel j spans
    // [j * unit, (j + 1) * unit), both in 1/unit parts of an original pixel.
    Covers result;
    result.first.reserve(static_cast<std::size_t>(newLength) + 1);
    const long long originalEnd = originalLength * sampling.unit;
    for (long long i = 0; i < newLength; ++i) {
        result.first.push_back(static_cast<int>(result.covers.size()));
        const long long begin = std::max(sampling.first + i * sampling.step, 0LL);
        const long long end = std::min(sampling.first + (i + 1) * sampling.step, originalEnd);
        std::uint64_t total = 0;
        for (long long j = begin / sampling.unit; j * sampling.unit < end; ++j) {
            const long long overlap = std::min(end, (j + 1) * sampling.unit) - std::max(begin, j * sampling.unit);
            result.covers.push_back({static_cast<int>(j), static_cast<std::uint32_t>(overlap)});
            total += static_cast<std::uint64_t>(overlap);
        }
        if (total == 0) {
            // Wholly beyond the original's edge: it shows the pixel at that edge.
            const long long nearest = sampling.first + i * sampling.step < 0 ? 0 : originalLength - 1;
            result.covers.push_back({static_cast<int>(nearest), 1});
            total = 1;
        }
        result.total.push_back(total);
    }
    result.first.push_back(static_cast<int>(result.covers.size()));
    return result;
}

ScaledPicture::ScaledPicture(const Resampling& resampling) : resampling_(resampling)
{
    const bool sensible = resampling.width >= 1 && resampling.height >= 1 && resampling.width <= MaxLength &&
                          resampling.height <= MaxLength;
    const auto sensibleAxis = [](const Sampling& axis) {
        return axis.step >= 1 && axis.unit >= 1 && axis.step <= MaxLength && axis.unit <= MaxLength &&
               axis.first > -MaxLength * MaxLength && axis.first < MaxLength * MaxLength;
    };
    if (!sensible || !sensibleAxis(resampling.across) || !sensibleAxis(resampling.down)) fail(ERROR_INVALID_PARAMETER);
    target_.width = resampling.width;
    target_.height = resampling.height;
}

void ScaledPicture::begin(int width, int height)
{
    if (width < 1 || height < 1 || width > MaxLength || height > MaxLength) fail(ERROR_NOT_SUPPORTED);
    originalHeight_ = height;
    columns_ = coversAlong(width, target_.width, resampling_.across);
    rowCovers_ = coversAlong(height, target_.height, resampling_.down);

    // Each original row adds to a run of consecutive new rows; the longest run decides how many
    // new rows are summed at once.
    firstNewRowOf_.assign(static_cast<std::size_t>(height), target_.height);
    ringRows_ = 1;
    for (int row = 0; row < target_.height; ++row) {
        const int end = rowCovers_.first[static_cast<std::size_t>(row) + 1];
        for (int cover = rowCovers_.first[static_cast<std::size_t>(row)]; cover < end; ++cover) {
            int& firstNew = firstNewRowOf_[static_cast<std::size_t>(rowCovers_.covers[static_cast<std::size_t>(cover)].pixel)];
            firstNew = std::min(firstNew, row);
            ringRows_ = std::max(ringRows_, row - firstNew + 1);
        }
    }
    const std::size_t rowValues = static_cast<std::size_t>(target_.width) * 3;
    rowSums_.assign(rowValues, 0);
    pending_.assign(rowValues * static_cast<std::size_t>(ringRows_), 0);
    target_.pixels.assign(static_cast<std::size_t>(target_.width) * static_cast<std::size_t>(target_.height), 0);
}

void ScaledPicture::rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride)
{
    if (firstRow != rowsSeen_ || rowCount < 0 || firstRow + rowCount > originalHeight_) fail(ERROR_INVALID_DATA);
    for (int row = 0; row < rowCount; ++row) addRow(firstRow + row, pixels + static_cast<std::size_t>(row) * stride);
    rowsSeen_ += rowCount;
}

std::uint64_t* ScaledPicture::pendingRow(int newRow)
{
    return pending_.data() + static_cast<std::size_t>(newRow % ringRows_) * static_cast<std::size_t>(target_.width) * 3;
}

void ScaledPicture::addRow(int originalRow, const std::uint32_t* pixels)
{
    // Across: the row at the new width.
    std::uint64_t* sums = rowSums_.data();
    for (int column = 0; column < target_.width; ++column, sums += 3) {
        std::uint64_t red = 0, green = 0, blue = 0;
        const int end = columns_.first[static_cast<std::size_t>(column) + 1];
        for (int cover = columns_.first[static_cast<std::size_t>(column)]; cover < end; ++cover) {
            const Cover& c = columns_.covers[static_cast<std::size_t>(cover)];
            const std::uint32_t pixel = pixels[c.pixel];
            red += static_cast<std::uint64_t>(c.weight) * channel(pixel, 16);
            green += static_cast<std::uint64_t>(c.weight) * channel(pixel, 8);
            blue += static_cast<std::uint64_t>(c.weight) * channel(pixel, 0);
        }
        sums[0] = red;
        sums[1] = green;
        sums[2] = blue;
    }

    // Down: into each new row that this row falls in, with the share of it that falls there.
    for (int newRow = firstNewRowOf_[static_cast<std::size_t>(originalRow)]; newRow < target_.height; ++newRow) {
        const int end = rowCovers_.first[static_cast<std::size_t>(newRow) + 1];
        std::uint64_t weight = 0;
        for (int cover = rowCovers_.first[static_cast<std::size_t>(newRow)]; cover < end; ++cover) {
            const Cover& c = rowCovers_.covers[static_cast<std::size_t>(cover)];
            if (c.pixel == originalRow) weight = c.weight;
        }
        if (weight == 0) break;
        std::uint64_t* target = pendingRow(newRow);
        for (std::size_t value = 0; value < rowSums_.size(); ++value) target[value] += weight * rowSums_[value];
    }
    finishRowsUpTo(originalRow);
}

// A new row is finished once the last original row it covers has been added.
void ScaledPicture::finishRowsUpTo(int originalRow)
{
    while (nextNewRow_ < target_.height) {
        const int lastCover = rowCovers_.first[static_cast<std::size_t>(nextNewRow_) + 1] - 1;
        if (rowCovers_.covers[static_cast<std::size_t>(lastCover)].pixel > originalRow) return;
        std::uint64_t* sums = pendingRow(nextNewRow_);
        std::uint32_t* out = target_.pixels.data() + static_cast<std::size_t>(nextNewRow_) * target_.width;
        const std::uint64_t rowTotal = rowCovers_.total[static_cast<std::size_t>(nextNewRow_)];
        for (int column = 0; column < target_.width; ++column, sums += 3) {
            const std::uint64_t area = rowTotal * columns_.total[static_cast<std::size_t>(column)];
            const auto average = [&](int index) { return static_cast<std::uint32_t>((sums[index] + area / 2) / area); };
            out[column] = average(0) << 16 | average(1) << 8 | average(2);
            sums[0] = sums[1] = sums[2] = 0;
        }
        ++nextNewRow_;
    }
}

Picture ScaledPicture::take()
{
    if (rowsSeen_ != originalHeight_ || nextNewRow_ != target_.height) fail(ERROR_INVALID_DATA);
    return std::move(target_);
}

} // namespace nimbora
