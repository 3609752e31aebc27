#include "platform/PictureScaling.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <type_traits>

namespace nimbora {
namespace {

[[noreturn]] void fail(DWORD code) { throw makePlatformError(code, Operation::DecodePicture, L"", L""); }

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Lengths up to this keep every sum well inside 64 bits.
constexpr long long MaxLength = 1 << 20;

// Sums of a channel (at most 255) over areas up to this fit in 32 bits.
constexpr std::uint64_t MaxNarrowArea = 0xFFFFFFFFu / 256;

// The average of a channel over an area: (sum + area / 2) / area, rounded down, as whole numbers.
// Dividing costs tens of cycles, three times a pixel, and turning a floating-point quotient into a
// whole number costs as much again where the processor's floating point is the x87's (each
// conversion changes its rounding mode and back). Where the sums are narrow, the quotient comes from
// a multiplication by the area's reciprocal instead, whole numbers throughout: with
// reciprocal = 2^32 / area rounded down, (numerator * reciprocal) / 2^32 falls short of the quotient
// by less than numerator / 2^32 < 1, so it is the quotient or one below it, and one comparison says
// which. The numerator, at most 255.5 times the area, stays below 2^32.
using NarrowArea = ScaledRows::NarrowArea;

NarrowArea narrowArea(std::uint32_t area)
{
    // An area of 1 has a reciprocal of 2^32, one more than fits: one less falls short by less than
    // numerator / 2^32 all the same.
    return {area, area == 1 ? 0xFFFFFFFFu : static_cast<std::uint32_t>((std::uint64_t{1} << 32) / area)};
}

std::uint32_t averageOf(std::uint32_t sum, NarrowArea area)
{
    const std::uint32_t numerator = sum + area.area / 2;
    std::uint32_t quotient = static_cast<std::uint32_t>((std::uint64_t{numerator} * area.reciprocal) >> 32);
    if ((quotient + 1) * area.area <= numerator) ++quotient;
    return quotient;
}

std::uint32_t averageOf(std::uint64_t sum, std::uint64_t area)
{
    return static_cast<std::uint32_t>((sum + area / 2) / area);
}

} // namespace

ScaledRows::Covers ScaledRows::coversAlong(int originalLength, int newLength, const Sampling& sampling)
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

int ScaledRows::oneToOne(int originalLength, int newLength, const Sampling& sampling)
{
    if (sampling.step != sampling.unit || sampling.first % sampling.unit != 0) return -1;
    const long long first = sampling.first / sampling.unit;
    return first >= 0 && first + newLength <= originalLength ? static_cast<int>(first) : -1;
}

ScaledRows::ScaledRows(const Resampling& resampling, PictureRowSink& out) : resampling_(resampling), out_(out)
{
    const bool sensible = resampling.width >= 1 && resampling.height >= 1 && resampling.width <= MaxLength &&
                          resampling.height <= MaxLength;
    const auto sensibleAxis = [](const Sampling& axis) {
        return axis.step >= 1 && axis.unit >= 1 && axis.step <= MaxLength && axis.unit <= MaxLength &&
               axis.first > -MaxLength * MaxLength && axis.first < MaxLength * MaxLength;
    };
    if (!sensible || !sensibleAxis(resampling.across) || !sensibleAxis(resampling.down)) fail(ERROR_INVALID_PARAMETER);
}

void ScaledRows::begin(int width, int height)
{
    if (width < 1 || height < 1 || width > MaxLength || height > MaxLength) fail(ERROR_NOT_SUPPORTED);
    originalHeight_ = height;
    out_.begin(resampling_.width, resampling_.height);
    copiedColumn_ = oneToOne(width, resampling_.width, resampling_.across);
    copiedRow_ = oneToOne(height, resampling_.height, resampling_.down);
    if (copiedColumn_ >= 0 && copiedRow_ >= 0) {  // the rows go on as they come
        noteUsedAreas();
        return;
    }
    copiedColumn_ = copiedRow_ = -1;
    narrowAreasRowTotal_ = 0;

    columns_ = coversAlong(width, resampling_.width, resampling_.across);
    rowCovers_ = coversAlong(height, resampling_.height, resampling_.down);
    noteUsedAreas();

    // Each original row adds to a run of consecutive new rows; the longest run decides how many
    // new rows are summed at once.
    firstNewRowOf_.assign(static_cast<std::size_t>(height), resampling_.height);
    ringRows_ = 1;
    for (int row = 0; row < resampling_.height; ++row) {
        const int end = rowCovers_.first[static_cast<std::size_t>(row) + 1];
        for (int cover = rowCovers_.first[static_cast<std::size_t>(row)]; cover < end; ++cover) {
            int& firstNew = firstNewRowOf_[static_cast<std::size_t>(rowCovers_.covers[static_cast<std::size_t>(cover)].pixel)];
            firstNew = std::min(firstNew, row);
            ringRows_ = std::max(ringRows_, row - firstNew + 1);
        }
    }
    const std::size_t rowValues = static_cast<std::size_t>(resampling_.width) * 3;
    const std::uint64_t largestArea =
        *std::ranges::max_element(columns_.total) * *std::ranges::max_element(rowCovers_.total);
    narrow_ = largestArea <= MaxNarrowArea;
    if (narrow_) narrowPending_.assign(rowValues * static_cast<std::size_t>(ringRows_), 0);
    else widePending_.assign(rowValues * static_cast<std::size_t>(ringRows_), 0);
    shares_.reserve(static_cast<std::size_t>(ringRows_));
    finished_.resize(static_cast<std::size_t>(resampling_.width));
}

void ScaledRows::noteUsedAreas()
{
    const std::vector<PictureArea>* used = out_.usedAreas();
    partsOnly_ = used != nullptr;
    usedNewAreas_.clear();
    originalAreas_.clear();
    if (!used) return;
    for (const PictureArea& area : *used) {
        const PictureArea inside = area.inside(resampling_.width, resampling_.height);
        if (inside.empty()) continue;
        usedNewAreas_.push_back(inside);
        if (copiedRow_ >= 0) {
            originalAreas_.push_back({inside.left + copiedColumn_, inside.top + copiedRow_, inside.right + copiedColumn_,
                                      inside.bottom + copiedRow_});
            continue;
        }
        // From the first original pixel the first new one covers to the last one the last covers.
        const auto firstCovered = [](const Covers& along, int pixel) {
            return along.covers[static_cast<std::size_t>(along.first[static_cast<std::size_t>(pixel)])].pixel;
        };
        const auto lastCovered = [](const Covers& along, int pixel) {
            return along.covers[static_cast<std::size_t>(along.first[static_cast<std::size_t>(pixel) + 1] - 1)].pixel;
        };
        originalAreas_.push_back({firstCovered(columns_, inside.left), firstCovered(rowCovers_, inside.top),
                                  lastCovered(columns_, inside.right - 1) + 1, lastCovered(rowCovers_, inside.bottom - 1) + 1});
    }
}

void ScaledRows::findColumnsInUse(int firstRow, int endRow)
{
    columnRuns_.clear();
    if (!partsOnly_) {
        columnRuns_.push_back({0, resampling_.width});
        return;
    }
    for (const PictureArea& area : usedNewAreas_)
        if (area.top < endRow && area.bottom > firstRow) columnRuns_.push_back({area.left, area.right});
    std::ranges::sort(columnRuns_, {}, &ColumnRun::left);
    // Overlapping or touching runs become one.
    std::size_t merged = 0;
    for (const ColumnRun& run : columnRuns_) {
        if (merged > 0 && run.left <= columnRuns_[merged - 1].right)
            columnRuns_[merged - 1].right = std::max(columnRuns_[merged - 1].right, run.right);
        else columnRuns_[merged++] = run;
    }
    columnRuns_.resize(merged);
}

void ScaledRows::rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride)
{
    if (firstRow != rowsSeen_ || rowCount < 0 || firstRow + rowCount > originalHeight_) fail(ERROR_INVALID_DATA);
    for (int row = 0; row < rowCount; ++row) {
        const int originalRow = firstRow + row;
        const std::uint32_t* rowPixels = pixels + static_cast<std::size_t>(row) * stride;
        if (copiedRow_ >= 0) {
            if (originalRow >= copiedRow_ && originalRow < copiedRow_ + resampling_.height) {
                out_.rows(nextNewRow_, 1, rowPixels + copiedColumn_, stride);
                ++nextNewRow_;
            }
        } else if (narrow_) {
            addRow(originalRow, rowPixels, narrowPending_);
        } else {
            addRow(originalRow, rowPixels, widePending_);
        }
    }
    rowsSeen_ += rowCount;
}

template <typename Sum>
void ScaledRows::addRow(int originalRow, const std::uint32_t* pixels, std::vector<Sum>& pending)
{
    // The new rows this row falls in, each with the share of it that falls there.
    const std::size_t rowValues = static_cast<std::size_t>(resampling_.width) * 3;
    shares_.clear();
    for (int newRow = firstNewRowOf_[static_cast<std::size_t>(originalRow)]; newRow < resampling_.height; ++newRow) {
        const int end = rowCovers_.first[static_cast<std::size_t>(newRow) + 1];
        std::uint32_t weight = 0;
        for (int cover = rowCovers_.first[static_cast<std::size_t>(newRow)]; cover < end; ++cover) {
            const Cover& c = rowCovers_.covers[static_cast<std::size_t>(cover)];
            if (c.pixel == originalRow) weight = c.weight;
        }
        if (weight == 0) break;
        shares_.push_back({static_cast<std::size_t>(newRow % ringRows_) * rowValues, weight});
    }

    // Across: the row at the new width, each new pixel in use in those new rows added at once into them.
    const int firstNewRow = firstNewRowOf_[static_cast<std::size_t>(originalRow)];
    findColumnsInUse(firstNewRow, firstNewRow + static_cast<int>(shares_.size()));
    const Cover* covers = columns_.covers.data();
    const int* first = columns_.first.data();
    Sum* sums = pending.data();
    for (const ColumnRun& run : columnRuns_) {
        for (int column = run.left; column < run.right; ++column) {
            Sum red = 0, green = 0, blue = 0;
            for (int cover = first[column]; cover < first[column + 1]; ++cover) {
                const std::uint32_t pixel = pixels[covers[cover].pixel];
                const Sum weight = static_cast<Sum>(covers[cover].weight);
                red += weight * channel(pixel, 16);
                green += weight * channel(pixel, 8);
                blue += weight * channel(pixel, 0);
            }
            const std::size_t at = static_cast<std::size_t>(column) * 3;
            for (const RowShare& share : shares_) {
                const Sum weight = static_cast<Sum>(share.weight);
                sums[share.offset + at] += weight * red;
                sums[share.offset + at + 1] += weight * green;
                sums[share.offset + at + 2] += weight * blue;
            }
        }
    }
    finishRowsUpTo(originalRow, pending);
}

// A new row is finished once the last original row it covers has been added.
template <typename Sum>
void ScaledRows::finishRowsUpTo(int originalRow, std::vector<Sum>& pending)
{
    const std::size_t rowValues = static_cast<std::size_t>(resampling_.width) * 3;
    while (nextNewRow_ < resampling_.height) {
        const int lastCover = rowCovers_.first[static_cast<std::size_t>(nextNewRow_) + 1] - 1;
        if (rowCovers_.covers[static_cast<std::size_t>(lastCover)].pixel > originalRow) return;
        Sum* const rowSums = pending.data() + static_cast<std::size_t>(nextNewRow_ % ringRows_) * rowValues;
        const std::uint64_t rowTotal = rowCovers_.total[static_cast<std::size_t>(nextNewRow_)];
        if constexpr (std::is_same_v<Sum, std::uint32_t>) noteNarrowAreas(static_cast<std::uint32_t>(rowTotal));
        findColumnsInUse(nextNewRow_, nextNewRow_ + 1);
        for (const ColumnRun& run : columnRuns_) {
            const Sum* sums = rowSums + static_cast<std::size_t>(run.left) * 3;
            for (int column = run.left; column < run.right; ++column, sums += 3) {
                std::uint32_t& pixel = finished_[static_cast<std::size_t>(column)];
                if constexpr (std::is_same_v<Sum, std::uint32_t>) {
                    const NarrowArea area = narrowAreas_[static_cast<std::size_t>(column)];
                    pixel = averageOf(sums[0], area) << 16 | averageOf(sums[1], area) << 8 | averageOf(sums[2], area);
                } else {
                    const std::uint64_t area = rowTotal * columns_.total[static_cast<std::size_t>(column)];
                    pixel = averageOf(sums[0], area) << 16 | averageOf(sums[1], area) << 8 | averageOf(sums[2], area);
                }
            }
        }
        // The ring row is begun again for a later new row, which may use other columns.
        std::fill_n(rowSums, rowValues, Sum{0});
        out_.rows(nextNewRow_, 1, finished_.data(), finished_.size());
        ++nextNewRow_;
    }
}

// The areas of the pixels of a new row, and their reciprocals: the rows' weights are mostly alike,
// so these are worked out again only where a row's differs from the one before.
void ScaledRows::noteNarrowAreas(std::uint32_t rowTotal)
{
    if (narrowAreasRowTotal_ == rowTotal) return;
    narrowAreasRowTotal_ = rowTotal;
    narrowAreas_.resize(columns_.total.size());
    for (std::size_t column = 0; column < narrowAreas_.size(); ++column)
        narrowAreas_[column] = narrowArea(rowTotal * static_cast<std::uint32_t>(columns_.total[column]));
}

bool ScaledRows::complete() const { return rowsSeen_ == originalHeight_ && nextNewRow_ == resampling_.height; }

Picture ScaledPicture::take()
{
    if (!rows_.complete() || !collector_.complete()) fail(ERROR_INVALID_DATA);
    return collector_.take();
}

} // namespace nimbora
