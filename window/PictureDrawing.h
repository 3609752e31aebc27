#pragma once

#include "platform/Picture.h"
#include "platform/PictureRowSink.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nimbora {

// Draws a picture on a device context as it is decoded, a band of rows at a time, with its
// top-left corner at `at`: the picture is never held whole, so that drawing it touches no memory
// but the band's, which the caller keeps from one picture to the next. It may also keep one part of
// the picture (`kept`), for drawing that part again later.
class PictureDrawing final : public PictureRowSink {
public:
    // `dc` may be null: then the picture is only read for the part it keeps.
    PictureDrawing(HDC dc, POINT at, std::vector<std::uint32_t>& band, const RECT* keep = nullptr, Picture* kept = nullptr);

    // Only these parts of the device context (in its coordinates) show the picture, perhaps none;
    // the others are covered, and the picture's pixels there need not be made.
    void showOnly(std::span<const RECT> parts);

    void begin(int width, int height) override;
    void rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride) override;
    const std::vector<PictureArea>* usedAreas() const override { return limited_ ? &usedAreas_ : nullptr; }

private:
    void drawBand();

    HDC dc_;
    POINT at_;
    std::vector<std::uint32_t>& band_;
    RECT keep_{};
    Picture* kept_;
    int width_ = 0;
    int height_ = 0;
    int bandTop_ = 0;
    int bandRows_ = 0;
    std::optional<std::vector<PictureArea>> shownAreas_;  // in the picture's pixels; none: all of it
    bool limited_ = false;  // whether only some of the picture is used
    std::vector<PictureArea> usedAreas_;
};

// The parts of `area` that none of `covers` covers, as rectangles that do not overlap.
std::vector<RECT> partsNotCovered(const RECT& area, std::span<const RECT> covers);

// Draws a whole picture with its top-left corner at (x, y).
void drawWholePicture(HDC dc, const Picture& picture, int x, int y);

} // namespace nimbora
