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
// completes them, it hands each new row on to `out` as soon as it is finished, and holds only the
// few rows it is working on, never the whole of either picture. Sampled one to one it hands the
// original's rows on unchanged.
class ScaledRows final : public PictureRowSink {
public:
    ScaledRows(const Resampling& resampling, PictureRowSink& out);

    void begin(int width, int height) override;
    void rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride) override;

    // The parts of the original that the parts of the new picture in use are derived from.
    const std::vector<PictureArea>* usedAreas() const override { return partsOnly_ ? &originalAreas_ : nullptr; }

    // Whether every row of the original came, and so every new row went on.
    bool complete() const;

    // The area a new pixel covers, where its sums are narrow, with what to multiply by to divide by it.
    struct NarrowArea {
        std::uint32_t area;
        std::uint32_t reciprocal;
    };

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
    // Where each new pixel is exactly one original pixel, the first of them; -1 where not.
    static int oneToOne(int originalLength, int newLength, const Sampling& sampling);

    void noteUsedAreas();
    // The columns of the new picture in use in any of new rows [firstRow, endRow), as runs.
    void findColumnsInUse(int firstRow, int endRow);

    template <typename Sum>
    void addRow(int originalRow, const std::uint32_t* pixels, std::vector<Sum>& pending);
    template <typename Sum>
    void finishRowsUpTo(int originalRow, std::vector<Sum>& pending);
    void noteNarrowAreas(std::uint32_t rowTotal);

    Resampling resampling_;
    PictureRowSink& out_;
    int originalHeight_ = 0;
    int copiedColumn_ = -1;  // where the sampling is one to one: the first original column and row
    int copiedRow_ = -1;
    Covers columns_;
    Covers rowCovers_;
    std::vector<int> firstNewRowOf_;  // for each original row, the first new row it falls in
    // A ring of new rows still being summed, three sums a pixel: in 32 bits where every sum fits
    // (as for all of our pictures), else in 64.
    bool narrow_ = false;
    std::vector<std::uint32_t> narrowPending_;
    std::vector<std::uint64_t> widePending_;
    // The new rows that the original row being added falls in: where in the ring, and how much.
    struct RowShare {
        std::size_t offset;
        std::uint32_t weight;
    };
    std::vector<RowShare> shares_;
    std::vector<NarrowArea> narrowAreas_;  // of the pixels of a new row whose rows weigh this much:
    std::uint32_t narrowAreasRowTotal_ = 0;
    std::vector<std::uint32_t> finished_;  // a new row on its way out
    int ringRows_ = 0;
    int nextNewRow_ = 0;  // the first new row not yet finished
    int rowsSeen_ = 0;
    // Where the receiver uses only parts of the new picture: those parts, inside it, and the parts of
    // the original they come from. Only the new pixels in use are worked out.
    bool partsOnly_ = false;
    std::vector<PictureArea> usedNewAreas_;
    std::vector<PictureArea> originalAreas_;
    struct ColumnRun {
        int left, right;
    };
    std::vector<ColumnRun> columnRuns_;  // of the rows being worked on
};

// The derived picture as a whole.
class ScaledPicture final : public PictureRowSink {
public:
    explicit ScaledPicture(const Resampling& resampling) : rows_(resampling, collector_) {}

    void begin(int width, int height) override { rows_.begin(width, height); }
    void rows(int firstRow, int rowCount, const std::uint32_t* pixels, std::size_t stride) override
    {
        rows_.rows(firstRow, rowCount, pixels, stride);
    }

    // The derived picture, once every row of the original has come.
    Picture take();

private:
    PictureCollector collector_;
    ScaledRows rows_;
};

} // namespace nimbora
