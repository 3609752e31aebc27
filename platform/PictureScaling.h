#pragma once

#include "platform/Picture.h"
#include "platform/PictureRowSink.h"

#include <cstdint>
#include <vector>

namespace nimbora {

// Derives a picture from another by area averaging: each new pixel is the average of the part of
// the original that it covers, each original pixel weighted by how much of it is covered (where a
// new pixel reaches past the original's edge, by the part inside). Shrunk this way a picture stays
// sharp, no pixel skipped and none counted twice; enlarged it is smooth. Fed row by row as a decoder
// completes them, it holds only the few rows of the original it is working on, never the whole.
// Sampled one to one it gives the original back unchanged.
class ScaledPicture final : public PictureRowSink {
public:
    explicit ScaledPicture(const Resampling& resampling);

    void begin(int width, int height) override;
    void rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride) override;

    // The derived picture, once every row of the original has come.
    Picture take();

private:
    // Along one axis: which original pixels each new pixel covers, and how much of each.
    struct Cover {
        int pixel;
        std::uint32_t weight;
    };
    struct Covers {
        std::vector<Cover> covers;
        std::vector<int> first;        // the covers of new pixel i: first[i] up to first[i + 1]
        std::vector<std::uint64_t> total;  // the weights of new pixel i added up
    };
    static Covers coversAlong(int originalLength, int newLength, const Sampling& sampling);

    void addRow(int originalRow, const std::uint32_t* pixels);
    void finishRowsUpTo(int originalRow);
    std::uint64_t* pendingRow(int newRow);

    Resampling resampling_;
    Picture target_;
    int originalHeight_ = 0;
    Covers columns_;
    Covers rowCovers_;
    std::vector<int> firstNewRowOf_;      // for each original row, the first new row it falls in
    std::vector<std::uint64_t> rowSums_;  // one original row taken to the new width, three sums a pixel
    std::vector<std::uint64_t> pending_;  // a ring of new rows still being summed, three sums a pixel
    int ringRows_ = 0;
    int nextNewRow_ = 0;  // the first new row not yet finished
    int rowsSeen_ = 0;
};

} // namespace nimbora
