// How fast our JPEG decoder turns pictures into pixels, in megapixels per second: the launcher's
// five pictures (from resources/pictures in the source folder), and a second set if one is named on
// the command line, e.g. the same pictures at twice the size:
//
//     bench-decoder [--runs N] [a folder of .jpg files, or .jpg files]...
//
// Each figure is the median of N runs (21 by default), with the 10th and 90th percentiles beside
// it; a run decodes every picture of a set as often as fills about 50 ms. The sets, and the three
// ways of decoding (into a Picture, row by row to a receiver that only looks at the rows, and row
// by row through the derivation of a smaller picture, as for 144 dpi), take turns within each run,
// so that a busy machine slows them alike. Not part of the tests.
//
// Into a Picture includes getting the memory for a new picture, as the launcher does; where first
// touching fresh memory is slow (on the virtual machines we build on, several milliseconds per MiB,
// also natively), that takes longer than decoding. Row by row is the decoder's own work.

#include "platform/BaselineJpegDecoder.h"
#include "platform/PictureScaling.h"
#include "platform/PlatformError.h"
#include "bench/Spread.h"
#include "tests/support/Files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbora::bench {
namespace {

using namespace nimbora::test;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr double kRunSeconds = 0.05;

struct PictureSet {
    std::string name;
    std::vector<Bytes> pictures;
    long long pixels = 0;  // in all of its pictures
    int passes = 1;        // decodes of every picture per run
    std::vector<std::pair<int, int>> sizes;  // of its pictures
    std::vector<double> toPicture, toRows, derived;  // megapixels per second (of the original), one per run
};

// The source folder: the build folder lies somewhere inside it.
fs::path sourceFolder()
{
    for (fs::path folder = programFolder();; folder = folder.parent_path()) {
        if (fs::exists(folder / "resources" / "pictures" / "background.jpg")) return folder;
        if (folder == folder.parent_path()) throw std::runtime_error("the source folder is not above the program");
    }
}

Bytes readPicture(const fs::path& file)
{
    const std::string bytes = readBytes(file);
    return {bytes.begin(), bytes.end()};
}

// The .jpg files in a folder, in the order of their names, or the file itself.
std::vector<fs::path> jpegFilesAt(const fs::path& path)
{
    if (!fs::is_directory(path)) return {path};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(path))
        if (entry.path().extension() == ".jpg") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

PictureSet loadSet(std::string name, const std::vector<fs::path>& files)
{
    PictureSet set;
    set.name = std::move(name);
    for (const fs::path& file : files) {
        set.pictures.push_back(readPicture(file));
        const Picture picture = decodeBaselineJpeg(set.pictures.back());
        set.pixels += static_cast<long long>(picture.width) * picture.height;
        set.sizes.emplace_back(picture.width, picture.height);
    }
    if (set.pictures.empty()) throw std::runtime_error("no pictures for " + set.name);
    return set;
}

// Only looks at the rows, as a receiver that derives a smaller picture would.
class RowChecksum final : public PictureRowSink {
public:
    void begin(int width, int) override { width_ = width; }
    void rows(int, int rowCount, const std::uint32_t* pixels, std::size_t stride) override
    {
        for (int row = 0; row < rowCount; ++row, pixels += stride) sum_ += pixels[0] + pixels[width_ - 1];
    }
    std::uint32_t sum() const { return sum_; }

private:
    int width_ = 0;
    std::uint32_t sum_ = 0;
};

enum class Way { ToPicture, ToRows, Derived };

// A picture drawn at twice the size as the launcher shows it at 144 dpi: three quarters of its
// 96-dpi size, each new pixel the average of the one and a third original pixels it covers.
Resampling derivedAt144(int width, int height)
{
    return {(width * 3 + 7) / 8, (height * 3 + 7) / 8, {0, 2 * 96, 144}, {0, 2 * 96, 144}};
}

double secondsFor(const PictureSet& set, int passes, Way way)
{
    const auto start = Clock::now();
    std::uint32_t seen = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t index = 0; index < set.pictures.size(); ++index) {
            const Bytes& jpeg = set.pictures[index];
            if (way == Way::ToPicture) {
                seen += decodeBaselineJpeg(jpeg).pixels[0];
            } else if (way == Way::Derived) {
                RowChecksum rows;
                ScaledRows derived{derivedAt144(set.sizes[index].first, set.sizes[index].second), rows};
                decodeBaselineJpeg(jpeg, derived);
                seen += rows.sum();
            } else {
                RowChecksum rows;
                decodeBaselineJpeg(jpeg, rows);
                seen += rows.sum();
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seen == 0x12345678) std::printf(" ");  // keeps the results in use
    return seconds;
}

int run(int runs, const std::vector<fs::path>& secondSet)
{
    std::vector<PictureSet> sets;
    sets.push_back(loadSet("our pictures", jpegFilesAt(sourceFolder() / "resources" / "pictures")));
    if (!secondSet.empty()) {
        std::vector<fs::path> files;
        for (const fs::path& path : secondSet) {
            const std::vector<fs::path> found = jpegFilesAt(path);
            files.insert(files.end(), found.begin(), found.end());
        }
        sets.push_back(loadSet("named pictures", files));
    }

    for (PictureSet& set : sets) {  // warms up, and finds how many passes fill a run
        const double once = std::max(secondsFor(set, 1, Way::ToPicture), 1e-6);
        set.passes = std::max(1, static_cast<int>(std::ceil(kRunSeconds / once)));
    }
    for (int round = 0; round < runs; ++round) {
        for (PictureSet& set : sets) {
            const double megapixels = static_cast<double>(set.pixels) * set.passes / 1e6;
            set.toPicture.push_back(megapixels / secondsFor(set, set.passes, Way::ToPicture));
            set.toRows.push_back(megapixels / secondsFor(set, set.passes, Way::ToRows));
            set.derived.push_back(megapixels / secondsFor(set, set.passes, Way::Derived));
        }
    }

    std::printf("%-16s %8s %10s %6s   %-26s %-26s %-26s\n", "pictures", "count", "pixels", "runs",
                "into a Picture: MP/s", "row by row: MP/s", "derived for 144 dpi: MP/s");
    std::printf("%-16s %8s %10s %6s   %-26s %-26s %-26s\n", "", "", "", "", "median (p10-p90)", "median (p10-p90)",
                "median (p10-p90)");
    for (const PictureSet& set : sets) {
        const Spread picture = spreadOf(set.toPicture);
        const Spread rows = spreadOf(set.toRows);
        char pictureText[64];
        char rowsText[64];
        char derivedText[64];
        const Spread derived = spreadOf(set.derived);
        std::snprintf(pictureText, sizeof pictureText, "%.1f (%.1f-%.1f)", picture.median, picture.low, picture.high);
        std::snprintf(rowsText, sizeof rowsText, "%.1f (%.1f-%.1f)", rows.median, rows.low, rows.high);
        std::snprintf(derivedText, sizeof derivedText, "%.1f (%.1f-%.1f)", derived.median, derived.low, derived.high);
        std::printf("%-16s %8d %10.0f %6d   %-26s %-26s %-26s\n", set.name.c_str(), static_cast<int>(set.pictures.size()),
                    static_cast<double>(set.pixels), runs, pictureText, rowsText, derivedText);
    }
    return 0;
}

} // namespace
} // namespace nimbora::bench

int main(int argc, char** argv)
{
    int runs = 21;
    std::vector<std::filesystem::path> secondSet;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else secondSet.emplace_back(argument);
    }
    try {
        return nimbora::bench::run(runs, secondSet);
    } catch (const nimbora::PlatformError& error) {
        std::fprintf(stderr, "benchmark failed: a picture could not be decoded (error %u)\n", error.code());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    }
    return 2;
}
