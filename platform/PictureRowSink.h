#pragma once

#include <cstddef>
#include <cstdint>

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
};

} // namespace nimbora
