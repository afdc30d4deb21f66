#pragma once
// Direct Form II memory of one audio channel, one section per stage, and the
// alternating bias that keeps it away from denormals.

#include <cstdint>

namespace quorbel::filters {

// The value added inside the first stage's recursion. Its sign flips before
// every sample processed, its magnitude stays 1e-8, and nothing resets it:
// with silent input the state settles at small alternating values instead of
// decaying into denormals.
using AlternatingBias = double;
inline constexpr AlternatingBias kInitialAlternatingBias = 1e-8;

struct SectionState {
    double w1 = 0.0;  // intermediate value of the previous sample
    double w2 = 0.0;  // and of the one before it
};

// The sections live in the filter object, right after its channel states.
struct ChannelState {
    AlternatingBias bias = kInitialAlternatingBias;
    SectionState* sections = nullptr;
    std::int32_t sectionCount = 0;

    // Zeroes every section; the bias keeps its value and sign.
    void reset() {
        for (int s = 0; s < sectionCount; ++s) {
            sections[s] = SectionState{};
        }
    }
};

}  // namespace quorbel::filters
