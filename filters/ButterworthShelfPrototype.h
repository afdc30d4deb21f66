#pragma once
// The analog Butterworth low-shelf prototype, corner at 1 rad/s.

#include <cstdint>

#include "filters/MathConstants.h"
#include "filters/RootLayout.h"

namespace quorbel::filters {

// Poles at radius 1/g, zeros at radius g, g = 10^(G/20)^(1/(2n)): gain
// g^(2n) = 10^(G/20) at s = 0 and 1 at s = infinity, where the layout is
// normalised (normalW pi, normalGain 1, fixed at construction).
struct ButterworthShelfPrototype : RootLayout {
    static constexpr double kNormalW = kPi;
    static constexpr double kNormalGain = 1.0;

    std::int32_t cachedOrder = -1;  // order of the roots held, -1 for none
    double cachedGainDb = 0.0;      // shelf gain of the roots held; read only once cachedOrder is set

    ButterworthShelfPrototype(RootPair* storage, std::int32_t rootCapacity);

    // Fills the roots for the given order and gain unless they are already held.
    void design(int order, double gainDb);
};

}  // namespace quorbel::filters
