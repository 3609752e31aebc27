#pragma once

#include "platform/Picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbora {

// Receives a picture row by row, from the top, as a decoder completes the rows: a receiver that
// only derives something from them (a smaller picture, say) never holds the whole picture.
class PictureRowSink {
public:
    virtual ~PictureRowSink() = default;

    // Called once, before any rows.
    virtual void begin(int width, int height) = 0;

    // Rows firstRow to firstRow + rowCount - 1, each `width` pixels of 0x00RRGGBB; a row starts
    // `stride` pixels after the one above it. The pixels are only valid during the call. Every
    // row of the picture comes exactly once, in order.
    virtual void rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride) = 0;

    // The parts of the picture it uses, asked once after begin(). Every row still comes whole, but
    // only the pixels inside these parts are made; the others hold whatever the row held before.
    // A decoder may then leave undone the work that only pixels outside them need. Null: all of it.
    virtual const std::vector<PictureArea>* usedAreas() const { return nullptr; }
};

// Collects the rows into a Picture.
class PictureCollector final : public PictureRowSink {
public:
    void begin(int width, int height) override
    {
        picture_ = Picture{width, height, {}};
        picture_.pixels.reserve(static_cast<std::size_t>(width) * height);  // filling it with zeros costs
    }

    void rows(int, int rowCount, const std::uint32_t* pixels, std::size_t stride) override
    {
        for (int row = 0; row < rowCount; ++row, pixels += stride)
            picture_.pixels.insert(picture_.pixels.end(), pixels, pixels + picture_.width);
    }

    bool complete() const
    {
        return picture_.pixels.size() == static_cast<std::size_t>(picture_.width) * static_cast<std::size_t>(picture_.height);
    }
    Picture take() { return std::move(picture_); }

private:
    Picture picture_;
};

} // namespace nimbora
