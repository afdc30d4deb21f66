#pragma once
// RMS and peak levels of an interleaved stereo signal, for left, right, mid
// and side.

#include <cstddef>
#include <string>

namespace quorbel::tool {

struct Level {
    double rms = 0.0;
    double peak = 0.0;
};

struct StereoLevels {
    Level left;
    Level right;
    Level mid;   // (L + R) / sqrt 2
    Level side;  // (L - R) / sqrt 2
};

StereoLevels measureStereoLevels(const float* interleaved, std::size_t frames);

// A level in dBFS with one decimal, "-inf" for silence.
std::string dbfs(double level);

}  // namespace quorbel::tool
