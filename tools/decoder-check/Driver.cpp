// Holds the decoder of this worktree against the decoder of another commit, both built natively
// by check.sh, the other one in the namespace nimbora_base:
//
//     driver compare FILE...              the same pixels, or the same error code, for each file
//     driver damage SEED COUNT FILE...    the same for COUNT randomly damaged copies of the files
//     driver speed ROUNDS FILE...         megapixels per second of each, measured in turns
//
// Exits with 1 when the two differ; a damaged copy that they decode differently is written to
// the current folder.

#include "platform/Picture.h"
#include "platform/SystemError.h"

// The base's own Picture, under the name its decoder was built with.
#define nimbora nimbora_base
#include "base/platform/Picture.h"
#undef nimbora

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace nimbora {
Picture decodeBaselineJpeg(std::span<const std::uint8_t> jpeg);
}

namespace nimbora_base {
Picture decodeBaselineJpeg(std::span<const std::uint8_t> jpeg);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    DWORD code = 0;  // 0: decoded
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const Outcome&) const = default;
};

template <typename Decode>
Outcome outcomeOf(Decode decode, const Bytes& jpeg)
{
    Outcome outcome;
    try {
        auto picture = decode(jpeg);
        outcome.width = picture.width;
        outcome.height = picture.height;
        outcome.pixels = std::move(picture.pixels);
    } catch (const DecodeFailure& failure) {
        outcome.code = failure.code;
    }
    return outcome;
}

Outcome ours(const Bytes& jpeg) { return outcomeOf(nimbora::decodeBaselineJpeg, jpeg); }
Outcome base(const Bytes& jpeg) { return outcomeOf(nimbora_base::decodeBaselineJpeg, jpeg); }

Bytes readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string describe(const Outcome& outcome)
{
    return outcome.code != 0 ? "error " + std::to_string(outcome.code)
                             : std::to_string(outcome.width) + "x" + std::to_string(outcome.height);
}

// Where the entropy-coded data of the first scan starts, or 2.
std::size_t scanDataAt(const Bytes& jpeg)
{
    for (std::size_t at = 2; at + 3 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) return at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    return 2;
}

// Damage of the kinds that reach different parts of the decoder: anywhere (the segments), or in the
// entropy-coded data, including bytes slipped in before a marker, which decide where the data ends.
void damage(Bytes& jpeg, std::mt19937& random)
{
    if (jpeg.size() < 8) return;
    const bool inTheScan = random() % 2 == 0;
    const std::size_t from = inTheScan ? std::min(scanDataAt(jpeg), jpeg.size() - 2) : 2;
    const std::size_t at = from + random() % (jpeg.size() - from);
    switch (random() % 7) {
    case 0:
    case 1: jpeg[at] ^= static_cast<std::uint8_t>(1u << random() % 8); break;
    case 2: jpeg[at] = static_cast<std::uint8_t>(random()); break;
    case 3: jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random())); break;
    case 4: jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(std::min(jpeg.size(), at + 1 + random() % 8))); break;
    case 5: jpeg.resize(at); break;
    case 6: {
        std::vector<std::size_t> markers;
        for (std::size_t i = from; i + 1 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] != 0x00 && jpeg[i + 1] != 0xFF) markers.push_back(i);
        if (markers.empty()) return;
        const auto marker = static_cast<std::ptrdiff_t>(markers[random() % markers.size()]);
        const auto count = 1 + random() % 9;
        for (unsigned i = 0; i < count; ++i) jpeg.insert(jpeg.begin() + marker, static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random() % 0x80));
        break;
    }
    }
}

int compareFiles(int count, char** files)
{
    int differing = 0;
    for (int i = 0; i < count; ++i) {
        const Bytes jpeg = readFile(files[i]);
        const Outcome mine = ours(jpeg);
        const Outcome theirs = base(jpeg);
        if (mine == theirs) continue;
        ++differing;
        std::printf("%s: %s here, %s in the base\n", files[i], describe(mine).c_str(), describe(theirs).c_str());
    }
    std::printf("%d files, %d decoded differently\n", count, differing);
    return differing == 0 ? 0 : 1;
}

int compareDamaged(unsigned seed, long count, int fileCount, char** files)
{
    std::vector<Bytes> originals;
    for (int i = 0; i < fileCount; ++i) originals.push_back(readFile(files[i]));
    std::mt19937 random{seed};
    long decoded = 0;
    int differing = 0;
    for (long n = 0; n < count && differing < 10; ++n) {
        Bytes jpeg = originals[random() % originals.size()];
        for (unsigned times = 1 + random() % 3; times > 0; --times) damage(jpeg, random);
        const Outcome mine = ours(jpeg);
        const Outcome theirs = base(jpeg);
        if (theirs.code == 0) ++decoded;
        if (mine == theirs) continue;
        ++differing;
        const std::string name = "damaged-" + std::to_string(seed) + "-" + std::to_string(n) + ".jpg";
        writeFile(name, jpeg);
        std::printf("%s: %s here, %s in the base\n", name.c_str(), describe(mine).c_str(), describe(theirs).c_str());
    }
    std::printf("seed %u: %ld damaged copies, %ld of them decoded, %d decoded differently\n", seed, count, decoded, differing);
    return differing == 0 ? 0 : 1;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The processor time of this thread, so that other programs on a busy machine disturb less.
int measure(int rounds, int fileCount, char** files)
{
    std::vector<Bytes> pictures;
    double pixels = 0;
    for (int i = 0; i < fileCount; ++i) {
        pictures.push_back(readFile(files[i]));
        pixels += static_cast<double>(ours(pictures.back()).pixels.size());
    }
    const auto timeOf = [&](auto decode) {
        const double start = cpuSeconds();
        for (int pass = 0; pass < 4; ++pass)
            for (const Bytes& jpeg : pictures) decode(jpeg);
        return cpuSeconds() - start;
    };
    std::vector<double> ourSpeed, baseSpeed, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double theirs = timeOf([](const Bytes& jpeg) { return nimbora_base::decodeBaselineJpeg(jpeg); });
        const double mine = timeOf([](const Bytes& jpeg) { return nimbora::decodeBaselineJpeg(jpeg); });
        baseSpeed.push_back(4 * pixels / theirs / 1e6);
        ourSpeed.push_back(4 * pixels / mine / 1e6);
        ratios.push_back(theirs / mine);
    }
    std::printf("megapixels per second, medians of %d rounds: base %.1f, here %.1f; here faster by x %.2f (median of "
                "the rounds' ratios)\n",
                rounds, median(baseSpeed), median(ourSpeed), median(ratios));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "compare" && argc > 2) return compareFiles(argc - 2, argv + 2);
    if (mode == "damage" && argc > 4) return compareDamaged(static_cast<unsigned>(std::stoul(argv[2])), std::stol(argv[3]), argc - 4, argv + 4);
    if (mode == "speed" && argc > 3) return measure(std::stoi(argv[2]), argc - 3, argv + 3);
    std::fprintf(stderr, "usage: driver compare FILE... | damage SEED COUNT FILE... | speed ROUNDS FILE...\n");
    return 2;
}
