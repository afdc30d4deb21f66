#pragma once

#include <cstdint>

namespace quorbel::filters {

// What a parameter means, wherever it sits in a design's list. No
// Butterworth design carries Q, so a lookup of it finds nothing.
enum class ParamTag : std::int32_t {
    SampleRate = 0,  // Hz
    Frequency = 1,   // cutoff, Hz
    Q = 2,
    Gain = 5,   // shelf gain, dB
    Order = 7,
};

}  // namespace quorbel::filters
