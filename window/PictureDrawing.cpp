/*
 * Turns decoded rows into blits: begin() sizes the buffers, rows() gathers copies in the caller's
 * band, and drawBand() sends them out as one block. Any showOnly() call must come before begin(),
 * which turns the shown parts into the used areas for that picture. Rows must then arrive from the
 * top without gaps, because a band records only its first row's position. partsNotCovered() works
 * on rectangles alone and can supply the parts for showOnly().
 */
#include "window/PictureDrawing.h"

#include <algorithm>
#include <cstring>

namespace nimbora {
namespace {

// Rows drawn at once: few enough calls to the system, a small band to keep.
constexpr int BandRows = 32;

void drawRows(HDC dc, int x, int y, int width, int rowCount, const std::uint32_t* pixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -rowCount;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(rowCount), 0, 0, 0,
                        static_cast<UINT>(rowCount), pixels, &info, DIB_RGB_COLORS);
}

} // namespace

PictureDrawing::PictureDrawing(HDC dc, POINT at, std::vector<std::uint32_t>& band, const RECT* keep, Picture* kept)
    : dc_(dc), at_(at), band_(band), kept_(keep ? kept : nullptr)
{
    if (kept_) keep_ = *keep;
}

void PictureDrawing::showOnly(std::span<const RECT> parts)
{
    // Engages the list even when no parts follow, so "shown nowhere" stays distinct from "no limit
    // set". With the picture at (10, 20), a part starting at (15, 30) is stored as starting at (5,
    // 10).
    shownAreas_.emplace();
    for (const RECT& part : parts)
        shownAreas_->push_back({part.left - at_.x, part.top - at_.y, part.right - at_.x, part.bottom - at_.y});
}

void PictureDrawing::begin(int width, int height)
{
    width_ = width;
    height_ = height;
    if (dc_) band_.resize(static_cast<std::size_t>(width) * BandRows);
    // Drawn nowhere, or only in some parts: those parts and the one kept are all that is used.
    limited_ = !dc_ || shownAreas_;
    usedAreas_.clear();
    if (dc_ && shownAreas_) usedAreas_ = *shownAreas_;
    if (!kept_) return;
    // The part kept is what of it lies inside the picture.
    RECT whole{0, 0, width, height};
    ::IntersectRect(&keep_, &keep_, &whole);
    // Without an overlap IntersectRect empties keep_ to zeros, so the kept picture becomes 0 by 0
    // and no row matches it.
    kept_->width = keep_.right - keep_.left;
    kept_->height = keep_.bottom - keep_.top;
    kept_->pixels.clear();
    kept_->pixels.reserve(static_cast<std::size_t>(kept_->width) * static_cast<std::size_t>(kept_->height));
    usedAreas_.push_back({keep_.left, keep_.top, keep_.right, keep_.bottom});
}

void PictureDrawing::rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride)
{
    // The stride counts pixels, not bytes, and may exceed the picture's width.
    for (int index = 0; index < rowCount; ++index, pixels += stride) {
        const int row = firstRow + index;
        if (kept_ && row >= keep_.top && row < keep_.bottom)
            kept_->pixels.insert(kept_->pixels.end(), pixels + keep_.left, pixels + keep_.right);
        if (!dc_) continue;
        if (bandRows_ == 0) bandTop_ = row;
        std::memcpy(band_.data() + static_cast<std::size_t>(bandRows_) * width_, pixels, sizeof *pixels * width_);
        // The last row flushes a short band: 578 rows make 18 bands of 32, then one of 2.
        if (++bandRows_ == BandRows || row == height_ - 1) drawBand();
    }
}

void PictureDrawing::drawBand()
{
    drawRows(dc_, at_.x, at_.y + bandTop_, width_, bandRows_, band_.data());
    bandRows_ = 0;
}

// Cuts each cover in turn out of what the earlier ones left, so covers may overlap. Taking (20,
// 30, 60, 50) from (0, 0, 100, 100) leaves full-width bands above 30 and below 50, and side pieces
// 0 to 20 and 60 to 100 between them.
std::vector<RECT> partsNotCovered(const RECT& area, std::span<const RECT> covers)
{
    std::vector<RECT> parts;
    if (!::IsRectEmpty(&area)) parts.push_back(area);
    for (const RECT& cover : covers) {
        std::vector<RECT> left;
        for (const RECT& part : parts) {
            RECT common;
            if (!::IntersectRect(&common, &part, &cover)) {
                left.push_back(part);
                continue;
            }
            // What is left of the part: the bands above and below the cover, and beside it between them.
            const RECT pieces[] = {{part.left, part.top, part.right, common.top},
                                   {part.left, common.bottom, part.right, part.bottom},
                                   {part.left, common.top, common.left, common.bottom},
                                   {common.right, common.top, part.right, common.bottom}};
            for (const RECT& piece : pieces)
                if (!::IsRectEmpty(&piece)) left.push_back(piece);
        }
        parts = std::move(left);
    }
    return parts;
}

void drawWholePicture(HDC dc, const Picture& picture, int x, int y)
{
    // The pixels must be packed without gaps between rows, as rows() stores a kept part.
    drawRows(dc, x, y, picture.width, picture.height, picture.pixels.data());
}

} // namespace nimbora
