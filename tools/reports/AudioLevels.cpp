/*
 * Measures RMS and peak for left, right, mid and side in a single pass, one accumulator each, and
 * formats a level as decibels.
 */
#include "tools/reports/AudioLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorbel::tool {

namespace {

struct Accumulator {
    double squares = 0.0;
    double peak = 0.0;

    void add(double x)
    {
        squares += x * x;
        // std::max keeps its first argument when the other is NaN, so a NaN sample reaches the RMS
        // but not the peak.
        peak = std::max(peak, std::fabs(x));
    }

    Level level(std::size_t frames) const
    {
        return {frames > 0 ? std::sqrt(squares / static_cast<double>(frames)) : 0.0, peak};
    }
};

}  // namespace

StereoLevels measureStereoLevels(const float* interleaved, std::size_t frames)
{
    const double scale = 1.0 / std::sqrt(2.0);
    Accumulator left;
    Accumulator right;
    Accumulator mid;
    Accumulator side;
    for (std::size_t n = 0; n < frames; ++n) {
        const double l = interleaved[2 * n];
        const double r = interleaved[2 * n + 1];
        left.add(l);
        right.add(r);
        mid.add((l + r) * scale);
        side.add((l - r) * scale);
    }
    return {left.level(frames), right.level(frames), mid.level(frames), side.level(frames)};
}

std::string dbfs(double level)
{
    // The negated test catches NaN as well as zero; 0.5 goes on and prints -6.0.
    if (!(level > 0.0)) return std::isnan(level) ? "nan" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(level));
    return text;
}

}  // namespace quorbel::tool
