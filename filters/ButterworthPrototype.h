#pragma once
// The analog Butterworth low-pass prototype, cutoff 1 rad/s.

#include <cstdint>

#include "filters/RootLayout.h"

namespace quorbel::filters {

// Poles on the unit circle in the left half-plane, every zero at infinity:
// unity gain at DC (normalW 0, normalGain 1, fixed at construction).
struct ButterworthPrototype : RootLayout {
    static constexpr double kNormalW = 0.0;
    static constexpr double kNormalGain = 1.0;

    std::int32_t cachedOrder = -1;  // order of the roots held, -1 for none

    ButterworthPrototype(RootPair* storage, std::int32_t rootCapacity);

    // Fills the roots of the given order unless they are already held.
    void design(int order);
};

}  // namespace quorbel::filters
