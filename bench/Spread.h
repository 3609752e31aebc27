#pragma once

#include <algorithm>
#include <vector>

namespace nimbora::bench {

// The middle of repeated measurements and how far they range.
struct Spread {
    double median, low, high;  // low and high: the 10th and 90th percentiles
};

inline Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) { return values[static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.1), at(0.9)};
}

} // namespace nimbora::bench
