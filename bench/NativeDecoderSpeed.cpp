// Our JPEG decoder's speed on the host, built natively as tools/decoder-check builds it, so that it
// stands beside libjpeg-turbo's tjbench on the same pictures and the same processor:
//
//     native-decoder-speed ROUNDS FILE...
//
// Prints the megapixels per second of the files together (each round decodes every file four
// times; the median of the rounds), in the processor time of this thread, so that other programs
// on a busy machine disturb less.

#include "platform/BaselineJpegDecoder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: native-decoder-speed ROUNDS FILE...\n");
        return 2;
    }
    const int rounds = std::max(1, std::stoi(argv[1]));
    std::vector<Bytes> pictures;
    double pixels = 0;
    for (int i = 2; i < argc; ++i) {
        pictures.push_back(readFile(argv[i]));
        pixels += static_cast<double>(nimbora::decodeBaselineJpeg(pictures.back()).pixels.size());
    }
    std::vector<double> speeds;
    std::uint32_t seen = 0;
    for (int round = 0; round < rounds; ++round) {
        const double start = cpuSeconds();
        for (int pass = 0; pass < 4; ++pass)
            for (const Bytes& jpeg : pictures) seen += nimbora::decodeBaselineJpeg(jpeg).pixels[0];
        speeds.push_back(4 * pixels / (cpuSeconds() - start) / 1e6);
    }
    std::sort(speeds.begin(), speeds.end());
    std::printf("%.1f\n", speeds[speeds.size() / 2] + (seen == 0x12345678 ? 1e-9 : 0));
    return 0;
}
